// Settings that mean what they say, in the program over simulated instruments, with real events:
// Property Setup after a probe change, names the settings texts cannot carry, the analyzer's memory
// depths from Property Setup to the page, the capture and the document, and the generator's
// frequency field visited without a change.
#include "ProgramTestSupport.h"
#include "PropertySheetTestSupport.h"

#include "shell/DeviceSelectDlg.h"
#include "shell/Property.h"
#include "shell/PropertyListCtrl.h"
#include "shell/ShellUi.h"
#include "shell/WaveProperty.h"

#include "core/Kivaro.h"
#include "fg/FG6040App.h"
#include "fg/pages/CFG6040_NormalPage.h"
#include "kit/pages/ColorEdit.h"
#include "kit/pages/PropSheetBar.h"
#include "la/Tiko_LAApp.h"
#include "la/pages/CTikoLA_Normal_Page.h"
#include "messages/Messages.h"
#include "store/SharedMemControlHandle.h"
#include "usb/sim/FgInstrument.h"
#include "usb/sim/LaInstrument.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace cmd = corvanta::shell::cmd;

using sheettest::activate;
using sheettest::chooseInCell;
using sheettest::pressOk;
using sheettest::typeInCell;
using sheettest::whenModal;

namespace {

class SettingsValuesProgram : public CapturingProgramTest {
protected:
    // Device > Property Setup with the chooser's OK pressed at once (the first device is chosen),
    // the sheet given to act.
    void propertySetup(CMainFrame* frame, std::function<void(CProperty*)> act) {
        bool chooserShown = false;
        whenModal<CDeviceSelectDlg>([&chooserShown](CDeviceSelectDlg* dialog) {
            chooserShown = true;
            pressOk(dialog);
        });
        bool sheetShown = false;
        whenModal<CProperty>([&sheetShown, act](CProperty* sheet) {
            sheetShown = true;
            act(sheet);
            if (sheet->isVisible()) // a failed step leaves no sheet open behind it
                sheet->reject();
        });
        ASSERT_TRUE(frame->OnCommand(cmd::PropertySetup));
        EXPECT_TRUE(chooserShown);
        EXPECT_TRUE(sheetShown) << "OK in the chooser opened no sheet";
    }
    std::size_t boxCount() const { return boxes.boxes.size(); }
    std::string lastBox() const { return boxes.boxes.empty() ? std::string() : boxes.boxes.back().text.toStdString(); }
};

// The mixed-signal probe changed from x10 in Property Setup: the volts per division follow it, and
// a trigger level is checked against four divisions of the new probe (from "50 V" at x10 to "500 V"
// at x100 and "5 V" at x1).
TEST_F(SettingsValuesProgram, TriggerLevelsAfterAProbeChangeAreCheckedWithTheNewProbe) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso", 1);
    ASSERT_NE(frame, nullptr);
    corvanta::shell::setAutoAnswer(false);
    struct Case {
        int steps; // from x10 in the probe list
        const char* volts;
        const char* inside;
        const char* outside;
        const char* range;
    };
    const Case cases[] = {
        {1, "500 V", "-2000", "2000.5", "Please enter a number in the range: -2000.000000~2000.000000"},
        {-1, "5 V", "20", "-20.1", "Please enter a number in the range: -20.000000~20.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volts);
        propertySetup(frame, [&](CProperty* sheet) {
            CPropertyListCtrl* grid = sheet->page()->grid();
            const int probe = grid->FindRow(QStringLiteral("Probe"));
            const int volts = grid->FindRow(QStringLiteral("Volts per division"));
            const int level = grid->FindRow(QStringLiteral("Trigger level (V)"));
            ASSERT_TRUE(probe >= 0 && volts >= 0 && level >= 0);
            ASSERT_EQ(grid->GetItemText(probe, 1), QStringLiteral("x10"));
            chooseInCell(grid, probe, c.steps);
            // The sheet follows the chosen probe once the list has handed its choice over.
            EXPECT_TRUE(waitUntil([&] { return grid->GetItemText(volts, 1) == QString::fromLatin1(c.volts); }, 15000))
                << grid->GetItemText(volts, 1).toStdString();

            const std::size_t before = boxCount();
            typeInCell(grid, level, QString::fromLatin1(c.inside));
            EXPECT_EQ(boxCount(), before) << lastBox();
            EXPECT_FALSE(grid->GetRecheck(level, 1));
            EXPECT_EQ(grid->GetItemText(level, 1), QString::fromLatin1(c.inside));

            typeInCell(grid, level, QString::fromLatin1(c.outside));
            ASSERT_TRUE(waitUntil([&] { return boxCount() > before; }, 15000));
            EXPECT_EQ(lastBox(), c.range);
            EXPECT_TRUE(grid->GetRecheck(level, 1));
            if (c.steps > 0)
                saveScreenshot(*sheet, QStringLiteral("property-setup-probe-x100.png"));
            sheet->reject();
        });
    }
    frame->close();
    app.ExitInstance();
}

// A name with "," or "//" is refused with the message that says so, in every instrument's free
// texts; the profile stays byte for byte as it was.
TEST_F(SettingsValuesProgram, NamesTheTextsCannotCarryAreRefusedAndTheProfileStays) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso", 1);
    ASSERT_NE(frame, nullptr);
    corvanta::shell::setAutoAnswer(false);
    profile->flush();
    auto profileBytes = [this] {
        profile->flush();
        QFile file(QString::fromStdString(profile.path()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = profileBytes();
    for (const char* name : {"Pods,AB", "CH//1"}) {
        SCOPED_TRACE(name);
        propertySetup(frame, [&](CProperty* sheet) {
            CPropertyListCtrl* grid = sheet->page()->grid();
            const int row = grid->FindRow(QStringLiteral("Logic analyzer name"));
            ASSERT_GE(row, 0);
            const std::size_t shown = boxCount();
            typeInCell(grid, row, QString::fromLatin1(name));
            ASSERT_TRUE(waitUntil([&] { return boxCount() > shown; }, 15000));
            EXPECT_EQ(lastBox(), "A name cannot hold \",\" or \"//\".");
            EXPECT_TRUE(grid->GetRecheck(row, 1));
            // OK: the whole text is refused the same way, and the sheet stays on the row.
            const std::size_t told = boxCount();
            pressOk(sheet);
            EXPECT_TRUE(waitUntil([&] { return boxCount() > told; }, 15000));
            EXPECT_EQ(lastBox(), "A name cannot hold \",\" or \"//\".");
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(grid->currentRow(), row);
            sheet->reject();
        });
    }
    EXPECT_EQ(profileBytes(), before);
    frame->close();
    app.ExitInstance();
}

// The analyzer's default memory set to 64K in Property Setup: the analyzer of the next start shows
// 64K on its page (also after a refresh of the page), its next capture holds 64K samples and a saved
// document holds 64K's number. Then 4K chosen on the page is captured.
TEST_F(SettingsValuesProgram, TheAnalyzersMemoryFromPropertySetupToTheDocument) {
    {
        CY_WriterApp app;
        CMainFrame* frame = startSized(app, "la", 1);
        ASSERT_NE(frame, nullptr);
        corvanta::shell::setAutoAnswer(false);
        propertySetup(frame, [&](CProperty* sheet) {
            CPropertyListCtrl* grid = sheet->page()->grid();
            const int row = grid->FindRow(QStringLiteral("每一通道的記憶容量"));
            ASSERT_GE(row, 0);
            chooseInCell(grid, row, 3); // 2K, 16K, 32K, 64K
            EXPECT_EQ(grid->GetItemText(row, 1), QStringLiteral("64K"));
            pressOk(sheet);
        });
        EXPECT_EQ(static_cast<CTiko_LAApp*>(GetDevicePtr(0)->pDeviceApp)->DefaultSet().usMemory_Size_Number, 5);
        frame->close();
        app.ExitInstance();
    }
    corvanta::shell::setAutoAnswer(true);

    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "la", 1);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    auto* la = static_cast<CTiko_LAApp*>(device->pDeviceApp);
    auto sim = instrument<corvanta::usbsim::LaInstrument>(app, "la");
    ASSERT_TRUE(la && sim);
    ASSERT_TRUE(waitUntil([la] { return la->NormalPage() != nullptr; }, 15000));
    CTikoLA_Normal_Page* page = la->NormalPage();
    auto* memory = static_cast<QComboBox*>(page->GetDlgItem(CTikoLA_Normal_Page::IDC_MEMORY));
    ASSERT_TRUE(waitUntil([&] { return memory->currentText() == QStringLiteral("64K"); }, 15000))
        << memory->currentText().toStdString();
    // A refresh of the page, as the channel page's Apply asks, keeps it.
    page->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    EXPECT_EQ(memory->currentText(), QStringLiteral("64K"));
    {
        std::lock_guard lock(la->SettingsMutex());
        EXPECT_EQ(la->Setting().usMemorySizeNumber, 5);
    }
    saveScreenshot(*page, QStringLiteral("la-page-memory-64k.png"));

    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 1));
    EXPECT_EQ(sim->registerValue(53), 5) << "the memory code of 64K";
    EXPECT_EQ(la->Capture().memorySamples(), 65536);

