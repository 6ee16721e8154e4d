/*
 * Drives the shell's dialogs through their widgets and checks what each one shows and returns: the
 * device choice, the auto-calibration selection, the worker-thread progress dialog's end codes and
 * cancelling, the hyperlink control, the version list read from files on disk and the splash
 * bitmap. Most tests first make a language bundle current through BundleScope, so the texts
 * compared come from that bundle. The progress tests run a real worker and steer it from timers on
 * the dialog's own event loop, since Run blocks until the dialog ends. The last test shows three
 * dialogs with the YMSO_CHT bundle and saves a screenshot of each.
 */
#include "settings/ViewSettings.h"
#include "shell/AutoCalStatusDlg.h"
#include "shell/DeviceSelectDlg.h"
#include "shell/LinkStatic.h"
#include "shell/MainAboutDlg.h"
#include "shell/SplashDlg.h"
#include "shell/ThreadProgressDlg.h"
#include "shell/VersionListDlg.h"

#include "ShellTestSupport.h"
#include "controls/ImageComboBox.h"
#include "messages/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace corvanta::shell;

namespace {

TEST(DeviceSelectDialog, OneSelectedRowIsTheChoiceAndAnythingElseIsNone) {
    BundleScope bundle("YMSO_ENU");
    // Three devices give two rows, because the one with an empty name is left out; row 1 therefore
    // holds the third device, File2.
    std::vector<DeviceNameRow> devices = {{"Bench scope", "MSO0"}, {"", "MSO1"}, {"Recording", "File2"}};
    CDeviceSelectDlg dialog(nullptr, devices);
    QTreeWidget* list = dialog.list();
    ASSERT_EQ(list->topLevelItemCount(), 2); // a device without a name gets no row
    EXPECT_EQ(list->headerItem()->text(0), "Device");
    // Column 1 of row 0 is expected to read "MSO" although the entry gives "MSO0", while column 2
    // of row 1 shows "File2" whole.
    EXPECT_EQ(list->topLevelItem(0)->text(1), "MSO");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "File2");

    list->topLevelItem(1)->setSelected(true);
    dialog.accept();
    EXPECT_EQ(dialog.GetChoice(), 1); // the row index, as the frame hands it on

    // Row 1 is still selected from before, so this makes two selected rows, and accept reports no
    // single choice.
    list->topLevelItem(0)->setSelected(true);
    dialog.accept();
    EXPECT_EQ(dialog.GetChoice(), -1); // two rows

    // With no devices the list is empty, and accept without any selection also gives -1.
    CDeviceSelectDlg empty(nullptr, {});
    empty.accept();
    EXPECT_EQ(empty.GetChoice(), -1);
}

class AutoCalDialogTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the bundle is current before settings exists and
    // before LoadStrings runs here.
    AutoCalDialogTest() { settings.LoadStrings(); }
    BundleScope bundle{"YMSO_ENU"};
    CViewSettings settings;
};

TEST_F(AutoCalDialogTest, WithoutResultsOkKeepsTheResultAndTakesTheType) {
    // The test only compares this address; it is never offered in a list here, since the dialog
    // gets no results.
    auto* current = reinterpret_cast<AutoCalResultStatus*>(0x10);
    CAutoCalStatusDlg dialog(settings, nullptr, {});
    dialog.SetSelection(current, 4);
    // Twenty-two types means indices 0 to 21, so index 17 used below is in range.
    ASSERT_EQ(dialog.typeCombo()->count(), 22);
    EXPECT_EQ(dialog.typeCombo()->itemText(4), "Vpp");
    EXPECT_EQ(dialog.typeCombo()->currentIndex(), 4);
    // The user's change of type after SetSelection is what GetSelection must hand back, not the 4
    // set before.
    dialog.typeCombo()->setCurrentIndex(17);
    dialog.accept();
    AutoCalResultStatus* result = nullptr;
    int type = -1;
    dialog.GetSelection(result, type);
    EXPECT_EQ(result, current);
    EXPECT_EQ(type, 17);
    EXPECT_FALSE(dialog.GetApplyToAll());
    EXPECT_EQ(dialog.toolTip(), "Auto Cal Status Dialog");
}

