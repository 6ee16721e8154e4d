#pragma once
#include "controls/ImageList.h"

#include <QDialog>

class CImageComboBox;
class QPushButton;

// The language choice: the three languages' flags in an image combo box (items "0", "1", "2",
// each drawing the flag of that index). Texts and flags come from the current resource bundle.
class CLanguageDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int TemplateId = 19000;
    static constexpr int ComboId = 19000;
    static constexpr int LabelId = 19001;
    static constexpr int FirstFlagId = 19002; // 19002..19004: the flags of the indexes 0..2
    static constexpr int LanguageCount = 3;
    static constexpr int FlagWidth = 150;
    static constexpr int FlagHeight = 18;

    explicit CLanguageDlg(int initialIndex, QWidget* parent = nullptr);

    void OnInitDialog();
    void OnOK();

    CImageComboBox* combo() const { return m_combo; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    const corvanta::ImageList& flags() const { return m_flags; }
    // The position chosen at OK (-1: none); whether the user changed the choice.
    int selectedPosition() const { return m_selected; }
    bool changed() const { return m_changed; }

private:
    CImageComboBox* m_combo = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    corvanta::ImageList m_flags;
    int m_initial;
    int m_selected = -1;
    bool m_changed = false;
};
