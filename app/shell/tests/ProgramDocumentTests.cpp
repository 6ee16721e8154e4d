// Documents in the running program: the captures of the simulated instruments and a VCD file saved
// with File > Save As and opened in a program started afresh give back the same settings, labels,
// scale, stores and picture; a broken file is told and changes nothing; a modified document is
// offered for saving before the window closes; a file dropped on the window opens.
#include "ProgramTestSupport.h"

#include "shell/DeviceTabCtrl.h"
#include "shell/DocumentFrameHost.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/MenuTemplates.h"
#include "shell/OutputBar.h"
#include "shell/ShellUi.h"

#include "document/DocumentReport.h"
#include "document/Y_WriterDoc.h"
#include "io/testing/FileSizeLimit.h"
#include "settings/ViewSettings.h"
#include "store/DeviceCodes.h"
#include "store/ValueChangeStore.h"

#include <QApplication>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

using frametest::settle;
namespace cmd = corvanta::shell::cmd;

namespace {

struct Record {
    std::int64_t time;
    std::vector<std::pair<std::int32_t, std::uint8_t>> changes;
    bool operator==(const Record&) const = default;
};

// What a program shows of a document: the settings, every device with its labels and store, the
// first pane's scale and picture.
struct Snapshot {
    struct Label {
        std::string name;
        int source, type, isBus, bit;
        corvanta::COLORREF high, low, bus, text;
        bool operator==(const Label&) const = default;
    };
    struct Device {
        std::string name;
        int type;
        std::vector<Label> labels;
        std::vector<Record> records;
        std::int64_t endTime;
        double timeBase;
        bool operator==(const Device&) const = default;
    };
    std::vector<std::int64_t> timeBars;
    std::vector<std::tuple<int, int, int>> measurements; // type, first bar, second bar
    std::vector<int> autoCal;
    corvanta::COLORREF viewBk = 0, barBk = 0;
    int grid = 0;
    std::vector<Device> devices;
    std::int64_t start = 0, timePerDiv = 0, centre = 0;

    static Snapshot of(CY_WriterApp& app) {
        Snapshot s;
        CViewSettings& v = *app.viewSettings;
        for (int i = 0; i < v.GetTimeBarCount(); ++i)
            s.timeBars.push_back(v.GetTimeBarTime(i));
        for (int i = 0; i < v.GetMeasurementCount(); ++i)
            s.measurements.emplace_back(v.GetMeasurement(i)->type, v.GetMeasurement(i)->firstBar,
                                        v.GetMeasurement(i)->secondBar);
        for (int i = 0; i < v.GetAutoCalCount(); ++i)
            s.autoCal.push_back(v.GetAutoCalItem(i)->type);
        s.viewBk = v.viewBkColor;
        s.barBk = v.timeBarBkColor;
        s.grid = v.showGrid;
        for (int d = 0; d < GetTotalDeviceSize(); ++d) {
            const SharedMemControlHandle* h = GetDevicePtr(d);
            Device dev{h->strShowName, h->DeviceTypeCode, {}, {}, h->pSharedMem->EndTime, h->pSharedMem->TimeBase};
            for (const SignalLabel* l : h->SignalLabelArray)
                dev.labels.push_back({l->Name, l->Source, l->Type, l->IsBus, l->BitIndex, l->HighColor, l->LowColor,
                                      l->BusColor, l->TextColor});
            const ValueChangeStore& st = *h->pSharedMem;
            for (std::int64_t t = 0; t < st.TimeCount; ++t) {
                Record r{st.ChangeTime[t], {}};
                for (std::int64_t k = st.FirstValueIndex[t]; k < st.FirstValueIndex[t + 1]; ++k)
                    r.changes.emplace_back(st.ValueSourceId[k], st.ValueLevel[k]);
                dev.records.push_back(std::move(r));
            }
            s.devices.push_back(std::move(dev));
        }
        if (const CY_WriterView* pane = app.GetMainFrame()->pane(0, 0)) {
            s.start = pane->viewScale().StartPosition;
            s.timePerDiv = pane->viewScale().TimePerDiv;
            s.centre = pane->viewScale().CentrePosition;
        }
        return s;
    }
};

// A 64-bit value of a project file's view block, read straight from the file's bytes: the tag's
// line, then eight bytes, low byte first.
std::optional<std::int64_t> viewValue(const QString& path, const char* tag) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const QByteArray line = QByteArray(tag) + '\n';
    const qsizetype at = bytes.indexOf(line);
    if (at < 0 || at + line.size() + 8 > bytes.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + line.size() + i]);
    return static_cast<std::int64_t>(value);
}

