#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

// "Please wait" while an unattended run works, with how far it has come. Its context menu opens
// the About box (the desktop's window menu cannot take items).
class CWaitDlg : public QDialog {
    Q_OBJECT
public:
    explicit CWaitDlg(const QIcon& icon, QWidget* parent = nullptr);
    void setProgress(int done, int total);
    QProgressBar* progressBar() const { return m_progress; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QIcon m_icon;
    QProgressBar* m_progress = nullptr;
};

// The installer's About box (string 101 names its menu item).
void ShowSetupAbout(QWidget* parent, const QIcon& icon);