TEST_F(AutoCalDialogTest, ResultsAreOfferedSelectedAndRemovable) {
    auto* a = reinterpret_cast<AutoCalResultStatus*>(0x10);
    auto* b = reinterpret_cast<AutoCalResultStatus*>(0x20);
    CAutoCalStatusDlg dialog(settings, nullptr, {{"MSO0\\A0", a}, {"DSO1\\CH1", b}});
    // With 22 types, 99 lies past the end and is clamped to index 21.
    dialog.SetSelection(b, 99); // a type out of range selects the last one
    EXPECT_EQ(dialog.resultCombo()->currentIndex(), 1);
    EXPECT_EQ(dialog.typeCombo()->currentIndex(), 21);
    EXPECT_FALSE(dialog.applyToAllBox()->isChecked());

    dialog.SetSelection(reinterpret_cast<AutoCalResultStatus*>(0x30), 0); // not offered: entry 0
    EXPECT_EQ(dialog.resultCombo()->currentIndex(), 0);
    // Entry 1 holds b, so choosing it and ticking the box makes GetSelection return b and
    // GetApplyToAll return true.
    dialog.resultCombo()->setCurrentIndex(1);
    dialog.applyToAllBox()->setChecked(true);
    dialog.accept();
    AutoCalResultStatus* result = nullptr;
    int type = -1;
    dialog.GetSelection(result, type);
    EXPECT_EQ(result, b);
    EXPECT_TRUE(dialog.GetApplyToAll());

    auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("1046"));
    ASSERT_NE(remove, nullptr);
    // The click is queued with a zero delay so that it runs once exec has started its event loop;
    // clicking now, before exec, would leave exec waiting with nothing to end it.
    QTimer::singleShot(0, remove, [remove] { remove->click(); });
    EXPECT_EQ(dialog.exec(), CAutoCalStatusDlg::RemoveEntry);
}

// ---- worker-thread progress dialog --------------------------------------------------------------

TEST(ThreadProgressDialog, TheWorkResultBecomesTheEndCode) {
    BundleScope bundle("YMSO_ENU");
    struct Case {
        int workResult;
        int endCode;
    } cases[] = {{1, 1}, {0, 2}, {7, 2}};
    for (const Case& c : cases) {
        CThreadProgressDlg dialog(
            nullptr, bundle.bundle(),
            [&](ThreadProgressContext* context) {
                for (int p : {20, 40, 60})
                    ThreadProgressSetPos(context, p);
                ThreadProgressSetText(context, QStringLiteral("Connect OK...."));
                return c.workResult;
            },
            nullptr, QStringLiteral("Please Wait.."), false);
        EXPECT_EQ(dialog.Run(), c.endCode);
    }
}

TEST(ThreadProgressDialog, ProgressMessagesReachTheDialog) {
    BundleScope bundle("YMSO_ENU");
    std::atomic<bool> release{false};
    CThreadProgressDlg dialog(
        nullptr, bundle.bundle(),
        [&](ThreadProgressContext* context) {
            ThreadProgressSetPos(context, 40);
            ThreadProgressSetText(context, QStringLiteral("Get  Version ...."));
            // The worker keeps its thread alive until the poll has seen its messages; otherwise
            // Run could end before the dialog showed them.
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return 1;
        },
        nullptr, QStringLiteral("Please Wait.."), false);
    int seenPosition = -1;
    QString seenText;
    // It starts as true, so the check below proves that the poll read a disabled button rather
    // than the value it started with.
    bool cancelEnabled = true;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The poll waits for both the position 40 and a non-empty text to arrive, because the two
        // messages can be handled on separate ticks.
        if (dialog.progressBar() && dialog.progressBar()->value() == 40 && !dialog.statusText()->text().isEmpty()) {
            seenPosition = dialog.progressBar()->value();
            seenText = dialog.statusText()->text();
            cancelEnabled = dialog.cancelButton()->isEnabled();
            // Releasing the worker lets it return 1, which ends Run.
            release = true;
        }
    });
    poll.start();
    EXPECT_EQ(dialog.Run(), 1);
    EXPECT_EQ(seenPosition, 40);
    EXPECT_EQ(seenText, "Get  Version ....");
    EXPECT_FALSE(cancelEnabled); // cancelling was not allowed
}