class ProgramDocument : public CapturingProgramTest {
protected:
    QString writeFile(const QString& name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    // The program started in a language, with no instrument, and its untitled document changed:
    // closing it asks whether to save, as the user is asked (nothing answered by itself). False
    // when it did not start.
    bool startChangedUntitled(CY_WriterApp& app, const char* language) {
        profile->writeString("System", "Language", language);
        options.workSelectChoice = 3;
        if (!start(app, "none"))
            return false;
        CY_WriterApp::Options withUser = app.options();
        withUser.autoAnswer = false;
        app.setOptions(withUser);
        app.documentModified = 1;
        return true;
    }
    static void openThroughMenu(CY_WriterApp& app, const QString& path) {
        app.chooseFileToOpen = [path](const QString&) { return path; };
        ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
        settle();
    }
    static std::string clockVcd() {
        std::string text = "$timescale 1 ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n"
                           "$var wire 1 \" data $end\n$upscope $end\n$enddefinitions $end\n";
        for (int i = 0; i <= 40; ++i)
            text += "#" + std::to_string(i * 250) + "\n" + std::to_string(i % 2) + "!\n" + (i % 3 == 0 ? "1\"\n" : "");
        return text;
    }
};

} // namespace

TEST_F(ProgramDocument, CapturesSavedAndOpenedInAFreshProgramComeBackAsTheyWere) {
    const QString vcd = writeFile(QStringLiteral("clock.vcd"), clockVcd());
    const QString saved = dir.filePath(QStringLiteral("bench.ywv"));
    Snapshot before;
    QImage picture;
    {
        CY_WriterApp app;
        ASSERT_TRUE(start(app, "mso,dso"));
        CMainFrame* frame = app.GetMainFrame();
        frame->resize(1280, 800);
        settle();
        ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 2; }, 15000));
        openThroughMenu(app, vcd);
        ASSERT_EQ(GetTotalDeviceSize(), 3);
        captureAndShow(frame, 4);
        // The user's own touches: a time bar moved, a measurement added, a signal's colour.
        app.viewSettings->SetTimeBarTime(1, 777);
        app.viewSettings->AddMeasurement(-1, -1, 1, 2, 7);
        SignalLabel* recoloured = GetDevicePtr(0)->SignalLabelArray[1];
        recoloured->HighColor = 0x12AB34;
        ReSetAllSignalLabelPen_Brush(recoloured); // as the signal's settings page does
        app.documentModified = 1;

        app.chooseFileToSave = [saved, vcd](const QString& suggested) {
            // Named after the VCD file it began with, beside it.
            EXPECT_EQ(suggested, QFileInfo(vcd).dir().filePath(QStringLiteral("clock.ywv")));
            return saved;
        };
        ASSERT_TRUE(frame->OnCommand(cmd::FileSaveAs));
        EXPECT_EQ(app.GetDocumentPath(), saved.toStdString());
        EXPECT_EQ(app.documentModified, 0);
        EXPECT_EQ(frame->windowTitle(), QStringLiteral("bench.ywv - Corvanta"));
        EXPECT_EQ(app.recentFiles[0], saved.toStdString());
        frame->RedrawAllPanes();
        settle(20);
        before = Snapshot::of(app);
        picture = paneread::bitmap(*frame->pane(0, 0));
        saveScreenshot(*frame, QStringLiteral("document-saved.png"));
        frame->close();
        app.ExitInstance();
    }
    expectNoBoxes();
    ASSERT_EQ(before.devices.size(), 3u);
    for (const Snapshot::Device& d : before.devices)
        EXPECT_FALSE(d.records.empty()) << d.name << " has a capture to save";

    // A program started afresh: no instrument, no device, the settings of a first start.
    forgetProfile();
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1280, 800);
    settle();
    const Snapshot fresh = Snapshot::of(app);
    ASSERT_TRUE(fresh.devices.empty());
    ASSERT_NE(fresh.timeBars, before.timeBars);
    ASSERT_NE(fresh.measurements, before.measurements);

    openThroughMenu(app, saved);
    frame->RedrawAllPanes();
    settle(20);
    const Snapshot after = Snapshot::of(app);
    EXPECT_EQ(after.timeBars, before.timeBars);
    EXPECT_EQ(after.measurements, before.measurements);
    EXPECT_EQ(after.autoCal, before.autoCal);
    EXPECT_EQ(after.viewBk, before.viewBk);
    EXPECT_EQ(after.grid, before.grid);
    EXPECT_EQ(after.start, before.start);
    EXPECT_EQ(after.timePerDiv, before.timePerDiv);
    EXPECT_EQ(after.centre, before.centre);
    ASSERT_EQ(after.devices.size(), before.devices.size());
    for (std::size_t d = 0; d < before.devices.size(); ++d) {
        SCOPED_TRACE(before.devices[d].name);
        EXPECT_EQ(after.devices[d].name, before.devices[d].name);
        EXPECT_EQ(after.devices[d].type, before.devices[d].type);
        EXPECT_EQ(after.devices[d].labels, before.devices[d].labels);
        EXPECT_EQ(after.devices[d].endTime, before.devices[d].endTime);
        EXPECT_EQ(after.devices[d].timeBase, before.devices[d].timeBase);
        EXPECT_EQ(after.devices[d].records.size(), before.devices[d].records.size());
        EXPECT_TRUE(after.devices[d].records == before.devices[d].records) << "records differ";
    }
    EXPECT_EQ(app.GetDocumentPath(), saved.toStdString());
    EXPECT_EQ(app.documentModified, 0);
    EXPECT_EQ(frame->GetTreeBar()->GetTabCtrl()->count(), 4);

    // The same picture in the first pane.
    const QImage reopened = paneread::bitmap(*frame->pane(0, 0));
    saveScreenshot(*frame, QStringLiteral("document-reopened.png"));
    ASSERT_EQ(reopened.size(), picture.size());
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            differing += picture.pixel(x, y) != reopened.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "pixels of the first pane differ after reopening";

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

