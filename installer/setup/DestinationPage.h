#pragma once
#include "WizardPage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct SetupContext;

// Where to install, for whom, and which links; changeable for a custom install only.
class CDestinationPage : public CWizardPage {
    Q_OBJECT
public:
    static constexpr int TemplateId = 134;
    explicit CDestinationPage(SetupContext& context, QWidget* parent = nullptr)
        : CWizardPage(TemplateId, parent), m_context(context) {}

    BOOL OnCreatePage() override;
    void OnSetActive() override;
    BOOL OnKillActive() override;

    // "...": the folder dialog, starting at the current folder.
    void OnBrowse();
    QLineEdit* destinationEdit() const { return m_edit; }
    QWidget* control(int id) const;

private:
    bool takeDestination(const QString& text);

    SetupContext& m_context;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_browse = nullptr;
    QRadioButton* m_allUsers = nullptr;
    QRadioButton* m_currentUser = nullptr;
    QCheckBox* m_desktop = nullptr;
    QCheckBox* m_startup = nullptr;
};