TEST(ThreadProgressDialog, CancellingEndsWithTheCancelCodeAndIgnoresTheWorkersEnd) {
    BundleScope bundle("YMSO_ENU");
    std::atomic<bool> started{false};
    CThreadProgressDlg dialog(
        nullptr, bundle.bundle(),
        [&](ThreadProgressContext* context) {
            started = true;
            // The worker waits for the dialog's cancel request and then keeps going, so the dialog
            // has to end on the cancel and not on the worker's return of 1.
            while (!context->cancelRequested.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ThreadProgressSetPos(context, 99);                          // not sent after the cancel
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // ends well within 500 ms
            return 1;
        },
        nullptr, QStringLiteral("Please Wait.."), true);
    // The poll is made inside Run's event loop; it stops and deletes itself before clicking, so
    // Cancel is clicked once.
    QTimer::singleShot(0, [&] {
        QTimer* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            if (started.load() && dialog.cancelButton()) {
                poll->stop();
                poll->deleteLater();
                dialog.cancelButton()->click();
            }
        });
        poll->start(2);
    });
    EXPECT_EQ(dialog.Run(), CThreadProgressDlg::ResultCancelled);
}

// A worker that does not look at the cancel request does not hold the dialog: Cancel waits for it a
// while, then ends with the cancel code while the worker still runs (it is let go only afterwards).
TEST(ThreadProgressDialog, CancellingDoesNotWaitForAWorkerThatIgnoresIt) {
    BundleScope bundle("YMSO_ENU");
    std::atomic<bool> started{false}, release{false}, ended{false};
    CThreadProgressDlg dialog(
        nullptr, bundle.bundle(),
        [&](ThreadProgressContext*) {
            started = true;
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ended = true;
            return 1;
        },
        nullptr, QStringLiteral("Please Wait.."), true);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // It checks isEnabled, so after the first click has disabled Cancel the following ticks
        // click nothing more.
        if (started.load() && dialog.cancelButton() && dialog.cancelButton()->isEnabled())
            dialog.cancelButton()->click();
    });
    poll.start(2);
    EXPECT_EQ(dialog.Run(), CThreadProgressDlg::ResultCancelled);
    // The worker is still held by release at this point, so ended stays false only if Run returned
    // without waiting for it.
    EXPECT_FALSE(ended.load()) << "the dialog ended only when its worker did";
    // Setting release lets the worker's loop end, so it returns after Run has already given the
    // cancel code.
    release = true;
}

TEST(ThreadProgressDialog, NoThreadMeansFailure) {
    BundleScope bundle("YMSO_ENU");
    bool ran = false;
    CThreadProgressDlg dialog(
        nullptr, bundle.bundle(), [&](ThreadProgressContext*) { return ran = true; }, nullptr, QStringLiteral("x"),
        true);
    // The replaced starter reports that no thread was started, so the work function never runs and
    // ran stays false.
    dialog.setThreadStarter([](std::thread&, std::function<void()>) { return false; });
    EXPECT_EQ(dialog.Run(), CThreadProgressDlg::ResultFailure);
    EXPECT_FALSE(ran);
}

// ---- hyperlink -------------------------------------------------------------------------------

TEST(LinkStaticControl, ClickOpensTheTargetOrWarnsWithTheReason) {
    BoxRecorder boxes;
    // The constructor's text is the link target as well as what the control shows.
    CLinkStatic link(QStringLiteral("https://www.tervalon.example/corvanta"));
    EXPECT_EQ(link.GetURL(), "https://www.tervalon.example/corvanta"); // the text is the target
    EXPECT_EQ(link.CurrentColor(), CLinkStatic::LinkColor());
    EXPECT_FALSE(link.font().underline()); // -1: underlined only while hovering

    QStringList opened;
    // The replaced opener records the URL and reports success, so no real application is started.
    link.setOpener([&](const QString& url) {
        opened << url;
        return true;
    });
    // Clicking at (2, 2) stays inside the control once it has its minimum size and has been shown.
    link.resize(link.minimumSize());
    link.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&link));
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opened, QStringList{"https://www.tervalon.example/corvanta"});
    EXPECT_TRUE(link.GetVisited());
    EXPECT_TRUE(boxes.boxes.empty());

    // When the opener fails, the link is not marked visited and BoxRecorder catches exactly one
    // warning box.
    link.setOpener([](const QString&) { return false; });
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(link.GetVisited());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.boxes[0].text,
              "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");

    // SetUnderline takes 1 for underlined and 0 for never; -1, the state it starts in, underlines
    // only while hovering.
    link.SetUnderline(1);
    EXPECT_TRUE(link.font().underline());
    link.SetUnderline(0);
    EXPECT_FALSE(link.font().underline());
}