TEST_F(ProgramDocument, ABrokenFileIsToldWithItsNameAndChangesNothing) {
    const QString vcd = writeFile(QStringLiteral("clock.vcd"), clockVcd());
    // A project file cut inside its display block.
    const QString broken =
        writeFile(QStringLiteral("broken.ywv"), std::string("//Title:\r\n//Version V1.0\r\n{\n#VBKCO\n"
                                                            "\x10\x20\x30\x00#SGF\n\x01\x00",
                                                            44));
    options.workSelectChoice = 3;
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1024, 700);
    openThroughMenu(app, vcd);
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    const SharedMemControlHandle* device = GetDevicePtr(0);
    const std::int64_t records = device->pSharedMem->TimeCount;
    const corvanta::COLORREF background = app.viewSettings->viewBkColor;
    boxes.boxes.clear();

    openThroughMenu(app, broken);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const auto& box = boxes.boxes[0];
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(box.text.contains(broken)) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("display settings"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("Nothing was changed."))) << box.text.toStdString();
    // Nothing changed: the device and its capture, the settings, the document.
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    EXPECT_EQ(GetDevicePtr(0), device);
    EXPECT_EQ(device->pSharedMem->TimeCount, records);
    EXPECT_EQ(app.viewSettings->viewBkColor, background);
    EXPECT_EQ(app.GetDocumentTitle(), "clock.vcd");
    EXPECT_NE(app.recentFiles[0], broken.toStdString());

    {
        // The message as the user sees it.
        QMessageBox shown(box.icon, box.caption, box.text, QMessageBox::Ok);
        shown.show();
        settle();
        saveScreenshot(shown, QStringLiteral("open-error.png"));
    }

    frame->close();
    app.ExitInstance();
}

