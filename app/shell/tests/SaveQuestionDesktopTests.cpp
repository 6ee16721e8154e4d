// The question whether to save a changed document, on a desktop with a window manager: asked
// when File > Open replaces the document while the instruments run, the box is on the screen
// with its text and its three buttons, as the X server holds the screen.
#include "ProgramTestSupport.h"

#include "shell/MenuTemplates.h"
#include "shell/ShellUi.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

namespace {

class SaveQuestionDesktop : public ProgramTest {
protected:
    // The share of pixels two images of one size have alike.
    static double matchingShare(const QImage& a, const QImage& b) {
        qsizetype alike = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                alike += a.pixel(x, y) == b.pixel(x, y);
        return a.isNull() ? 0.0 : static_cast<double>(alike) / (static_cast<qsizetype>(a.width()) * a.height());
    }
    // Dark letters on a light face: a few dark pixels, and most of them light.
    static bool inked(const QImage& area) {
        qsizetype dark = 0, light = 0;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                const int grey = qGray(area.pixel(x, y));
                dark += grey < 96;
                light += grey > 192;
            }
        return dark >= 50 && light > 2 * dark;
    }
};

// The screen is read through the X server's image of the whole screen, where the box lies: what
// the user sees there, the windows above and below it included.
TEST_F(SaveQuestionDesktop, TheQuestionShowsItsTextAndButtonsWhileItWaitsForTheAnswer) {
    namespace cmd = corvanta::shell::cmd;
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso-nologic", 1);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
    ASSERT_TRUE(waitUntil([frame] { return Get_All_Device_Run_Status() == 1 && listedNewData(frame) > 0; }, 15000));
    ASSERT_TRUE(app.documentModified);

    // A user is there to answer: the program's own box, no stand-in, nothing answered by itself.
    CY_WriterApp::Options withUser = app.options();
    withUser.autoAnswer = false;
    app.setOptions(withUser);
    corvanta::shell::setMessageBoxObserver({});
    corvanta::shell::setAutoAnswer(false);
    const QString vcd = dir.filePath(QStringLiteral("small.vcd"));
    {
        QFile file(vcd);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("$timescale 1 ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n$upscope $end\n"
                   "$enddefinitions $end\n#0\n0!\n#10\n1!\n#20\n0!\n");
    }
    app.chooseFileToOpen = [vcd](const QString&) { return vcd; };

    // While the box waits, the screen is looked at until it shows what the box draws (or ten
    // seconds have gone); then the user answers No.
    struct Look {
        bool asked = false;
        QString text;
        bool shown = false;
        QImage screen;
    } look;
    QElapsedTimer since;
    QTimer watcher;
    watcher.setInterval(100);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QMessageBox*>(window); candidate && candidate->isVisible())
                box = candidate;
        if (!box)
            return;
        if (!look.asked) {
            look.asked = true;
            look.text = box->text();
            since.start();
        }
        const auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const auto* buttons = box->findChild<QDialogButtonBox*>();
        const auto rgb = [](const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_RGB32); };
        const QRect area(box->mapToGlobal(QPoint(0, 0)), box->size());
        const QImage onScreen = rgb(box->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()));
        const QImage drawn = rgb(box->grab());
        // The question's text is on the screen in dark letters on the box's light face, and the
        // screen holds the box as it draws afresh: the text the same to the pixel, the rest but
        // for a few pixels (a button's icon may come a pixel apart in a fresh drawing).
        look.shown = text && buttons && buttons->buttons().size() == 3 && onScreen.size() == drawn.size() &&
                     inked(onScreen.copy(text->geometry())) &&
                     onScreen.copy(text->geometry()) == drawn.copy(text->geometry()) &&
                     matchingShare(onScreen, drawn) >= 0.99;
        if (look.shown || since.elapsed() > 10000) {
            look.screen = box->screen()->grabWindow(0).toImage();
            box->button(QMessageBox::No)->click();
        }
    });
    watcher.start();
    ASSERT_TRUE(frame->OnCommand(cmd::FileOpen));
    watcher.stop();
    corvanta::shell::setAutoAnswer(true);
    corvanta::shell::setMessageBoxObserver([this](const corvanta::shell::MessageBoxRequest& box) {
        boxes.boxes.push_back(box);
        return box.defaultButton;
    });

    EXPECT_TRUE(look.asked) << "no question came";
    EXPECT_TRUE(look.text.contains(QStringLiteral("save"), Qt::CaseInsensitive)) << look.text.toStdString();
    EXPECT_TRUE(look.shown) << "the box's text and buttons did not come on the screen";
    if (!look.screen.isNull())
        saveScreenImage(look.screen, QStringLiteral("save-question-at-open.png"));
    // No went on with the open: the file's device is listed beside the instrument.
    EXPECT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 2; }, 15000)) << GetTotalDeviceSize();
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

} // namespace