    const QString saved = dir.filePath(QStringLiteral("analyzer.ywv"));
    app.chooseFileToSave = [saved](const QString&) { return saved; };
    ASSERT_TRUE(frame->OnCommand(cmd::FileSaveAs));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const qsizetype tag = bytes.indexOf(QByteArrayLiteral("#MEM\n"));
    ASSERT_GE(tag, 0);
    EXPECT_EQ(bytes.mid(tag + 5, 2), QByteArray("\x05\x00", 2));

    // 4K chosen on the page.
    const int fourK = memory->findText(QStringLiteral("4K"));
    ASSERT_GE(fourK, 0);
    memory->setCurrentIndex(fourK);
    Q_EMIT memory->activated(fourK);
    {
        std::lock_guard lock(la->SettingsMutex());
        EXPECT_EQ(la->Setting().usMemorySizeNumber, 1);
    }
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 1));
    EXPECT_EQ(sim->registerValue(53), 1) << "the memory code of 4K";
    EXPECT_EQ(la->Capture().memorySamples(), 4096);
    frame->close();
    app.ExitInstance();
}

// The generator's start frequency at 1 MHz (word 335544) while the output runs: twenty visits to
// its field leave the DDS word as it was (nothing more written to the instrument), and a newly typed
// "250 kHz" stores its own word.
TEST_F(SettingsValuesProgram, VisitsToTheGeneratorsFrequencyFieldLeaveTheOutput) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "fg", 1);
    ASSERT_NE(frame, nullptr);
    auto* fg = static_cast<CFG6040App*>(GetDevicePtr(0)->pDeviceApp);
    auto sim = instrument<corvanta::usbsim::FgInstrument>(app, "fg");
    ASSERT_TRUE(fg && sim);
    ASSERT_TRUE(waitUntil([fg] { return fg->NormalPage() != nullptr; }, 15000));
    CFG6040_NormalPage* page = fg->NormalPage();
    fg->ControlBar()->show();
    ASSERT_TRUE(activate(page->window()));
    auto* edit = static_cast<CColorEdit*>(page->GetDlgItem(CFG6040_NormalPage::IDC_START_EDIT));
    QWidget* elsewhere = page->GetDlgItem(CFG6040_NormalPage::IDC_RUN_STOP);
    // A visit: the focus into the field (it has it) and out again (it lost it).
    auto enter = [&] {
        edit->setFocus();
        ASSERT_TRUE(waitUntil([edit] { return edit->hasFocus(); }, 15000));
    };
    auto leave = [&] {
        elsewhere->setFocus();
        ASSERT_TRUE(waitUntil([edit] { return !edit->hasFocus(); }, 15000));
        frametest::settle(5);
    };
    auto type = [&](const QString& text) {
        enter();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        leave();
    };
    type(QStringLiteral("1MHz"));
    ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
    ASSERT_TRUE(waitUntil([&] { return sim->ddsStartWord() == 335544u; }, 15000)) << sim->ddsStartWord();
    page->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    ASSERT_EQ(edit->text(), QStringLiteral("999.99930KHz"));

    // The DDS words the host wrote (registers 98 and 99, latched by register 96).
    auto wordWrites = [&] {
        int n = 0;
        for (const corvanta::usbsim::LogEntry& e : sim->log())
            n += e.op == corvanta::usbsim::UsbOp::WriteRegister && (e.reg == 98 || e.reg == 99) ? 1 : 0;
        return n;
    };
    frametest::settle(300); // the reprogramming of the start done
    const int writesBefore = wordWrites();
    for (int visit = 0; visit < 20; ++visit) {
        enter();
        leave();
    }
    frametest::settle(300);
    EXPECT_EQ(sim->ddsStartWord(), 335544u);
    EXPECT_EQ(wordWrites(), writesBefore) << "the output was reprogrammed";
    {
        std::lock_guard lock(fg->SettingsMutex());
        EXPECT_EQ(fg->Setting().ulStartWord, 335544u);
    }
    saveScreenshot(*edit->parentWidget(), QStringLiteral("fg-page-start-frequency.png"));

    type(QStringLiteral("250 kHz"));
    EXPECT_TRUE(waitUntil([&] { return sim->ddsStartWord() == 83886u; }, 15000)) << sim->ddsStartWord();
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    frame->close();
    app.ExitInstance();
}

} // namespace