TEST_F(ProgramDocument, AModifiedDocumentIsOfferedForSavingBeforeTheWindowCloses) {
    options.workSelectChoice = 3;
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    openThroughMenu(app, writeFile(QStringLiteral("clock.vcd"), clockVcd()));
    // A user is there to answer.
    CY_WriterApp::Options withUser = app.options();
    withUser.autoAnswer = false;
    app.setOptions(withUser);
    app.documentModified = 1;

    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    std::vector<QString> asked;
    corvanta::shell::setMessageBoxObserver([&](const corvanta::shell::MessageBoxRequest& box) {
        asked.push_back(box.text);
        return answer;
    });
    EXPECT_FALSE(frame->close()); // Cancel keeps the window
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("Do you want to save the changes to clock.vcd?"));

    // Yes saves where the user chooses; the VCD file itself is never written over.
    const QString saved = dir.filePath(QStringLiteral("kept.ywv"));
    app.chooseFileToSave = [this, saved](const QString& suggested) {
        EXPECT_EQ(suggested, dir.filePath(QStringLiteral("clock.ywv")));
        return saved;
    };
    answer = QMessageBox::Yes;
    ASSERT_TRUE(frame->OnCommand(cmd::FileNew));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(GetTotalDeviceSize(), 0); // a new document
    EXPECT_EQ(app.GetDocumentPath(), "");
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Untitled.ywv - Corvanta"));

    // An unmodified document closes without a question.
    app.documentModified = 0;
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(asked.size(), 2u);
    corvanta::shell::setMessageBoxObserver({});
    app.ExitInstance();
}

// Yes to the question about the changes, and the save fails (the disk full: writes past a file-size
// limit fail as a full disk's do): the window's close, File > New, File > Open and the installer's
// request to end the program each stop there. The window stays with the document as it was,
// modified, under its name, with its device; the file on disk stays byte for byte, with nothing
// beside it; the user is told why.
TEST_F(ProgramDocument, AfterYesAndASaveThatFailsNothingIsDiscarded) {
    options.workSelectChoice = 3;
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    openThroughMenu(app, writeFile(QStringLiteral("clock.vcd"), clockVcd()));
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    const QString kept = dir.filePath(QStringLiteral("kept.ywv"));
    app.chooseFileToSave = [kept](const QString&) { return kept; };
    ASSERT_TRUE(frame->OnCommand(cmd::FileSaveAs));
    ASSERT_EQ(app.GetDocumentPath(), kept.toStdString());
    const QString other = writeFile(QStringLiteral("other.ywv"), "another document");
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const QStringList listed = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    CY_WriterApp::Options withUser = app.options();
    withUser.autoAnswer = false;
    app.setOptions(withUser);

    std::vector<QString> asked;
    corvanta::shell::setMessageBoxObserver([&](const corvanta::shell::MessageBoxRequest& box) {
        asked.push_back(box.text);
        return QMessageBox::Yes;
    });
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"close", [&] { EXPECT_FALSE(frame->close()); }},
        {"New", [&] { frame->OnCommand(cmd::FileNew); }},
        {"Open", [&] { EXPECT_FALSE(app.OpenDocumentFile(other.toStdString())); }},
        {"installer's request",
         [&] {
             EXPECT_TRUE(requestClose());
             EXPECT_TRUE(waitUntil([&] { return asked.size() >= 2; }, 15000));
         }},
    };
    for (const auto& [name, act] : actions) {
        SCOPED_TRACE(name);
        asked.clear();
        app.documentModified = 1;
        {
            corvanta::io::testing::FileSizeLimit full(16);
            ASSERT_TRUE(full.active());
            act();
        }
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0], QStringLiteral("Do you want to save the changes to kept.ywv?"));
        EXPECT_TRUE(asked[1].contains(kept)) << asked[1].toStdString();
        EXPECT_TRUE(asked[1].contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << asked[1].toStdString();
        EXPECT_TRUE(asked[1].contains(corvanta::shell::loadText(corvanta::docids::FileKept))) << asked[1].toStdString();
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(app.GetDocument()->IsModified());
        EXPECT_EQ(app.GetDocumentPath(), kept.toStdString());
        EXPECT_EQ(GetTotalDeviceSize(), 1);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), listed);
    }
    corvanta::shell::setMessageBoxObserver({});
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
}

