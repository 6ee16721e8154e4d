#pragma once
// The installer run inside a test: its boxes answered and kept, its tree the test's distribution,
// its machine the test's folder.
#include "SetupApp.h"
#include "SetupTestTree.h"
#include "WizardDlg.h"
#include "shell/ShellUi.h"

#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>

namespace setuptest {

// Answers the installer's boxes and keeps them.
struct Boxes {
    Boxes() {
        corvanta::shell::setMessageBoxObserver([this](const corvanta::shell::MessageBoxRequest& box) {
            texts << box.text;
            if (box.buttons & QMessageBox::Yes)
                return (answer ? answer(box.text) : answerYes) ? QMessageBox::Yes : QMessageBox::No;
            return box.defaultButton;
        });
    }
    ~Boxes() { corvanta::shell::setMessageBoxObserver({}); }
    QStringList texts;
    bool answerYes = true;
    // When set, answers each Yes/No question in place of answerYes.
    std::function<bool(const QString& question)> answer;
};

// An installer whose tree is the test's distribution and whose machine is the test's folder.
class SetupRun {
public:
    SetupRun(SetupTestTree& tree, const std::string& ownFolder) {
        app.environment() = tree.environment(ownFolder);
        app.presenceFolder = QString::fromStdString(tree.root);
        app.chooseFolder = [this](const std::string&) { return chosenFolder; };
        writeText(ownFolder + "/share/corvanta/license_CHT.txt", readText(SETUP_LICENSE_FILE));
    }
    // Runs the wizard; steps is called once it shows and must end it.
    int run(std::function<void(CWizardDlg&)> steps) {
        app.wizardHook = [steps](CWizardDlg& wizard) {
            QTimer::singleShot(0, &wizard, [&wizard, steps] {
                steps(wizard);
                if (wizard.isVisible())
                    wizard.OnCancel();
            });
        };
        return app.InitInstance({});
    }
    CSetupApp app;
    std::string chosenFolder;
};

template <class Page> Page* page(CWizardDlg& wizard) {
    return qobject_cast<Page*>(wizard.activePage());
}

} // namespace setuptest
