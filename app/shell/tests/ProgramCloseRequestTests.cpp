// The installer asks the running program to end (the line "close" on its presence socket) while a
// dialog of the program waits for the user, while none is open, while an oscilloscope calibrates, and
// again while the close asks about the document. A dialog ends as Escape would end it, and nothing it
// would have written is written; the window closes only once no dialog is open, asking about a
// modified document as any close does; a request during a wait waits for the wait, and one while the
// close asks changes nothing; and the program ends as its main() ends it, with exit code 0.
#include "ProgramTestSupport.h"
#include "PropertySheetTestSupport.h"

#include "shell/DeviceSelectDlg.h"
#include "shell/MenuTemplates.h"
#include "shell/PrintPreviewDlg.h"
#include "shell/Property.h"
#include "shell/PropertyListCtrl.h"
#include "shell/RecentFileList.h"
#include "shell/ShellUi.h"
#include "shell/WaveProperty.h"
#include "shell/WindowMessageSink.h"
#include "shell/YPrintSetup.h"

#include "ConditionGrid.h"
#include "FinderDlg.h"
#include "FinderStrings.h"
#include "controls/FlatButton.h"
#include "core/ConditionFile.h"
#include "device/Vemora_MApp.h"
#include "document/Y_WriterDoc.h"
#include "dso/DSO5300App.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "io/testing/FilePermissionsHold.h"
#include "kit/WaitDispatch.h"
#include "kit/pages/AdjustDlg.h"
#include "kit/pages/DeviceWaitDlg.h"
#include "kit/pages/PageMessageBox.h"
#include "kit/pages/ScopeNormalPage.h"
#include "messages/Messages.h"
#include "pages/CMSO_NORMAL.h"
#include "pages/DSO5300_Normal.h"
#include "pages/DsoPageStrings.h"
#include "pages/MsoPageStrings.h"
#include "pages/TriggerConditionDlg.h"
#include "presence/SingleInstance.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeWidget>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>

namespace cmd = corvanta::shell::cmd;
using corvanta::SingleInstance;

namespace {

// A VCD file of one clock signal in the folder, as a program started on it opens it: its path.
QString writeSmallVcd(const QTemporaryDir& dir) {
    const QString vcd = dir.filePath(QStringLiteral("small.vcd"));
    QFile file(vcd);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("$timescale 1 ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n$upscope $end\n"
               "$enddefinitions $end\n#0\n0!\n#10\n1!\n#20\n0!\n");
    return vcd;
}

// A dialog the user has open when the request comes: what opens it, and what the user does in it
// before (the dialog is in front when `act` returns true; false: not yet, look again).
struct OpenDialog {
    const char* name;
    std::function<void(CMainFrame*)> open;
    std::function<bool(QWidget* modal)> act;
};

std::function<void(CMainFrame*)> command(unsigned id) {
    return [id](CMainFrame* frame) { frame->OnCommand(id); };
}

void PrintTo(const OpenDialog& dialog, std::ostream* out) {
    *out << dialog.name;
}

constexpr const char* kTypedName = "typed";
constexpr const char* kExisting = "existing";
constexpr const char* kExistingBytes = "a project file of the user's";

const OpenDialog kDialogs[] = {
    // File > Save As: a name typed into the file dialog, not yet taken.
    {"SaveAsFileDialog", command(cmd::FileSaveAs),
     [](QWidget* modal) {
         auto* dialog = qobject_cast<QFileDialog*>(modal);
         if (!dialog)
             return false;
         auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
         EXPECT_NE(name, nullptr);
         if (name)
             name->setText(QLatin1String(kTypedName));
         return true;
     }},
    // File > Save As to the name of a project file that exists: the question whether to replace it.
    {"ReplaceQuestion", command(cmd::FileSaveAs),
     [](QWidget* modal) {
         auto* box = qobject_cast<QMessageBox*>(modal);
         return box && box->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
     }},
    // Device > Property Setup: the instrument chosen, a faster timebase chosen in its sheet, no OK.
    {"PropertySetup", command(cmd::PropertySetup),
     [](QWidget* modal) {
         if (auto* select = qobject_cast<CDeviceSelectDlg*>(modal)) {
             QTreeWidget* list = select->list();
             for (int row = 0; row < list->topLevelItemCount(); ++row)
                 if (list->topLevelItem(row)->text(2).startsWith(QLatin1String("MSO")))
                     list->setCurrentItem(list->topLevelItem(row));
             sheettest::pressOk(select);
             return false;
         }
         auto* sheet = qobject_cast<CProperty*>(modal);
         if (!sheet)
             return false;
         CPropertyListCtrl* grid = sheet->page()->grid();
         const int row = grid->FindRow(QStringLiteral("Time per division"));
         EXPECT_GE(row, 0);
         if (row >= 0) {
             sheettest::chooseInCell(grid, row, -3);
             EXPECT_TRUE(grid->GetChanged(row, 1));
         }
         return true;
     }},
    // The oscilloscope's Trigger Condition dialog, as its button on the bar opens it (the button is
    // enabled for pulse triggers only): a page's own dialog, the page its parent.
    {"TriggerCondition",
     [](CMainFrame*) {
         for (int d = 0; d < GetTotalDeviceSize(); ++d)
             if (auto* dso = dynamic_cast<CDSO5300App*>(GetDevicePtr(d)->pDeviceApp))
                 dso->NormalPage()->OnTriggerCondition();
     },
     [](QWidget* modal) { return qobject_cast<CTriggerConditionDlg*>(modal) != nullptr; }},
    // File > Print Setup, and File > Print Preview.
    {"PrintSetup", command(cmd::PrintSetupSheet),
     [](QWidget* modal) { return dynamic_cast<CYPrintSetup*>(modal) != nullptr; }},
    {"PrintPreview", command(cmd::FilePrintPreview),
     [](QWidget* modal) { return dynamic_cast<PrintPreviewDlg*>(modal) != nullptr; }},
};

class CloseRequestProgram : public ProgramTest, public ::testing::WithParamInterface<std::tuple<OpenDialog, bool>> {
protected:
    // What was seen as the window began to close (before it asks about the document), and of the
    // question about the document.
    struct Seen {
        bool closeRequested = false; // once the dialog was in front
        bool frameCloseBegan = false;
        QString modalAtFrameClose;     // the modal window still open then ("" for none)
        bool dialogGoneAtClose = true; // the dialog the request ended had gone
        int timebaseAtClose = -1;      // the instrument's setting then
        int saveQuestions = 0;
        QString modalBesideQuestion; // another modal window open while the question was asked
    };