TEST_F(ProgramDocument, AnUntitledDocumentIsAskedForAndSavedByTheNameItsTitleBarShows) {
    struct Case {
        const char* language;
        QString untitled;
    };
    const Case cases[] = {
        {"English_USA", QStringLiteral("Untitled")},
        {"Chinese_CHT", QStringLiteral("未命名")},
        {"Chinese_PRC", QStringLiteral("未命名")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        CY_WriterApp app;
        ASSERT_TRUE(startChangedUntitled(app, c.language));
        CMainFrame* frame = app.GetMainFrame();
        const QString name = c.untitled + QStringLiteral(".ywv");
        EXPECT_EQ(frame->windowTitle(), name + QStringLiteral(" - Corvanta"));

        std::vector<QString> asked;
        corvanta::shell::setMessageBoxObserver([&](const corvanta::shell::MessageBoxRequest& box) {
            asked.push_back(box.text);
            return QMessageBox::Yes;
        });
        QString suggested;
        app.chooseFileToSave = [&suggested](const QString& offered) {
            suggested = offered;
            return QString(); // the user cancels the file dialog
        };
        EXPECT_FALSE(frame->close());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].contains(name)) << asked[0].toStdString();
        EXPECT_EQ(QFileInfo(suggested).fileName().toStdString(), name.toStdString());
        corvanta::shell::setMessageBoxObserver({});
        app.documentModified = 0;
        frame->close();
        app.ExitInstance();
    }
}

// Save As onto a VCD file's name writes the project beside the recording, under the project
// extension, never over it: a VCD file's name is read back as a VCD file. When a file has the name
// written, the user is asked about that name, and only a Yes replaces it. What was written opens
// again as the document it was.
TEST_F(ProgramDocument, SaveAsOntoAVcdNameKeepsTheRecordingAndWritesAProjectThatOpensAgain) {
    struct Named {
        const char* chosen;
        const char* written;
    };
    const Named names[] = {{"mine.vcd", "mine.vcd.ywv"},    {"MINE.Vcd", "MINE.Vcd.ywv"}, {"mine", "mine.ywv"},
                           {"mine.ywv", "mine.ywv"},        {"mine.txt", "mine.txt"},     {"mine.vcdx", "mine.vcdx"},
                           {"mine.vcd.ywv", "mine.vcd.ywv"}};
    for (const Named& n : names)
        EXPECT_EQ(
            CDocumentFrameHost::projectFilePath(QStringLiteral("/data/") + QString::fromLatin1(n.chosen)).toStdString(),
            std::string("/data/") + n.written);

    const std::string recording = clockVcd();
    const QString vcd = writeFile(QStringLiteral("clock.vcd"), recording);
    const QString project = vcd + QStringLiteral(".ywv");
    auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(none)");
    };
    options.workSelectChoice = 3;
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    openThroughMenu(app, vcd);
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    const Snapshot before = Snapshot::of(app);
    ASSERT_FALSE(before.devices[0].records.empty());

    QMessageBox::StandardButton answer = QMessageBox::No;
    std::vector<corvanta::shell::MessageBoxRequest> asked;
    corvanta::shell::setMessageBoxObserver([&](const corvanta::shell::MessageBoxRequest& box) {
        asked.push_back(box);
        return answer;
    });
    int dialogs = 0;
    app.chooseFileToSave = [&dialogs, vcd](const QString&) {
        ++dialogs;
        return vcd; // the dialog has asked whether to replace the recording, and was told yes
    };

    // No project of that name yet: written without a question.
    app.documentModified = 1;
    frame->OnCommand(cmd::FileSaveAs);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(bytesOf(vcd), recording);
    EXPECT_EQ(bytesOf(project).rfind("//Title:", 0), 0u) << "a project file";
    EXPECT_EQ(app.GetDocumentPath(), project.toStdString());
    EXPECT_EQ(app.documentModified, 0);

    // The project's name is taken: the user is asked about that name. No keeps both files and the
    // document unsaved; Yes replaces the project, never the recording.
    const std::string other = "another program's file";
    for (const QMessageBox::StandardButton given : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(given == QMessageBox::Yes ? "Yes" : "No");
        writeFile(QFileInfo(project).fileName(), other);
        asked.clear();
        answer = given;
        app.documentModified = 1;
        frame->OnCommand(cmd::FileSaveAs);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].text.contains(QStringLiteral("clock.vcd.ywv already exists.")))
            << asked[0].text.toStdString();
        EXPECT_EQ(asked[0].defaultButton, QMessageBox::No);
        EXPECT_EQ(bytesOf(vcd), recording);
        if (given == QMessageBox::No) {
            EXPECT_EQ(bytesOf(project), other);
            EXPECT_EQ(app.documentModified, 1);
        } else {
            EXPECT_EQ(bytesOf(project).rfind("//Title:", 0), 0u);
            EXPECT_EQ(app.documentModified, 0);
        }
    }

    // What was written opens again: the recording's device with every record, the project's path.
    asked.clear();
    openThroughMenu(app, project);
    EXPECT_TRUE(asked.empty()) << asked.front().text.toStdString();
    const Snapshot after = Snapshot::of(app);
    ASSERT_EQ(after.devices.size(), 1u);
    EXPECT_EQ(after.devices[0].name, "clock.vcd");
    EXPECT_EQ(after.devices[0].labels, before.devices[0].labels);
    EXPECT_TRUE(after.devices[0].records == before.devices[0].records) << "records differ";
    EXPECT_EQ(app.GetDocumentPath(), project.toStdString());
    EXPECT_EQ(bytesOf(vcd), recording);
    corvanta::shell::setMessageBoxObserver({});
    frame->close();
    app.ExitInstance();
}

