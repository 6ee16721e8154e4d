#pragma once
#include <QDialog>

class QComboBox;

// The least the language command needs until the language-selection library is there: a modal
// choice of the three languages, preset to the current index. Exec gives the chosen index when
// the user confirmed a change, else the given index.
class CLanguageChoiceDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLanguageChoiceDlg(int currentIndex, QWidget* parent = nullptr);

    static int Choose(int currentIndex, QWidget* parent = nullptr);
    QComboBox* combo() const { return m_combo; }
    int chosenIndex() const;

private:
    QComboBox* m_combo = nullptr;
    int m_current;
};
