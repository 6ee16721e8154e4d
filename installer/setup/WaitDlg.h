#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

// "Please wait" while an unattended run works, with how far it has come. Its context menu opens
// the About box (the desktop's window menu cannot take items). It offers no way to stop the run:
// Escape and the close box leave it shown (hidden, it would only hide a run that goes on), and
// the run that shows it takes it away with hide().
class CWaitDlg : public QDialog {
    Q_OBJECT
public:
    explicit CWaitDlg(const QIcon& icon, QWidget* parent = nullptr);
    void setProgress(int done, int total);
    QProgressBar* progressBar() const { return m_progress; }
    void reject() override {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QIcon m_icon;
    QProgressBar* m_progress = nullptr;
};

// The installer's About box (string 101 names its menu item).
void ShowSetupAbout(QWidget* parent, const QIcon& icon);
