#pragma once
#include <QDialog>
#include <QIcon>

class QLabel;
class QPushButton;

// The About box of a small program: the program's icon, one version line and a single button that
// closes it. The texts come from the program that opens it, in that program's language, e.g.
// "關於 Setup", "Setup Version 1.0", "確定".
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(const QString& caption, const QString& versionText, const QString& buttonText, const QIcon& icon,
              QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_version; }
    QLabel* iconLabel() const { return m_icon; }
    QPushButton* okButton() const { return m_ok; }

private:
    QLabel* m_icon = nullptr;
    QLabel* m_version = nullptr;
    QPushButton* m_ok = nullptr;
};