// The save question as the user sees it, in Chinese: its three buttons named in the program's
// language, as the question itself is, not in Qt's own English.
TEST_F(ProgramDocument, TheSaveQuestionsButtonsSpeakTheProgramsLanguage) {
    struct Case {
        const char* language;
        QString yes, no, cancel;
    };
    const Case cases[] = {
        {"Chinese_CHT", QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"), QStringLiteral("取消")},
        {"Chinese_PRC", QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"), QStringLiteral("取消")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        CY_WriterApp app;
        ASSERT_TRUE(startChangedUntitled(app, c.language));
        CMainFrame* frame = app.GetMainFrame();

        // The question's own box: its buttons read as it is shown, then Cancel pressed (any other
        // dialog is closed, so that a wrong answer ends the test).
        corvanta::shell::setMessageBoxObserver({});
        corvanta::shell::setAutoAnswer(false);
        QString yes, no, cancel;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box && box->isVisible() && box->button(QMessageBox::Cancel)) {
                yes = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->text() : QString();
                no = box->button(QMessageBox::No) ? box->button(QMessageBox::No)->text() : QString();
                cancel = box->button(QMessageBox::Cancel)->text();
                box->button(QMessageBox::Cancel)->click();
            } else if (auto* other = qobject_cast<QDialog*>(modal); other && other->isVisible()) {
                other->reject();
            }
        });
        answer.start(10);
        EXPECT_FALSE(frame->close()) << "Cancel keeps the window";
        answer.stop();
        corvanta::shell::setAutoAnswer(true);
        EXPECT_EQ(yes.toStdString(), c.yes.toStdString());
        EXPECT_EQ(no.toStdString(), c.no.toStdString());
        EXPECT_EQ(cancel.toStdString(), c.cancel.toStdString());

        app.documentModified = 0;
        frame->close();
        app.ExitInstance();
    }
}

TEST_F(ProgramDocument, AFileDroppedOnTheWindowOpens) {
    options.workSelectChoice = 3;
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    const QString vcd = writeFile(QStringLiteral("dropped.vcd"), clockVcd());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(vcd)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    settle();
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    EXPECT_EQ(GetDevicePtr(0)->strShowName, "dropped.vcd");
    EXPECT_EQ(app.recentFiles[0], vcd.toStdString());
    frame->close();
    app.ExitInstance();
}

