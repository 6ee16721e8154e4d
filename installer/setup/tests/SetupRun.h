#pragma once
// The installer run inside a test: its boxes answered and kept, its tree the test's distribution,
// its machine the test's folder.
#include "LicensePage.h"
#include "SetupApp.h"
#include "SetupTestTree.h"
#include "SummaryPage.h"
#include "WizardDlg.h"
#include "WorkSelectPage.h"
#include "shell/ShellUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QRadioButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

#include <gtest/gtest.h>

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

// What the record of an installation lost against an earlier one ("" when nothing): an update
// keeps every folder, file and value an uninstall takes away. (It may add a value: one it kept in
// a profile that was there before.)
inline std::string lostFromTheRecord(const corvanta::setup::InstallRecord& before, const SetupTestTree& tree) {
    const auto after = corvanta::setup::CInstallEngine::ReadRecord(tree.locations);
    std::string lost;
    const auto has = [](const auto& list, const auto& entry) {
        return std::find(list.begin(), list.end(), entry) != list.end();
    };
    for (const auto& folder : before.folders)
        lost += has(after.folders, folder) ? "" : "folder " + folder + "\n";
    for (const auto& file : before.files)
        lost += has(after.files, file) ? "" : "file " + file + "\n";
    for (const auto& value : before.values)
        lost += has(after.values, value) ? "" : "value " + value.section + "/" + value.key + "\n";
    if (after.folders.size() != before.folders.size() || after.files.size() != before.files.size())
        lost += "folders " + std::to_string(after.folders.size()) + " of " + std::to_string(before.folders.size()) +
                ", files " + std::to_string(after.files.size()) + " of " + std::to_string(before.files.size());
    return lost;
}

// Version 1 installed by its own installer; version 2's tree beside it, ready to update. Gives
// version 2's folder.
inline std::string installVersionOneAndShipTwo(SetupTestTree& tree) {
    SetupRun install(tree, tree.dist);
    EXPECT_EQ(install.app.InitInstance({"INSTALL"}), 0);
    EXPECT_EQ(readText(tree.locations.defaultDestination + "/bin/Y_MSO"), "program 1");
    const std::string dist2 = tree.root + "/dist2";
    SetupTestTree::makeDistribution(dist2, readText(tree.dist + "/Setup.inf"), "2");
    return dist2;
}

inline void screenshot(QWidget& widget, const QString& name) {
    const QString dir = QString::fromLocal8Bit(qgetenv("CORVANTA_SCREENS_DIR"));
    QDir().mkpath(dir);
    EXPECT_TRUE(widget.grab().save(QDir(dir).filePath(name))) << name.toStdString();
}

// The summary's rows, label and value run together.
inline QStringList summaryRows(CWizardDlg& wizard) {
    QStringList rows;
    QTreeWidget* list = page<CSummaryPage>(wizard)->list();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + list->topLevelItem(i)->text(1);
    return rows;
}

// From the welcome page to the summary of an update of the installed version (which is not older:
// the question about that is answered by the test's boxes).
inline void toTheSummaryOfAnUpdate(CWizardDlg& w) {
    w.OnNext();
    page<CLicensePage>(w)->acceptBox()->click();
    w.OnNext();
    auto* work = page<CWorkSelectPage>(w);
    ASSERT_TRUE(work);
    work->button(1013)->click();
    ASSERT_TRUE(work->button(1013)->isChecked());
    w.OnNext();
    w.OnNext();
    ASSERT_TRUE(page<CSummaryPage>(w));
    ASSERT_EQ(summaryRows(w).value(0), QStringLiteral("執行:更新"));
}

// The wizard driven from the keyboard: each key goes where the user's would, to the widget that
// holds the focus.
class Keys {
public:
    explicit Keys(CWizardDlg& wizard) : m_wizard(wizard) {
        wizard.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&wizard));
    }
    void press(Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != &m_wizard)
            target = &m_wizard;
        QTest::keyClick(target, key);
    }
    // Tab until the widget has the focus, as a user would.
    bool tabTo(QWidget* widget) {
        for (int i = 0; i < 40 && !widget->hasFocus(); ++i)
            press(Qt::Key_Tab);
        return widget->hasFocus();
    }
    void click(QWidget* button) {
        ASSERT_TRUE(tabTo(button)) << button->objectName().toStdString();
        press(Qt::Key_Space);
    }

private:
    CWizardDlg& m_wizard;
};

} // namespace setuptest