    // Watches the frame's close event, which comes before the frame does anything of its own.
    class CloseWatch : public QObject {
    public:
        CloseWatch(Seen& seen, std::function<void()> onClose) : m_seen(seen), m_onClose(std::move(onClose)) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Close && !m_seen.frameCloseBegan) {
                m_seen.frameCloseBegan = true;
                m_onClose();
            }
            return false;
        }

    private:
        Seen& m_seen;
        std::function<void()> m_onClose;
    };

    static QString describe(QWidget* window) {
        return window
                   ? QString::fromLatin1(window->metaObject()->className()) + QLatin1Char(' ') + window->windowTitle()
                   : QString();
    }

    static int timebase() {
        for (int d = 0; d < GetTotalDeviceSize(); ++d)
            if (auto* mso = dynamic_cast<CVemora_MApp*>(GetDevicePtr(d)->pDeviceApp)) {
                std::lock_guard lock(mso->SettingsMutex());
                return mso->Setting().TimePerDivIndex;
            }
        return -1;
    }
};

TEST_P(CloseRequestProgram, TheDialogEndsAsEscapeWouldAndTheProgramEndsWithExitCodeZero) {
    const OpenDialog& dialog = std::get<0>(GetParam());
    const bool modified = std::get<1>(GetParam());
    const QString vcd = writeSmallVcd(dir);
    const QString existing = dir.filePath(QLatin1String(kExisting) + QStringLiteral(".ywv"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kExistingBytes);
    }

    // The program started on the VCD file, two instruments found beside it, and a user in front of
    // it: every dialog is the program's own and waits for an answer.
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "mso,dso", {vcd}));
    QPointer<CMainFrame> frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }, 15000)) << GetTotalDeviceSize();
    ASSERT_TRUE(frame->OnCommand(cmd::FindDevices));
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 3; }, 15000)) << GetTotalDeviceSize();
    answeredByUser(app);
    if (dialog.name == std::string("ReplaceQuestion"))
        app.chooseFileToSave = [this](const QString&) { return dir.filePath(QLatin1String(kExisting)); };
    if (modified) {
        // File > Import VCD File: the file once more, beside the devices the document has.
        app.chooseFileToImport = [vcd](const QString&) { return vcd; };
        ASSERT_TRUE(frame->OnCommand(cmd::ImportVcd));
        ASSERT_EQ(GetTotalDeviceSize(), 4);
        ASSERT_TRUE(app.GetDocument()->IsModified());
    } else {
        ASSERT_FALSE(app.GetDocument()->IsModified());
    }
    const int timebaseBefore = timebase();
    ASSERT_GE(timebaseBefore, 0);

    Seen seen;
    QPointer<QWidget> ended;
    CloseWatch closeWatch(seen, [&] {
        seen.modalAtFrameClose = describe(QApplication::activeModalWidget());
        seen.dialogGoneAtClose = !ended || !ended->isVisible();
        seen.timebaseAtClose = timebase();
    });
    frame->installEventFilter(&closeWatch);

    // The user's command, from the program's event loop; the request once the dialog is in front;
    // No to the question about the document.
    QTimer::singleShot(0, frame.data(), [frame, &dialog] { dialog.open(frame); });
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box && box->standardButtons() == (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
            ++seen.saveQuestions;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window != box && window->isVisible() && window->isModal())
                    seen.modalBesideQuestion = describe(window);
            box->button(QMessageBox::No)->click();
            return;
        }
        if (seen.closeRequested || !dialog.act(modal))
            return;
        seen.closeRequested = true;
        ended = modal;
        EXPECT_TRUE(requestClose());
    });
    watcher.start();
    const Ended end = runToEnd(app, watcher);

    EXPECT_TRUE(seen.closeRequested);
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.exitResult, 0);
    EXPECT_TRUE(seen.frameCloseBegan);
    EXPECT_TRUE(seen.modalAtFrameClose.isEmpty()) << seen.modalAtFrameClose.toStdString();
    EXPECT_TRUE(seen.dialogGoneAtClose);
    EXPECT_EQ(seen.saveQuestions, modified ? 1 : 0);
    EXPECT_TRUE(seen.modalBesideQuestion.isEmpty()) << seen.modalBesideQuestion.toStdString();
    // Nothing the dialog would have written was written.
    EXPECT_EQ(seen.timebaseAtClose, timebaseBefore);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QLatin1String(kTypedName) + QStringLiteral(".ywv"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QLatin1String(kTypedName))));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(kExistingBytes));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CloseRequestProgram,
                         ::testing::Combine(::testing::ValuesIn(kDialogs), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Modified" : "Unmodified");
                         });

// No dialog open: the four instruments ran (and run on, or were stopped), the document holds their
// captures, and the request comes through the program's presence socket as the installer sends it,
// the sender closing its connection at once. The question about the document comes; its answer is
// given only once the program has seen the sender's connection close. No and Yes end the program
// with exit code 0 (Yes having written the document); Cancel keeps it running with the document
// still modified, and the next request, answered No, ends it.
struct Answers {
    const char* name;
    bool stopFirst; // Stop All before the request
    std::vector<QMessageBox::StandardButton> answers;
};

void PrintTo(const Answers& answers, std::ostream* out) {
    *out << answers.name;
}

class CloseRequestWithoutDialog : public ProgramTest, public ::testing::WithParamInterface<Answers> {};