TEST(LinkStaticControl, EveryResultHasItsText) {
    EXPECT_EQ(CLinkStatic::ErrorText(2), "The specified file was not found.");
    EXPECT_EQ(CLinkStatic::ErrorText(26), "A sharing violation occurred. ");
    EXPECT_EQ(CLinkStatic::ErrorText(32), "The specified dynamic-link library was not found.");
    // Codes without a text of their own, such as 4 and -1, get the generic text with the code put
    // in.
    EXPECT_EQ(CLinkStatic::ErrorText(4), "Unknown Error (4) occurred.");
    EXPECT_EQ(CLinkStatic::ErrorText(-1), "Unknown Error (-1) occurred.");
}

// ---- version list and splash -------------------------------------------------------------------

TEST(VersionListDialog, ListsProgramsAndLibrariesWithTheirVersions) {
    BundleScope bundle("YMSO_ENU");
    QTemporaryDir dir;
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(dir.path().toStdString()) / "bin";
    fs::create_directories(bin);
    fs::create_directories(fs::path(dir.path().toStdString()) / "lib");
    // The version marker is followed by one NUL byte, which is why it is assembled as a
    // std::string rather than written as a literal.
    const std::string marker = std::string("CorvantaFile") + "Version:" + "2,0,0,1" + std::string(1, '\0');
    std::ofstream(bin / "Y_MSO", std::ios::binary) << marker;
    // The file is given the owner's execute permission before the dialog reads the bin folder.
    fs::permissions(bin / "Y_MSO", fs::perms::owner_exec, fs::perm_options::add);
    std::ofstream(fs::path(dir.path().toStdString()) / "lib" / "libKivaro.so") << "no marker";
    // The dialog is given only bin, yet it lists the library in the lib folder beside bin too,
    // after the programs.
    CVersionListDlg dialog(nullptr, bin.string());
    QTableWidget* list = dialog.list();
    ASSERT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Soft ware\\Hard ware");
    EXPECT_EQ(list->columnWidth(0), 300);
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(0, 0)->text(), "Y_MSO");
    // The marker's "2,0,0,1" is shown with dots, and the last three parts padded to two digits:
    // 2.00.00.01.
    EXPECT_EQ(list->item(0, 1)->text(), "2.00.00.01");
    EXPECT_EQ(list->item(1, 0)->text(), "libKivaro.so");
    // A library without the marker still gets a row, with an empty version.
    EXPECT_EQ(list->item(1, 1)->text(), "");
}

TEST(SplashDialog, TakesItsBitmapsSizeAndCaption) {
    CSplashDlg splash;
    ASSERT_TRUE(splash.hasBitmap());
    EXPECT_EQ(splash.size(), QSize(splash.bitmapWidth(), splash.bitmapHeight()));
    EXPECT_EQ(splash.windowTitle(), "Welcome");

    // A resource path that does not exist gives no bitmap: the template size and an empty title
    // are used instead.
    CSplashDlg missing(nullptr, QStringLiteral(":/ymso/none.png"));
    EXPECT_FALSE(missing.hasBitmap());
    EXPECT_EQ(missing.size(), QSize(CSplashDlg::TemplateWidth, CSplashDlg::TemplateHeight));
    EXPECT_EQ(missing.windowTitle(), "");
}

} // namespace

namespace {

// The other dialogs as the user sees them (looked at while building; they must show every text).
TEST(DialogScreens, AboutVersionListDeviceAndMeasurementDialogs) {
    BundleScope bundle("YMSO_CHT");
    const auto shoot = [](QWidget& widget, const char* name) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        // adjustSize and processEvents run after showing, so the grab comes from the laid-out and
        // painted dialog.
        widget.adjustSize();
        QApplication::processEvents();
        EXPECT_FALSE(saveScreenshot(widget, QString::fromLatin1(name)).isNull());
    };
    {
        CMainAboutDlg about;
        shoot(about, "about-cht.png");
    }
    {
        CDeviceSelectDlg select(nullptr, {{"Bench scope", "MSO0"}, {"Recording", "File1"}});
        shoot(select, "device-select-cht.png");
    }
    {
        CViewSettings settings;
        settings.LoadStrings();
        CAutoCalStatusDlg autoCal(settings, nullptr, {{"MSO0\\A0", nullptr}});
        // The single offered entry holds nullptr, so selecting nullptr picks that entry, together
        // with type 4.
        autoCal.SetSelection(nullptr, 4);
        shoot(autoCal, "auto-cal-status-cht.png");
    }
}

} // namespace