TEST_F(ProgramDocument, TheDemoOfWorkSelectOpensTheShippedDemoProject) {
    options.workSelectChoice = 2;
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
    EXPECT_EQ(app.GetDocumentTitle(), "CorvantaDemo.ywv");
    // The simulated mixed-signal instrument and oscilloscope with their captures.
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    EXPECT_EQ(GetDevicePtr(0)->DeviceTypeCode, DEVICE_TYPE_MSO);
    EXPECT_EQ(GetDevicePtr(1)->DeviceTypeCode, DEVICE_TYPE_DSO);
    for (int d = 0; d < 2; ++d)
        EXPECT_GT(GetDevicePtr(d)->pSharedMem->TimeCount, 0) << d;

    // The panes show the demo at the scale it was saved with, and a Save keeps that scale.
    CMainFrame* frame = app.GetMainFrame();
    const QString demo = QString::fromStdString(app.GetDocumentPath());
    const std::optional<std::int64_t> timePerDiv = viewValue(demo, "#VPDIVC");
    const std::optional<std::int64_t> start = viewValue(demo, "#VSTCR");
    ASSERT_TRUE(timePerDiv && start);
    ASSERT_NE(*timePerDiv, 1); // not the first zoom step a new document starts at
    settle(20);
    CY_WriterView* pane = frame->pane(0, 0);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->viewScale().TimePerDiv, *timePerDiv);
    EXPECT_EQ(pane->GetStartPosition(), *start);
    // The page span is the pane's own width at that scale.
    EXPECT_EQ(pane->viewScale().PageSpan,
              corvanta::mulDiv(*timePerDiv, pane->viewScale().HimetricWidth, pane->viewScale().UnitsPerDiv));
    saveScreenshot(*frame, QStringLiteral("startup-open-scale.png"));

    // Save As proposes the demo's own name in the demo's folder, never the working folder.
    const QString copy = dir.filePath(QStringLiteral("demo-copy.ywv"));
    QString proposed;
    app.chooseFileToSave = [&proposed, copy](const QString& suggested) {
        proposed = suggested;
        return copy;
    };
    ASSERT_TRUE(frame->OnCommand(cmd::FileSaveAs));
    EXPECT_EQ(proposed, QDir(QFileInfo(demo).absolutePath()).filePath(QStringLiteral("CorvantaDemo.ywv")));
    EXPECT_EQ(viewValue(copy, "#VPDIVC"), timePerDiv);
    EXPECT_EQ(viewValue(copy, "#VSTCR"), start);

    // The copy is the document now: Open and Import VCD File start in its folder.
    QString openStart = QStringLiteral("not asked"), importStart = QStringLiteral("not asked");
    app.chooseFileToOpen = [&openStart](const QString& folder) {
        openStart = folder;
        return QString();
    };
    app.chooseFileToImport = [&importStart](const QString& folder) {
        importStart = folder;
        return QString();
    };
    ASSERT_TRUE(frame->OnCommand(cmd::FileOpen));
    ASSERT_TRUE(frame->OnCommand(cmd::ImportVcd));
    EXPECT_EQ(openStart, QFileInfo(copy).absolutePath());
    EXPECT_EQ(importStart, QFileInfo(copy).absolutePath());
    frame->close();
    app.ExitInstance();
}

TEST_F(ProgramDocument, FileNewStartsThePanesOverAtTheFirstZoomStepFromZero) {
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1280, 800);
    settle();
    CY_WriterView* pane = frame->pane(0, 0);
    ASSERT_NE(pane, nullptr);
    const ViewScale& s = pane->viewScale();
    const std::int64_t firstStep = app.viewSettings->GetTimePerDivEntry(0);
    // The user zoomed out and moved on.
    const std::int64_t moved = 123456;
    pane->SetZoomIndex(6);
    pane->SetViewScale(1, &moved);
    pane->RecomputeScale();
    ASSERT_NE(s.TimePerDiv, firstStep);
    ASSERT_NE(s.StartPosition, 0);

    ASSERT_TRUE(frame->OnCommand(cmd::FileNew));
    settle();
    EXPECT_EQ(s.StartPosition, 0);
    EXPECT_EQ(s.StartLine, 0);
    EXPECT_EQ(s.ZoomIndex, 0);
    EXPECT_EQ(s.TimePerDiv, firstStep);
    EXPECT_EQ(s.PageSpan, corvanta::mulDiv(firstStep, s.HimetricWidth, s.UnitsPerDiv));
    frame->close();
    app.ExitInstance();
}