TEST_P(CloseRequestWithoutDialog, TheQuestionsAnswerDecidesAndTheProgramEndsCleanly) {
    const Answers& plan = GetParam();
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startFourWithCaptures(app, !plan.stopFirst));
    QPointer<CMainFrame> frame = app.GetMainFrame();
    ASSERT_TRUE(app.GetDocument()->IsModified());

    // A user in front of the program: its own boxes, answered below.
    answeredByUser(app);
    const QString saved = dir.filePath(QStringLiteral("saved.ywv"));
    app.chooseFileToSave = [saved](const QString&) { return saved; };
    const auto sendClose = [this] { EXPECT_TRUE(requestClose()); };
    size_t asked = 0;
    QPointer<QMessageBox> answered; // the box given its answer, until it has gone
    bool answeredCancel = false;
    bool keptAfterCancel = false;
    bool modifiedAfterCancel = false;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box && box->standardButtons() == (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
            if (box == answered || !requestSendersClosed(app) || asked >= plan.answers.size())
                return;
            const QMessageBox::StandardButton answer = plan.answers[asked++];
            answeredCancel = answer == QMessageBox::Cancel;
            answered = box;
            // After what the close set off (the events already posted) has run, as a user's answer.
            QMetaObject::invokeMethod(box->button(answer), &QAbstractButton::click, Qt::QueuedConnection);
            return;
        }
        // Back from Cancel: the window stays with the document as it was; then the next request.
        if (answeredCancel && !modal && frame && frame->isVisible()) {
            answeredCancel = false;
            keptAfterCancel = true;
            modifiedAfterCancel = app.GetDocument()->IsModified();
            sendClose();
        }
    });
    watcher.start();
    QTimer::singleShot(0, frame.data(), sendClose);
    const Ended end = runToEnd(app, watcher);

    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.exitResult, 0);
    EXPECT_EQ(asked, plan.answers.size());
    const bool cancelled =
        std::find(plan.answers.begin(), plan.answers.end(), QMessageBox::Cancel) != plan.answers.end();
    EXPECT_EQ(keptAfterCancel, cancelled);
    EXPECT_EQ(modifiedAfterCancel, cancelled);
    // Yes wrote the document; No wrote nothing.
    if (plan.answers.back() == QMessageBox::Yes) {
        EXPECT_TRUE(QFileInfo::exists(saved));
        EXPECT_GT(QFileInfo(saved).size(), 0);
    } else {
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.ywv")}, QDir::Files), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseRequestWithoutDialog,
                         ::testing::Values(Answers{"NoAfterStopAll", true, {QMessageBox::No}},
                                           Answers{"NoWhileRunning", false, {QMessageBox::No}},
                                           Answers{"CancelThenNo", true, {QMessageBox::Cancel, QMessageBox::No}},
                                           Answers{"Yes", true, {QMessageBox::Yes}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls `seen` as an object is given an event of a type, before the object handles it.
class EventWatch : public QObject {
public:
    EventWatch(QObject* watched, QEvent::Type type, std::function<void()> seen)
        : m_watched(watched), m_type(type), m_seen(std::move(seen)) {
        watched->installEventFilter(this);
    }
    ~EventWatch() override {
        if (m_watched)
            m_watched->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type)
            m_seen();
        return false;
    }

private:
    QPointer<QObject> m_watched;
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

// The program takes up a request that came on its presence socket as a queued call to its presence
// object: watched there, it is seen before any of the program's receivers runs (one may run a loop
// of its own and return only much later).
constexpr QEvent::Type RequestTaken = QEvent::MetaCall;

// The request while an oscilloscope calibrates: the page's "Please Wait" shows while the calibration
// keeps the window's thread busy, and the page tells the calibration's end in a message box once
// the wait is over. The close waits for the wait; then the message box ends as Escape would end it
// and has returned to the page before the window closes, which asks about a modified document alone.
// The program ends as main() ends it, with exit code 0, and writes its profile.
struct Scope {
    const char* name;
    const char* instruments; // as CORVANTA_SIM_INSTRUMENTS names them
    unsigned finished;       // the page's text at a calibration's end
};

void PrintTo(const Scope& scope, std::ostream* out) {
    *out << scope.name;
}

// The program on a VCD file (which enters the recent files) with an oscilloscope found beside it,
// on a virtual clock: a calibration's thousands of shots take no real time, and every one of its
// pauses lets the window's messages through as on the real one.
class CalibratingProgramTest : public ProgramTest {
protected:
    void startWithScope(CY_WriterApp& app, const char* instruments) {
        bus = corvanta::usbsim::SimBus::makeVirtual();
        ASSERT_TRUE(
            corvanta::usbsim::attachInstruments(*bus, corvanta::usbsim::parseInstrumentSetting(instruments)).empty());
        options.instrumentBus = bus;
        vcd = writeSmallVcd(dir);
        ASSERT_TRUE(start(app, instruments, {vcd}));
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }, 15000));
        ASSERT_TRUE(frame->OnCommand(cmd::FindDevices));
        ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 2; }, 15000)) << GetTotalDeviceSize();
        device = GetDevicePtr(1);
        ASSERT_TRUE(waitUntil(
            [&] {
                if (auto* mso = dynamic_cast<CVemora_MApp*>(device->pDeviceApp))
                    page = mso->NormalPage();
                else if (auto* dso = dynamic_cast<CDSO5300App*>(device->pDeviceApp))
                    page = dso->NormalPage();
                return page != nullptr;
            },
            15000));
        calibrate = qobject_cast<QAbstractButton*>(page->GetDlgItem(CScopeNormalPage::IDC_CALIBRATION));
        ASSERT_NE(calibrate, nullptr);
        ASSERT_TRUE(waitUntil([this] { return calibrate->isEnabled(); }, 15000));
    }

    static bool waitWindowShown() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<CDeviceWaitDlg*>(window) && window->isVisible())
                return true;
        return false;
    }

    // The user answers the calibration's question with its button, and `whileWaiting` runs once
    // "Please Wait" shows and the calibration keeps the window's thread in its wait. The answerer
    // that was goes back at the end of the test.
    void answerAndThenWhileWaiting(std::function<void()> whileWaiting) {
        m_whileWaiting = std::move(whileWaiting);
        m_previousAnswerer = CAdjustDlg::setAnswerer([this](CAdjustDlg& dialog) {
            QTest::mouseClick(dialog.button(CAdjustDlg::IDOK), Qt::LeftButton);
            QMetaObject::invokeMethod(
                frame.data(), [this] { lookForTheWait(); }, Qt::QueuedConnection);
            return dialog.result();
        });
        m_answering = true;
    }
    ~CalibratingProgramTest() override {
        if (m_answering)
            CAdjustDlg::setAnswerer(std::move(m_previousAnswerer));
    }

    std::shared_ptr<corvanta::usbsim::SimBus> bus;
    QString vcd;
    QPointer<CMainFrame> frame;
    SharedMemControlHandle* device = nullptr;
    CScopeNormalPage* page = nullptr;
    QPointer<QAbstractButton> calibrate;

