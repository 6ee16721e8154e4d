#pragma once
#include "shell/ViewPropertyRows.h"

#include <QWidget>

class CPropertyListCtrl;
class CViewSettings;

// The page of the view settings sheet: the view's four colours and three on/off options of the
// global view settings as seven rows of the property grid. A click on a value opens the colour
// dialog or the on/off list; OK writes the changed rows into the settings.
class CViewPropertyPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int GridId = 1033;

    explicit CViewPropertyPage(CViewSettings& settings, QWidget* parent = nullptr);
    ~CViewPropertyPage() override;

    // Fills the grid from the current settings.
    bool OnInitDialog();
    void OnOK();

    int AddColorRow(int row, unsigned nameId, corvanta::COLORREF colour, corvanta::COLORREF nameText,
                    corvanta::COLORREF nameBack);
    int AddOptionRow(int row, unsigned nameId, int flag, corvanta::COLORREF nameText, corvanta::COLORREF nameBack);

    CPropertyListCtrl* grid() const { return m_grid; }

private:
    void onGridClick(const QPoint& position);
    void onEditRequested(int row);

    CViewSettings& m_settings;
    CPropertyListCtrl* m_grid = nullptr;
    corvanta::shell::ViewPropertyRows::Texts m_texts;
};
