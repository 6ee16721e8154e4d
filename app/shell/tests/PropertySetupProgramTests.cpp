// The "Property Setup" sheet in the program over simulated instruments: Device > Property Setup
// changes a device's timebase, the pane's sheet changes a checked signal's colour, and the next
// capture shows both. And the sheets as the user sees them, with the modules' own texts.
#include "ProgramTestSupport.h"
#include "PropertySheetTestSupport.h"

#include "shell/DeviceSelectDlg.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/MenuTemplates.h"
#include "shell/Property.h"
#include "shell/PropertyListCtrl.h"
#include "shell/SettingsTextDevices.h"
#include "shell/ShellUi.h"
#include "shell/WaveProperty.h"

#include "core/Kivaro.h"
#include "device/Vemora_MApp.h"
#include "display/InstrumentTreeCtrl.h"
#include "display/ScrollCode.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"
#include "ui/KivaroBarExports.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <array>
#include <functional>

using paneread::columnHas;
using paneread::py;
namespace cmd = corvanta::shell::cmd;

using sheettest::clickCell;
using sheettest::pickInCell;
using sheettest::pressOk;
using sheettest::whenModal;

namespace {

using PropertySetupProgram = CapturingProgramTest;

TEST_F(PropertySetupProgram, TimebaseAndSignalColourReachTheNextCapture) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso", 1);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    auto* mso = static_cast<CVemora_MApp*>(device->pDeviceApp);
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));
    const double stepBefore = device->pSharedMem->TimeBase;
    int indexBefore = 0;
    {
        std::lock_guard lock(mso->SettingsMutex());
        indexBefore = mso->Setting().TimePerDivIndex;
    }
    corvanta::shell::setAutoAnswer(false); // the dialogs below are answered by hand

    // Device > Property Setup: the instrument, then "10 uSec" per division (entry 17 of the list,
    // which runs from the slowest down), OK.
    constexpr int kTenMicroseconds = 17;
    const int steps = indexBefore - kTenMicroseconds;
    ASSERT_NE(steps, 0);
    QString chosen;
    whenModal<CDeviceSelectDlg>([](CDeviceSelectDlg* dialog) {
        QTreeWidget* list = dialog->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        pressOk(dialog);
    });
    whenModal<CProperty>([&chosen, steps](CProperty* sheet) {
        CPropertyListCtrl* grid = sheet->page()->grid();
        const int row = grid->FindRow(QStringLiteral("Time per division"));
        ASSERT_GE(row, 0);
        // The list runs from the slowest down: a faster timebase is further up.
        pickInCell(grid, row, steps > 0 ? Qt::Key_Up : Qt::Key_Down, std::abs(steps));
        chosen = grid->GetItemText(row, 1);
        EXPECT_TRUE(grid->GetChanged(row, 1));
        pressOk(sheet);
    });
    ASSERT_TRUE(frame->OnCommand(cmd::PropertySetup));
    ASSERT_FALSE(chosen.isEmpty());
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "The settings have been applied.");
    {
        std::lock_guard lock(mso->SettingsMutex());
        EXPECT_EQ(mso->Setting().TimePerDivIndex, kTenMicroseconds) << chosen.toStdString();
    }
    EXPECT_EQ(chosen, "10 uSec");

    // The first pod's first input checked in the tree, and the pane's Property Setup: its
    // "Logic 1 line" colour becomes cyan.
    CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
    SignalLabel* input = labelOf(device, "Logic Analyzer_A0");
    SignalLabel* pod = labelOf(device, "Logic AnalyzerPOD A");
    ASSERT_TRUE(input && pod);
    tree->FindSignalItem(0, pod)->expanded = true;
    tree->SetItemChecked(tree->FindSignalItem(0, input), true);
    tree->repaint();
    constexpr corvanta::COLORREF kCyan = 0xFFFF00;
    whenModal<CProperty>([kCyan](CProperty* sheet) {
        CPropertyListCtrl* grid = sheet->page()->grid();
        const int row = grid->FindRow(QStringLiteral("Logic 1 line"));
        ASSERT_GE(row, 0);
        EXPECT_EQ(grid->GetCellType(row, 2), 4);
        whenModal<QColorDialog>([kCyan](QColorDialog* dialog) {
            dialog->setCurrentColor(corvanta::toQColor(kCyan));
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        clickCell(grid, row, 2);
        EXPECT_EQ(grid->GetCellColor(row, 2, true), kCyan);
        pressOk(sheet);
    });
    ASSERT_NE(pane, nullptr);
    pane->OnCommand(corvanta::ID_PROPERTY_SHEET);
    EXPECT_EQ(input->HighColor, kCyan);

    // The next capture: taken at the new timebase, the input's high level drawn in cyan.
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));
    // 10 us per division samples at 25 MHz.
    EXPECT_EQ(device->pSharedMem->TimeBase, 40.0) << stepBefore;
    ASSERT_TRUE(input->OnScreen[0]);
    const int yHigh = py(input->RowHigh[0]);
    int cyan = 0;
    for (int x = 0; x < img.width(); ++x)
        cyan += columnHas(img, x, yHigh - 1, yHigh + 1, kCyan) ? 1 : 0;
    EXPECT_GT(cyan, 10);
    frame->close();
    app.ExitInstance();
}