private:
    void lookForTheWait() {
        if (corvanta::insideDispatchingWait() && waitWindowShown()) {
            m_whileWaiting();
            return;
        }
        // The next turn of the window's messages.
        QMetaObject::invokeMethod(
            frame.data(), [this] { lookForTheWait(); }, Qt::QueuedConnection);
    }
    std::function<void()> m_whileWaiting;
    CAdjustDlg::Answerer m_previousAnswerer;
    bool m_answering = false;
};

class CloseRequestWhileCalibrating : public CalibratingProgramTest,
                                     public ::testing::WithParamInterface<std::tuple<Scope, bool>> {};

TEST_P(CloseRequestWhileCalibrating, TheFinishedBoxEndsFirstAndTheProgramEndsWithExitCodeZero) {
    const Scope& scope = std::get<0>(GetParam());
    const bool modified = std::get<1>(GetParam());
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startWithScope(app, scope.instruments));
    const QString finishedText = corvanta::pagebox::text(device->hinstHardWareLibrary, scope.finished);
    answeredByUser(app);
    // The panes show all of the document, as the calibration's end shows it again, and the document
    // is as it was saved: a calibration changes nothing the document holds.
    frame->OnZoomAllToFit();
    app.GetDocument()->SetModifiedFlag(0);
    if (modified) {
        app.chooseFileToImport = [file = vcd](const QString&) { return file; };
        ASSERT_TRUE(frame->OnCommand(cmd::ImportVcd));
        ASSERT_TRUE(app.GetDocument()->IsModified());
    } else {
        ASSERT_FALSE(app.GetDocument()->IsModified());
    }

    // The installer's request while the calibration waits.
    answerAndThenWhileWaiting([this] { EXPECT_TRUE(requestClose()); });
    bool requestSeenDuringWait = false;
    const EventWatch taken(app.GetSingleInstance(), RequestTaken,
                           [&] { requestSeenDuringWait = corvanta::insideDispatchingWait() && waitWindowShown(); });

    // What the screen shows, in order: the finished box (left to the request), then the question.
    QPointer<QMessageBox> finishedBox;
    QString finishedBoxText;
    bool finishedBoxGoneAtQuestion = true;
    int saveQuestions = 0;
    QString modalBesideQuestion;
    bool modifiedAtClose = false;
    bool closeBegan = false;
    const EventWatch closing(frame.data(), QEvent::Close, [&] {
        if (!std::exchange(closeBegan, true))
            modifiedAtClose = app.GetDocument()->IsModified();
    });
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box->standardButtons() == (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
            if (box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            ++saveQuestions;
            finishedBoxGoneAtQuestion = !finishedBox || !finishedBox->isVisible();
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window != box && window->isVisible() && window->isModal())
                    modalBesideQuestion = window->metaObject()->className();
            QMetaObject::invokeMethod(box->button(QMessageBox::No), &QAbstractButton::click, Qt::QueuedConnection);
        } else if (!finishedBox && saveQuestions == 0) {
            finishedBox = box;
            finishedBoxText = box->text();
        }
    });
    watcher.start();
    QTimer::singleShot(0, calibrate, [this] { calibrate->click(); });
    const Ended end = runToEnd(app, watcher);

    EXPECT_TRUE(requestSeenDuringWait);
    EXPECT_TRUE(closeBegan);
    EXPECT_EQ(modifiedAtClose, modified);
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.exitResult, 0);
    EXPECT_EQ(finishedBoxText, finishedText);
    EXPECT_TRUE(finishedBoxGoneAtQuestion);
    EXPECT_EQ(saveQuestions, modified ? 1 : 0);
    EXPECT_TRUE(modalBesideQuestion.isEmpty()) << modalBesideQuestion.toStdString();
    // The profile was written as the program ended: the file it started on heads the recent files.
    profile.reopen();
    EXPECT_EQ(profile->getString(corvanta::shell::RecentFileList::Section, "File1", ""), vcd.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Scopes, CloseRequestWhileCalibrating,
    ::testing::Combine(::testing::Values(Scope{"MSO0", "mso-nologic", MsoPageStrings::IdsCalibrated},
                                         Scope{"DSO0", "dso", DsoPageStrings::IdsCalibrated}),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Modified" : "Unmodified");
    });

// Not only a close waits for the calibration's end: the device manager's request to remove the
// instrument that comes during the wait (its Remove, an unplug) is carried out once the page's
// finished box has returned to the page, which the removal takes away. The user reads the box while
// the program goes on with its messages; the instrument goes after OK.
class RemovalWhileCalibrating : public CalibratingProgramTest {};

