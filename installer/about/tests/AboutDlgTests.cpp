/*
 * Tests the About dialog offscreen: its texts, object names and painted icon, the three ways it
 * closes with their results, and the fallback to the application icon. Screenshots go to the
 * directory named by an environment variable, or to ./screens when it is unset.
 */
#include "AboutDlg.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// One application for the whole test program (the shared test main puts it offscreen); it goes
// before the program's static objects do.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_app = std::make_unique<QApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    // QApplication keeps references to argc and argv, so they live in members beside the
    // application it creates; the name buffer holds the 11 letters plus the NUL.
    int m_argc = 1;
    char m_name[12] = "about_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};
// Registering during static initialisation makes gtest run SetUp before the first test and
// TearDown after the last; gtest owns the environment object.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

QIcon squareIcon(QColor colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

void saveScreen(QWidget& widget, const QString& name) {
    QString dir = qEnvironmentVariable("CORVANTA_SCREENS_DIR");
    if (dir.isEmpty())
        dir = QDir::current().filePath(QStringLiteral("screens"));
    QDir().mkpath(dir);
    // A failed save is reported as a test failure but does not stop the test.
    EXPECT_TRUE(widget.grab().save(QDir(dir).filePath(name)));
}

class AboutDlgTest : public ::testing::Test {};

TEST_F(AboutDlgTest, ShowsTheProgramsTextsAndIcon) {
    CAboutDlg dialog(QStringLiteral("關於 Setup"), QStringLiteral("Setup Version 1.0"), QStringLiteral("確定"),
                     squareIcon(Qt::darkCyan));
    dialog.show();
    EXPECT_EQ(dialog.objectName(), QStringLiteral("100"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("關於 Setup"));
    EXPECT_EQ(dialog.versionLabel()->text(), QStringLiteral("Setup Version 1.0"));
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("確定"));
    EXPECT_EQ(dialog.okButton()->objectName(), QStringLiteral("1"));

    // The icon is really painted: its colour shows in the icon's place.
    const QImage shot = dialog.grab().toImage();
    // Label geometry is relative to the dialog, which is also the coordinate system of the grabbed
    // image.
    const QPoint centre = dialog.iconLabel()->geometry().center();
    EXPECT_EQ(shot.pixelColor(centre), QColor(Qt::darkCyan));
    // Nothing is cut: the version line and the button fit side by side.
    EXPECT_FALSE(dialog.versionLabel()->geometry().intersects(dialog.okButton()->geometry()));
    EXPECT_GE(dialog.versionLabel()->width(), dialog.versionLabel()->sizeHint().width());
    saveScreen(dialog, QStringLiteral("about-box.png"));
}

TEST_F(AboutDlgTest, ButtonClickAndEnterCloseWithOkEscapeCancels) {
    struct Case {
        const char* what;
        std::function<void(CAboutDlg&)> act;
        int result;
    };
    const std::vector<Case> cases = {
        {"button click", [](CAboutDlg& d) { d.okButton()->click(); }, QDialog::Accepted},
        {"Enter key",
         [](CAboutDlg& d) {
             // Return reaches the dialog's key handling, which presses the default OK button.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(&d, &press);
         },
         QDialog::Accepted},
        {"Escape key",
         [](CAboutDlg& d) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &press);
         },
         QDialog::Rejected},
    };
    for (const Case& c : cases) {
        CAboutDlg dialog(QStringLiteral("About YMSODM"), QStringLiteral("YMSODM Version 1.0"), QStringLiteral("OK"),
                         QIcon());
        // Starting from -1, neither Accepted (1) nor Rejected (0), keeps a leftover result from
        // passing the check.
        dialog.setResult(-1);
        dialog.show();
        c.act(dialog);
        EXPECT_FALSE(dialog.isVisible()) << c.what;
        EXPECT_EQ(dialog.result(), c.result) << c.what;
    }
}

TEST_F(AboutDlgTest, WithoutAnIconTakesTheApplicationsIcon) {
    // The dialog is given a null icon, so the red square can only come from this application icon.
    QApplication::setWindowIcon(squareIcon(Qt::darkRed));
    CAboutDlg dialog(QStringLiteral("關於 Snaptor"), QStringLiteral("Snaptor Version 1.0"), QStringLiteral("確定"),
                     QIcon());
    dialog.show();
    const QImage shot = dialog.grab().toImage();
    EXPECT_EQ(shot.pixelColor(dialog.iconLabel()->geometry().center()), QColor(Qt::darkRed));
    // The one application is shared by every test, so its icon is cleared again.
    QApplication::setWindowIcon(QIcon());
}

} // namespace