// Two mixed-signal instruments, one input of each checked in the pane's tree: the line width they
// disagree on shows "Different", and the width chosen then is the width of both.
TEST_F(PropertySetupProgram, CheckedSignalsOfTwoInstrumentsTakeOneValue) {
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "mso,mso"));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 2; }, 15000));
    CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
    std::array<SignalLabel*, 2> inputs{};
    for (int d = 0; d < 2; ++d) {
        inputs[d] = labelOf(GetDevicePtr(d), "Logic Analyzer_A0");
        ASSERT_NE(inputs[d], nullptr);
        ASSERT_NE(tree->FindSignalItem(d, inputs[d]), nullptr);
        tree->SetItemChecked(tree->FindSignalItem(d, inputs[d]), true);
    }
    inputs[1]->HighPenWidth = inputs[0]->HighPenWidth + 5;
    corvanta::shell::setAutoAnswer(false);

    QString chosen;
    whenModal<CProperty>([&chosen](CProperty* sheet) {
        CPropertyListCtrl* grid = sheet->page()->grid();
        const int row = grid->FindRow(QStringLiteral("Logic 1 line"));
        ASSERT_GE(row, 0);
        EXPECT_TRUE(grid->GetDifferent(row, 1));
        EXPECT_FALSE(grid->GetDifferent(row, 2)); // the same colour
        EXPECT_FALSE(grid->GetDifferent(grid->FindRow(QStringLiteral("Text color")), 2));
        pickInCell(grid, row, Qt::Key_End); // the widest line
        chosen = grid->GetItemText(row, 1);
        EXPECT_FALSE(grid->GetDifferent(row, 1));
        pressOk(sheet);
    });
    // The pane's Property Setup shows the signals checked in every tree.
    frame->pane(0, 0)->OnCommand(corvanta::ID_PROPERTY_SHEET);
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_EQ(QString::number(inputs[0]->HighPenWidth), chosen);
    EXPECT_EQ(inputs[1]->HighPenWidth, inputs[0]->HighPenWidth);
    frame->close();
    app.ExitInstance();
}

// The sheets as the user sees them, over the modules' own texts.
TEST_F(PropertySetupProgram, EachInstrumentsSheetShowsItsItems) {
    struct Case {
        const char* profileLanguage;
        const char* instrument;
        const char* screenshot;
    };
    const Case cases[] = {
        {"English_USA", "mso", "property-setup-mso"},
        {"English_USA", "dso", "property-setup-dso"},
        {"Chinese_CHT", "mso", "property-setup-mso-cht"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot);
        profile->writeString("System", "Language", c.profileLanguage);
        CY_WriterApp app;
        ASSERT_TRUE(start(app, c.instrument));
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }, 15000));
        {
            CProperty sheet(QString::fromLatin1(CProperty::Title), frame, 0, 1, 0, frame,
                            corvanta::shell::deviceManagerSettingsTexts());
            CPropertyListCtrl* grid = sheet.page()->grid();
            EXPECT_GT(grid->rowCount(), 40);
            // Every value is readable: no column is narrower than its widest text.
            const QFontMetrics metrics(grid->font());
            for (int row = 0; row < grid->rowCount(); ++row)
                for (int column = 0; column < 2; ++column)
                    EXPECT_LE(metrics.horizontalAdvance(grid->GetItemText(row, column)), grid->columnWidth(column))
                        << grid->GetItemText(row, column).toStdString();
            sheet.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
            saveScreenshot(sheet, QString::fromLatin1(c.screenshot) + QStringLiteral(".png"));
            grid->scrollToBottom(); // and the last items
            saveScreenshot(sheet, QString::fromLatin1(c.screenshot) + QStringLiteral("-end.png"));
            sheet.close();
        }
        frame->close();
        app.ExitInstance();
    }
}

} // namespace