TEST_F(RemovalWhileCalibrating, TheInstrumentGoesOnceTheFinishedBoxHasReturned) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startWithScope(app, "mso-nologic"));
    answeredByUser(app);
    answerAndThenWhileWaiting([this] {
        EXPECT_TRUE(
            corvanta::shell::WindowMessageSink::instance().post(frame->target(), corvanta::WMU_REMOVE_DEVICE, 1, 0));
    });
    QPointer<QMessageBox> finishedBox;
    int roundsAtBox = 0;
    bool boxSeen = false, removedUnderTheBox = false, removedAfter = false, closeSent = false;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (finishedBox && finishedBox->isVisible()) {
            if (GetTotalDeviceSize() != 2)
                removedUnderTheBox = true;
            // OK once the program has gone round its waiting requests with the box up.
            if ((removedUnderTheBox || frame->deferredRounds() > roundsAtBox + 1) &&
                !finishedBox->property("answered").toBool()) {
                finishedBox->setProperty("answered", true);
                QMetaObject::invokeMethod(finishedBox->button(QMessageBox::Ok), &QAbstractButton::click,
                                          Qt::QueuedConnection);
            }
            return;
        }
        if (box && box->isVisible() && box->standardButtons() == QMessageBox::Ok && !finishedBox) {
            finishedBox = box;
            boxSeen = true;
            roundsAtBox = frame->deferredRounds();
            return;
        }
        // Then the program ends as the installer asks it to, the removal's changes not saved.
        if (box && box->isVisible() &&
            box->standardButtons() == (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
            if (!box->property("answered").toBool()) {
                box->setProperty("answered", true);
                QMetaObject::invokeMethod(box->button(QMessageBox::No), &QAbstractButton::click, Qt::QueuedConnection);
            }
            return;
        }
        if (!modal && boxSeen && finishedBox.isNull() && GetTotalDeviceSize() == 1 && !closeSent) {
            removedAfter = true;
            closeSent = true;
            EXPECT_TRUE(requestClose());
        }
    });
    watcher.start();
    QTimer::singleShot(0, calibrate, [this] { calibrate->click(); });
    const Ended end = runToEnd(app, watcher);

    EXPECT_FALSE(removedUnderTheBox);
    EXPECT_TRUE(removedAfter);
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.exitResult, 0);
}

// The request again while the close it set off asks about the document, as the installer repeats it
// when the program has not ended within its wait: the four instruments ran (and were stopped, or
// run on), and the close asks its question. A further request changes nothing: the same question
// stays (the same window), no instrument runs again, and in the Save As that Yes opens the name the
// user typed stays. Save writes the file and the program ends with exit code 0. Cancel ends the
// close: the instruments that take triggered captures run again, the generator (whose readings
// stream into its rows) stays stopped with every reading it had; the next request asks again.
class SaveQuestionTest : public ProgramTest {
protected:
    static bool isSaveQuestion(QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        return box && box->isVisible() &&
               box->standardButtons() == (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
    static void clickLater(QAbstractButton* button) {
        // After what the request set off (the events already posted) has run, as a user's click.
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    }
};

class CloseRequestWhileTheCloseAsks : public SaveQuestionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseRequestWhileTheCloseAsks, TheQuestionAndTheTypedNameStayAndNoInstrumentRunsAgain) {
    const bool runningAtFirstRequest = GetParam();
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startFourWithCaptures(app, runningAtFirstRequest));
    QPointer<CMainFrame> frame = app.GetMainFrame();
    ASSERT_TRUE(app.GetDocument()->IsModified());
    ASSERT_EQ(Get_Running_Devices().size(), runningAtFirstRequest ? 4u : 0u);
    // The three that take triggered captures at their defaults.
    const std::vector<SharedMemControlHandle*> capturing = {GetDevicePtr(0), GetDevicePtr(1), GetDevicePtr(2)};
    answeredByUser(app); // Save As is the program's own file dialog
    const QString typed = dir.filePath(QStringLiteral("named-by-the-user.ywv"));

    int sent = 0;
    int seen = 0;
    const EventWatch taken(app.GetSingleInstance(), RequestTaken, [&] { ++seen; });
    const auto sendClose = [&] {
        ++sent;
        EXPECT_TRUE(requestClose());
    };
    // The program has taken up every request sent, and seen each sender close its connection.
    const auto handled = [&] { return seen == sent && requestSendersClosed(app); };

    enum Step { FirstQuestion, KeepsFirst, BackFromCancel, AsksAgain, KeepsSecond, SaveAs, KeepsName, Saving, Failed };
    Step step = FirstQuestion;
    QPointer<QWidget> asking; // the question, then the file dialog
    bool keptAfterCancel = false, modifiedAfterCancel = false, ranAgain = false, generatorShownStopped = false;
    std::vector<SharedMemControlHandle*> runningAfterCancel;
    constexpr int generator = 3;
    Records generatorAtQuestion[2]; // its readings at each question
    Records generatorAfterCancel;
    QString failure;
    const auto fail = [&](const QString& what) {
        failure = what;
        step = Failed;
    };
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // While a close asks, the instruments stay as it stopped them.
        const bool closeAsks = step == KeepsFirst || step == KeepsSecond || step == SaveAs || step == KeepsName;
        if (closeAsks && !Get_Running_Devices().empty())
            ranAgain = true;
        switch (step) {
        case FirstQuestion:
        case AsksAgain:
            if (!isSaveQuestion(modal) || modal == asking)
                return;
            asking = modal;
            generatorAtQuestion[step == FirstQuestion ? 0 : 1] = recordsOf(GetDevicePtr(generator));
            sendClose();
            step = step == FirstQuestion ? KeepsFirst : KeepsSecond;
            return;
        case KeepsFirst:
        case KeepsSecond:
            if (!handled())
                return;
            if (!asking || modal != asking || !asking->isVisible())
                return fail(QStringLiteral("the question was replaced at request %1").arg(sent));
            clickLater(
                static_cast<QMessageBox*>(modal)->button(step == KeepsFirst ? QMessageBox::Cancel : QMessageBox::Yes));
            step = step == KeepsFirst ? BackFromCancel : SaveAs;
            return;
        case BackFromCancel:
            // The close has returned: the devices it stopped that took triggered captures run again
            // before it does, and the window's messages flow while each of them starts.
            if (modal || !frame || !frame->isVisible() || frame->IsAskingToClose())
                return;
            keptAfterCancel = true;
            modifiedAfterCancel = app.GetDocument()->IsModified();
            runningAfterCancel = Get_Running_Devices();
            generatorShownStopped = shownStopped(generator);
            generatorAfterCancel = recordsOf(GetDevicePtr(generator));
            sendClose();
            step = AsksAgain;
            return;
        case SaveAs: {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name || !dialog->isVisible())
                return;
            // The user goes to the test's folder and types a name there.
            asking = dialog;
            dialog->setDirectory(dir.path());
            name->selectAll();
            QTest::keyClicks(name, QFileInfo(typed).fileName());
            sendClose();
            step = KeepsName;
            return;
        }
        case KeepsName: {
            if (!handled())
                return;
            auto* name = asking ? asking->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name || modal != asking || !asking->isVisible())
                return fail(QStringLiteral("the file dialog was ended"));
            if (name->text() != QFileInfo(typed).fileName())
                return fail(QStringLiteral("the name became ") + name->text());
            // The dialog's accept button ("Save").
            auto* buttons = asking->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    clickLater(button);
            step = Saving;
            return;
        }
        case Saving:
            return;
        case Failed:
            // Out of the way, so that the program ends.
            if (isSaveQuestion(modal) && !modal->property("answered").toBool()) {
                modal->setProperty("answered", true);
                clickLater(static_cast<QMessageBox*>(modal)->button(QMessageBox::No));
            } else if (modal && !isSaveQuestion(modal)) {
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            }
            return;
        }
    });
    watcher.start();
    QTimer::singleShot(0, frame.data(), sendClose);
    const Ended end = runToEnd(app, watcher);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(step, Saving);
    EXPECT_FALSE(ranAgain);
    EXPECT_TRUE(keptAfterCancel);
    EXPECT_TRUE(modifiedAfterCancel);
    // Cancel keeps the program as it was: what took triggered captures runs again, and the
    // generator's readings stay whole, the generator shown stopped until the next question.
    EXPECT_EQ(runningAfterCancel, runningAtFirstRequest ? capturing : std::vector<SharedMemControlHandle*>{});
    EXPECT_TRUE(generatorShownStopped);
    EXPECT_EQ(generatorAfterCancel, generatorAtQuestion[0]);
    EXPECT_EQ(generatorAtQuestion[1], generatorAtQuestion[0]);
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.exitResult, 0);
    EXPECT_GT(QFileInfo(typed).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Instruments, CloseRequestWhileTheCloseAsks, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Running" : "Stopped"); });

// A save question that File > New asks is no close's: the request ends it as Escape would (New is
// given up), and the close then asks its own question.
class CloseRequestWhileNewAsks : public SaveQuestionTest {};

TEST_F(CloseRequestWhileNewAsks, TheQuestionEndsAndTheCloseAsksItsOwn) {
    const QString vcd = writeSmallVcd(dir);
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none", {vcd}));
    QPointer<CMainFrame> frame = app.GetMainFrame();
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }, 15000));
    answeredByUser(app);
    app.chooseFileToImport = [vcd](const QString&) { return vcd; };
    ASSERT_TRUE(frame->OnCommand(cmd::ImportVcd));
    ASSERT_TRUE(app.GetDocument()->IsModified());

    QPointer<QWidget> askedByNew;
    int questions = 0;
    bool askedByNewGone = false;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!isSaveQuestion(modal) || modal == askedByNew || modal->property("answered").toBool())
            return;
        if (++questions == 1) {
            askedByNew = modal;
            EXPECT_TRUE(requestClose());
            return;
        }
        askedByNewGone = !askedByNew || !askedByNew->isVisible();
        modal->setProperty("answered", true);
        clickLater(static_cast<QMessageBox*>(modal)->button(QMessageBox::No));
    });
    watcher.start();
    QTimer::singleShot(0, frame.data(), [frame] { frame->OnCommand(cmd::FileNew); });
    const Ended end = runToEnd(app, watcher);

    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(askedByNewGone);
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.exitResult, 0);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.ywv")}, QDir::Files), QStringList());
}

// The pattern finder open on a condition file of three steps, its first step deleted, when the
// installer asks the program to end. The request ends the finder as Escape would; the finder asks
// whether to save the changes, and that question, whose Escape would answer No and throw the edit
// away, stays for the user: the request waits for the answer.
class FinderQuestionTest : public SaveQuestionTest {
protected:
    static constexpr const char* kValues[] = {"> 100ns", "> 200ns", "< 5us"};

    FinderQuestionTest() : steps(dir.filePath(QStringLiteral("steps.yfd"))) {
        std::vector<corvanta::finder::ConditionFileItem> items(3);
        for (int i = 0; i < 3; ++i) {
            items[i].item.nFindType = corvanta::finder::TypeTime;
            items[i].item.strItemText = "Time";
            items[i].item.strValue = kValues[i];
        }
        auto writer = corvanta::io::ByteWriter::createFile(steps.toStdString());
        EXPECT_TRUE(corvanta::finder::writeConditionFile(writer, items));
        EXPECT_TRUE(writer.close());
        kept = bytesOfSteps();
        EXPECT_FALSE(kept.isEmpty());
    }

    QByteArray bytesOfSteps() const {
        QFile file(steps);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The step values the file holds, read back as the finder reads it.
    std::vector<std::string> valuesOfSteps() const {
        auto reader = corvanta::io::ByteReader::openFile(steps.toStdString());
        std::vector<std::string> values;
        for (const auto& item : corvanta::finder::readConditionFile(reader, {}).items)
            values.push_back(item.item.strValue);
        return values;
    }
    // Nothing was left beside the file.
    QStringList besideSteps() const {
        return QDir(dir.path()).entryList({QStringLiteral("*steps.yfd*")}, QDir::Files | QDir::Hidden);
    }

    // The program on a small recording, the user answering its boxes; the document modified (a
    // recording imported) when asked.
    void startProgram(CY_WriterApp& app, bool documentModified) {
        const QString vcd = writeSmallVcd(dir);
        ASSERT_TRUE(start(app, "none", {vcd}));
        ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }, 15000));
        answeredByUser(app);
        if (documentModified) {
            app.chooseFileToImport = [vcd](const QString&) { return vcd; };
            ASSERT_TRUE(app.GetMainFrame()->OnCommand(cmd::ImportVcd));
        }
        ASSERT_EQ(app.GetDocument()->IsModified(), documentModified);
    }

    // In the open finder: the file chosen and its first step deleted, as the user does it.
    static void deleteFirstStep(CFinderDlg* finder, const QString& path) {
        EXPECT_TRUE(finder->selectPath(path));
        EXPECT_EQ(finder->currentFile(), path);
        EXPECT_EQ(finder->grid()->topLevelItemCount(), 3);
        finder->grid()->setCurrentItem(finder->grid()->topLevelItem(0));
        finder->button(corvanta::finder::IdcDelete)->click();
        EXPECT_TRUE(finder->modified());
    }

    static bool isFindersQuestion(QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        return box && box->isVisible() && box->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
    }

    // The finder's questions, counted as each shows.
    class QuestionCount : public QObject {
    public:
        QuestionCount() { qApp->installEventFilter(this); }
        ~QuestionCount() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* box = qobject_cast<QMessageBox*>(watched);
            if (event->type() == QEvent::Show && box && box->standardButtons() == (QMessageBox::Yes | QMessageBox::No))
                ++shown;
            return false;
        }
        int shown = 0;
    };

    // Steps of the close request the user takes to answer: 50 are half a second.
    static constexpr int kStepsBeforeAnswer = 50;

    const QString steps;
    QByteArray kept;
};

struct FinderAnswer {
    QMessageBox::StandardButton answer;
    bool documentModified;
    // The user pressed the finder's Cancel, and its question is open when the request comes.
    bool askedByCancel = false;
};

void PrintTo(const FinderAnswer& answer, std::ostream* out) {
    *out << (answer.askedByCancel ? "AfterCancel" : "") << (answer.answer == QMessageBox::Yes ? "Yes" : "No")
         << (answer.documentModified ? "Modified" : "Unmodified");
}

class CloseRequestWhileTheFinderHoldsChanges : public FinderQuestionTest,
                                               public ::testing::WithParamInterface<FinderAnswer> {};

// The question stays through the request's steps, shown once (asked by the finder's end, or by the
// user's own Cancel before the request came); the file is as it was until the user answers. Yes
// writes the edit, No keeps the file; then the close goes on: the program ends with exit code 0,
// or, with a modified document, the document's question follows, whose Cancel keeps the program
// (a further request then ends it, No to the document).
TEST_P(CloseRequestWhileTheFinderHoldsChanges, TheFindersQuestionStaysForTheUser) {
    const FinderAnswer param = GetParam();
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startProgram(app, param.documentModified));
    QPointer<CMainFrame> frame = app.GetMainFrame();
    QuestionCount questions;

    enum Step { Editing, Asked, Answered, DocumentAsks, Kept, Ending, Failed };
    Step step = Editing;
    int stepsAtRequest = 0;
    QPointer<QWidget> question;
    bool questionSeen = false;
    bool unchangedWhileAsked = false, finderGoneAtDocumentsQuestion = false, programKept = false;
    int questionsWhenAnswered = 0;
    QString failure;
    const auto fail = [&](const QString& what) {
        failure = what;
        step = Failed;
    };
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        switch (step) {
        case Editing:
            if (auto* finder = qobject_cast<CFinderDlg*>(modal)) {
                deleteFirstStep(finder, steps);
                if (param.askedByCancel) {
                    clickLater(finder->button(corvanta::finder::IdsCancel));
                } else {
                    stepsAtRequest = app.CloseRequestSteps();
                    EXPECT_TRUE(requestClose());
                }
                step = Asked;
            }
            return;
        case Asked:
            if (!questionSeen) {
                if (isFindersQuestion(modal)) {
                    question = modal;
                    questionSeen = true;
                    if (param.askedByCancel) {
                        stepsAtRequest = app.CloseRequestSteps();
                        EXPECT_TRUE(requestClose());
                    }
                } else if (!modal || !qobject_cast<CFinderDlg*>(modal)) {
                    fail(QStringLiteral("the finder ended without its question staying"));
                }
                return;
            }
            if (!question || !question->isVisible() || modal != question)
                return fail(QStringLiteral("the question was ended before the user answered"));
            if (app.CloseRequestSteps() < stepsAtRequest + kStepsBeforeAnswer)
                return;
            questionsWhenAnswered = questions.shown;
            unchangedWhileAsked = bytesOfSteps() == kept;
            clickLater(static_cast<QMessageBox*>(modal)->button(param.answer));
            step = param.documentModified ? DocumentAsks : Answered;
            return;
        case Answered:
            return;
        case DocumentAsks:
            if (!isSaveQuestion(modal))
                return;
            finderGoneAtDocumentsQuestion = true;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (qobject_cast<CFinderDlg*>(window) && window->isVisible())
                    finderGoneAtDocumentsQuestion = false;
            modal->setProperty("answered", true);
            clickLater(static_cast<QMessageBox*>(modal)->button(QMessageBox::Cancel));
            step = Kept;
            return;
        case Kept:
            if (modal || !frame || !frame->isVisible() || frame->IsAskingToClose() || app.ClosingOnRequest())
                return;
            programKept = true;
            EXPECT_TRUE(requestClose());
            step = Ending;
            return;
        case Ending:
            if (isSaveQuestion(modal) && !modal->property("answered").toBool()) {
                modal->setProperty("answered", true);
                clickLater(static_cast<QMessageBox*>(modal)->button(QMessageBox::No));
            }
            return;
        case Failed:
            // Out of the way, so that the program ends.
            if ((isSaveQuestion(modal) || isFindersQuestion(modal)) && !modal->property("answered").toBool()) {
                modal->setProperty("answered", true);
                clickLater(static_cast<QMessageBox*>(modal)->button(QMessageBox::No));
            }
            return;
        }
    });
    watcher.start();
    QTimer::singleShot(0, frame.data(), [frame] { frame->OnCommand(cmd::PatternFinder); });
    const Ended end = runToEnd(app, watcher);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(step, param.documentModified ? Ending : Answered);
    EXPECT_EQ(questionsWhenAnswered, 1);
    EXPECT_EQ(questions.shown, 1);
    EXPECT_TRUE(unchangedWhileAsked);
    if (param.documentModified) {
        EXPECT_TRUE(finderGoneAtDocumentsQuestion);
        EXPECT_TRUE(programKept);
    }
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.exitResult, 0);
    if (param.answer == QMessageBox::Yes)
        EXPECT_EQ(valuesOfSteps(), (std::vector<std::string>{kValues[1], kValues[2]}));
    else
        EXPECT_EQ(bytesOfSteps(), kept);
    EXPECT_EQ(besideSteps(), QStringList{QStringLiteral("steps.yfd")});
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseRequestWhileTheFinderHoldsChanges,
                         ::testing::Values(FinderAnswer{QMessageBox::Yes, false}, FinderAnswer{QMessageBox::No, false},
                                           FinderAnswer{QMessageBox::Yes, true}, FinderAnswer{QMessageBox::No, true},
                                           FinderAnswer{QMessageBox::Yes, false, true},
                                           FinderAnswer{QMessageBox::No, true, true}),
                         [](const auto& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

// The same with a file the user may not write (0444): Yes, and the message telling why the write
// failed stays until the user presses OK (five seconds of the request's steps); then the finder is
// open with its edit and Save enabled, the program runs on and the file is as it was. A second
// request asks again, once; No ends the program.
TEST_F(FinderQuestionTest, AFailedSaveAfterYesKeepsTheFinderAndGivesTheRequestUp) {
    corvanta::io::testing::FilePermissionsHold unprivileged;
    if (!unprivileged.active())
        GTEST_SKIP() << "root's rights over files cannot be set aside here";
    ASSERT_TRUE(QFile::setPermissions(steps, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_NE(::access(steps.toLocal8Bit().constData(), W_OK), 0);
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startProgram(app, false));
    QPointer<CMainFrame> frame = app.GetMainFrame();
    QuestionCount questions;
    const QString whyText = QStringLiteral("The condition file %1 could not be written: ").arg(steps);

    enum Step { Editing, Asked, Why, KeptOpen, AskedAgain, Answered, Failed };
    Step step = Editing;
    int stepsAtRequest = 0, stepsAtWhy = 0;
    QPointer<QWidget> shown; // the question, then the message
    bool seen = false;
    QString why;
    bool whyStayed = false, editKept = false, saveEnabled = false, programRuns = false, fileKeptAtOk = false;
    int rowsKept = 0, questionsAtSecondAnswer = 0;
    QString failure;
    const auto fail = [&](const QString& what) {
        failure = what;
        step = Failed;
    };
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<QMessageBox*>(modal);
        switch (step) {
        case Editing:
            if (auto* finder = qobject_cast<CFinderDlg*>(modal)) {
                deleteFirstStep(finder, steps);
                EXPECT_TRUE(requestClose());
                step = Asked;
            }
            return;
        case Asked:
        case AskedAgain:
            if (!isFindersQuestion(modal)) {
                if (seen)
                    fail(QStringLiteral("the question was ended before the user answered"));
                return;
            }
            if (!seen) {
                seen = true;
                shown = modal;
                stepsAtRequest = app.CloseRequestSteps();
            }
            if (modal != shown)
                return fail(QStringLiteral("another question was shown"));
            if (app.CloseRequestSteps() < stepsAtRequest + kStepsBeforeAnswer)
                return;
            shown->setProperty("answered", true);
            if (step == Asked) {
                clickLater(box->button(QMessageBox::Yes));
                seen = false;
                step = Why;
            } else {
                questionsAtSecondAnswer = questions.shown;
                clickLater(box->button(QMessageBox::No));
                step = Answered;
            }
            return;
        case Why:
            if (!box || !box->isVisible() || box->standardButtons() != QMessageBox::Ok) {
                if (seen)
                    fail(QStringLiteral("the message was ended before the user pressed OK"));
                return;
            }
            if (!seen) {
                seen = true;
                shown = box;
                why = box->text();
                stepsAtWhy = app.CloseRequestSteps();
            }
            if (modal != shown)
                return fail(QStringLiteral("another message was shown"));
            if (app.CloseRequestSteps() < stepsAtWhy + 10 * kStepsBeforeAnswer)
                return;
            whyStayed = true;
            clickLater(box->button(QMessageBox::Ok));
            step = KeptOpen;
            return;
        case KeptOpen: {
            auto* finder = qobject_cast<CFinderDlg*>(modal);
            if (!finder || app.ClosingOnRequest())
                return;
            editKept = finder->modified() && finder->currentFile() == steps;
            rowsKept = finder->grid()->topLevelItemCount();
            saveEnabled = finder->button(corvanta::finder::IdcSave)->isEnabled();
            programRuns = frame && frame->isVisible() && !frame->IsAskingToClose();
            fileKeptAtOk = bytesOfSteps() == kept;
            seen = false;
            EXPECT_TRUE(requestClose());
            step = AskedAgain;
            return;
        }
        case Answered:
            return;
        case Failed:
            if (box && box->isVisible() && !box->property("answered").toBool()) {
                box->setProperty("answered", true);
                clickLater(box->button(box->standardButtons() == QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::No));
            }
            return;
        }
    });
    watcher.start();
    QTimer::singleShot(0, frame.data(), [frame] { frame->OnCommand(cmd::PatternFinder); });
    const Ended end = runToEnd(app, watcher);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(step, Answered);
    EXPECT_TRUE(why.startsWith(whyText)) << why.toStdString();
    EXPECT_TRUE(why.endsWith(QString::fromLatin1(std::strerror(EACCES)))) << why.toStdString();
    EXPECT_TRUE(whyStayed);
    EXPECT_TRUE(editKept);
    EXPECT_EQ(rowsKept, 2);
    EXPECT_TRUE(saveEnabled);
    EXPECT_TRUE(programRuns);
    EXPECT_TRUE(fileKeptAtOk);
    EXPECT_EQ(questionsAtSecondAnswer, 2);
    EXPECT_EQ(questions.shown, 2);
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.exitResult, 0);
    EXPECT_EQ(bytesOfSteps(), kept);
    EXPECT_EQ(besideSteps(), QStringList{QStringLiteral("steps.yfd")});
}

} // namespace
