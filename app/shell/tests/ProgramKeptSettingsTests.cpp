// What the user set stays set, in the program over simulated instruments: the logic analyzer's and
// the generator's labels (a renamed bus, a bit taken off its channel, a colour, a height) come back
// from a saved document in a program started afresh, while a document without them opens with the
// labels of new devices; and the settings Device > Property Setup gives an instrument outlive its
// control bar: shown, refreshed by an Apply on another page, and saved.
#include "ProgramTestSupport.h"
#include "PropertySheetTestSupport.h"

#include "shell/DeviceSelectDlg.h"
#include "shell/Property.h"
#include "shell/PropertyListCtrl.h"
#include "shell/WaveProperty.h"

#include "device/Vemora_MApp.h"
#include "dso/DSO5300App.h"
#include "fg/FG6040App.h"
#include "fg/pages/CFG6040_NormalPage.h"
#include "kit/LogicSettingsText.h"
#include "kit/SettingsStringsBundle.h"
#include "kit/pages/ChannelListCtrl.h"
#include "kit/pages/LogicProbePage.h"
#include "kit/pages/PropSheetBar.h"
#include "kit/testing/ChannelListClicks.h"
#include "la/Tiko_LAApp.h"
#include "la/pages/CTikoLA_Normal_Page.h"
#include "la/pages/CTikoLA_Probe_Page.h"
#include "pages/CMSO_NORMAL.h"
#include "pages/DSO5300_Normal.h"
#include "pages/MSOPROBE_Page.h"
#include "store/DeviceCodes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTreeWidget>

#include <memory>
#include <mutex>
#include <optional>

using sheettest::pressOk;
using sheettest::typeInCell;
using sheettest::whenModal;
namespace cmd = corvanta::shell::cmd;

namespace {

// The first device of a type, or null.
SharedMemControlHandle* deviceOfType(int type) {
    for (int d = 0; d < GetTotalDeviceSize(); ++d)
        if (GetDevicePtr(d)->DeviceTypeCode == type)
            return GetDevicePtr(d);
    return nullptr;
}

// The row of a label in a probe page's channel list (-1 when it has none).
int rowOf(const CChannelListCtrl* list, const SignalLabel* label) {
    for (int r = 0; r < list->rowCount(); ++r) {
        ChannelListRowInfo info;
        if (list->GetRowInfo(r, info) && info.Signal == label)
            return r;
    }
    return -1;
}

// Whether every window message posted so far has been handled: a mark queued behind them comes
// round.
bool postedMessagesHandled() {
    auto handled = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        qApp, [handled] { *handled = true; }, Qt::QueuedConnection);
    return waitUntil([handled] { return *handled; }, 15000);
}

// Apply on a probe page, and the messages it posts (the first page's refresh among them) handled.
void pressApply(corvanta::CLogicProbePage* probe) {
    ASSERT_NO_FATAL_FAILURE(corvanta::test::pressButton(probe->GetDlgItem(corvanta::CLogicProbePage::IDC_APPLY)));
    ASSERT_TRUE(postedMessagesHandled());
}

// What a label looks like to the user.
struct LabelLook {
    std::string name;
    int enable, source, bit, isBus, height0, height1;
    corvanta::COLORREF high, low;
    std::string parent;
    bool operator==(const LabelLook&) const = default;
};
std::vector<LabelLook> looksOf(const SharedMemControlHandle* h) {
    std::vector<LabelLook> looks;
    for (const SignalLabel* l : h->SignalLabelArray)
        looks.push_back({l->Name, l->Enable, l->Source, l->BitIndex, l->IsBus, l->RowHeight[0], l->RowHeight[1],
                         l->HighColor, l->LowColor, l->pBus ? l->pBus->Name : std::string()});
    return looks;
}

// The bytes of a file.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A value of a device section's "#TDEVICE" block, read straight from a document's bytes: the tag's
// line after the block's first "#TDEVICE", then `size` bytes, low byte first.
std::optional<std::int64_t> deviceBlockValue(const QByteArray& bytes, const char* tag, int size) {
    const qsizetype block = bytes.indexOf("#TDEVICE\n");
    const QByteArray line = QByteArray(tag) + '\n';
    const qsizetype at = block < 0 ? -1 : bytes.indexOf(line, block);
    if (at < 0 || at + line.size() + size > bytes.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + line.size() + i]);
    return static_cast<std::int64_t>(value);
}

class ProgramKeptSettings : public CapturingProgramTest {
protected:
    static void saveAs(CY_WriterApp& app, const QString& path) {
        app.chooseFileToSave = [path](const QString&) { return path; };
        ASSERT_TRUE(app.GetMainFrame()->OnCommand(cmd::FileSaveAs));
        ASSERT_TRUE(QFile::exists(path));
    }
    static void openThroughMenu(CY_WriterApp& app, const QString& path) {
        app.chooseFileToOpen = [path](const QString&) { return path; };
        ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
        ASSERT_TRUE(postedMessagesHandled());
    }
};

} // namespace

// The analyzer's bus renamed "DataBus" and drawn taller, its A3 taken off its channel on the
// channel page, one of its bits recoloured; the generator's bus renamed and a bit recoloured. Saved,
// and opened in a program started afresh, both come back so. The same document as a program wrote
// it before the labels were kept (without their blocks) opens with the labels of new devices and
// no message.
TEST_F(ProgramKeptSettings, AnalyzerAndGeneratorLabelsComeBackInAFreshProgram) {
    const QString saved = dir.filePath(QStringLiteral("labels.ywv"));
    std::vector<LabelLook> laBefore, fgBefore, laNew, fgNew;
    {
        CY_WriterApp app;
        CMainFrame* frame = startSized(app, "la,fg", 2);
        ASSERT_NE(frame, nullptr);
        SharedMemControlHandle* la = deviceOfType(DEVICE_TYPE_LA);
        SharedMemControlHandle* fg = deviceOfType(DEVICE_TYPE_FG);
        ASSERT_TRUE(la && fg);
        laNew = looksOf(la);
        fgNew = looksOf(fg);

        SignalLabel* bus = labelOf(la, "Logic AnalyzerPOD A");
        SignalLabel* a3 = labelOf(la, "Logic Analyzer_A3");
        SignalLabel* a5 = labelOf(la, "Logic Analyzer_A5");
        ASSERT_TRUE(bus && a3 && a5);
        bus->Name = "DataBus";
        bus->RowHeight[0] = 640;
        a5->HighColor = 0x12AB34;
        ReSetAllSignalLabelPen_Brush(a5);
        // A3 off its channel, on the analyzer's channel page: its cell clicked round to no channel.
        auto* analyzer = static_cast<CTiko_LAApp*>(la->pDeviceApp);
        if (!analyzer->ThisDeviceCtrlBarIsVisible())
            analyzer->ThisDeviceCtrlBarShowBar();
        ASSERT_TRUE(analyzer->ControlBar()->sheet.SetActivePage(1));
        CTikoLA_Probe_Page* probe = analyzer->ProbePage();
        CChannelListCtrl* list = probe->list();
        ASSERT_TRUE(waitUntil([&] { return probe->isVisible() && rowOf(list, a3) >= 0; }, 15000));
        const int row = rowOf(list, a3);
        const int column = probe->ChannelToColumn(3);
        for (int click = 0; click < 8 && list->GetItemText(row, column) != QStringLiteral("0"); ++click)
            corvanta::test::clickListCell(list, row, column);
        ASSERT_EQ(list->GetItemText(row, column), QStringLiteral("0"));
        ASSERT_NO_FATAL_FAILURE(pressApply(probe));
        ASSERT_EQ(a3->Source, -1);
        ASSERT_EQ(a3->Enable, 0);

        SignalLabel* counter = fg->SignalLabelArray[0];
        SignalLabel* bit = fg->SignalLabelArray[5];
        ASSERT_TRUE(counter->IsBus);
        counter->Name = "Counter";
        counter->RowHeight[1] = 480;
        bit->LowColor = 0x0000C0;
        ReSetAllSignalLabelPen_Brush(bit);

        laBefore = looksOf(la);
        fgBefore = looksOf(fg);
        saveAs(app, saved);
        frame->close();
        app.ExitInstance();
    }
    expectNoBoxes();

    // A program started afresh, without instruments.
    forgetProfile();
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    openThroughMenu(app, saved);
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    ASSERT_TRUE(deviceOfType(DEVICE_TYPE_LA) && deviceOfType(DEVICE_TYPE_FG));
    EXPECT_EQ(looksOf(deviceOfType(DEVICE_TYPE_LA)), laBefore);
    EXPECT_EQ(looksOf(deviceOfType(DEVICE_TYPE_FG)), fgBefore);
    const SignalLabel* bus = labelOf(deviceOfType(DEVICE_TYPE_LA), "DataBus");
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(corvanta::CLogicProbePage::GetUnderBusChildAmount(deviceOfType(DEVICE_TYPE_LA)->SignalLabelArray, bus),
              9);
    expectNoBoxes();

    // The document as written before the labels were kept: each "#PROBE" block, up to the capture
    // that follows it, taken out.
    QByteArray old = contentsOf(saved);
    for (qsizetype at = old.indexOf("#PROBE\n"); at >= 0; at = old.indexOf("#PROBE\n", at))
        old.remove(at, old.indexOf("#Wave\n", at) - at);
    ASSERT_EQ(old.count("#PROBE\n"), 0);
    const QString before = dir.filePath(QStringLiteral("before.ywv"));
    {
        QFile file(before);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    openThroughMenu(app, before);
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    EXPECT_EQ(looksOf(deviceOfType(DEVICE_TYPE_LA)), laNew);
    EXPECT_EQ(looksOf(deviceOfType(DEVICE_TYPE_FG)), fgNew);
    EXPECT_EQ(app.GetDocumentPath(), before.toStdString());
    expectNoBoxes();
    app.GetMainFrame()->close();
    app.ExitInstance();
}

namespace {

// The settings Property Setup gives and the page and the document show.
struct AcquisitionValues {
    int memory = -1;
    std::int64_t triggerPosition = -1;
    int triggerCount = -1;
    bool operator==(const AcquisitionValues&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AcquisitionValues& v) {
    return out << "memory " << v.memory << ", trigger at " << v.triggerPosition << ", count " << v.triggerCount;
}

// An instrument's bar, its first page and its probe page (null where the bar has none).
struct Pages {
    CPropSheetBar* bar = nullptr;
    corvanta::DevicePage* normal = nullptr;
    corvanta::CLogicProbePage* probe = nullptr;
};

template <class App> Pages pagesOf(CDeviceModuleApp* device) {
    auto* app = static_cast<App*>(device);
    if constexpr (requires { app->ProbePage(); })
        return {app->ControlBar(), app->NormalPage(), app->ProbePage()};
    else
        return {app->ControlBar(), app->NormalPage(), nullptr};
}

// The three settings, by each model's names for them.
template <class App> AcquisitionValues valuesOf(CDeviceModuleApp* device) {
    auto* app = static_cast<App*>(device);
    std::lock_guard lock(app->SettingsMutex());
    const auto& s = app->Setting();
    if constexpr (requires { s.MemoryNumber; })
        return {s.MemoryNumber, s.TriggerBarPos, s.TriggerCount};
    else if constexpr (requires { s.usMemory_Size_Number; })
        return {s.usMemory_Size_Number, s.llTriggerBarPos, s.usTrigger_Count};
    else
        return {s.usMemorySizeNumber, s.llTriggerBar, s.usTriggerCount};
}

struct Instrument {
    const char* name;
    const char* memoryText;  // the entry chosen in the memory list (each model's list offers its own)
    AcquisitionValues wants; // with the default trigger position, half the memory
    AcquisitionValues (*values)(CDeviceModuleApp*);
    Pages (*pages)(CDeviceModuleApp*);
};

const Instrument kInstruments[] = {
    {"mso", "64K", {5, 32767, 9}, &valuesOf<CVemora_MApp>, &pagesOf<CVemora_MApp>},
    {"dso", "16K", {3, 8191, 9}, &valuesOf<CDSO5300App>, &pagesOf<CDSO5300App>},
    {"la", "32K", {4, 16383, 9}, &valuesOf<CTiko_LAApp>, &pagesOf<CTiko_LAApp>},
    {"fg", "16K", {3, 8191, 9}, &valuesOf<CFG6040App>, &pagesOf<CFG6040App>},
};

// The list cell's in-place list opened, moved down to the entry with the text, Enter.
void pickTextInCell(CPropertyListCtrl* grid, int row, const QString& text) {
    ASSERT_NO_FATAL_FAILURE(sheettest::clickCell(grid, row, 1));
    CImageComboBox* list = grid->GetInPlaceList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([list] { return list->view()->isVisible(); }, 15000));
    const int entry = list->findText(text);
    ASSERT_GE(entry, list->currentIndex()) << text.toStdString() << " below the current entry";
    for (int i = list->currentIndex(); i < entry; ++i)
        QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([grid] { return !grid->GetInPlaceList(); }, 15000));
}

// What the first page shows of the three settings.
AcquisitionValues shownBy(corvanta::DevicePage* page) {
    auto* memory = qobject_cast<QComboBox*>(page->GetDlgItem(CScopeNormalPage::IDC_MEMORY));
    auto* position = qobject_cast<QSlider*>(page->GetDlgItem(CScopeNormalPage::IDC_TRIGGER_POSITION));
    auto* count = qobject_cast<QLineEdit*>(page->GetDlgItem(CScopeNormalPage::IDC_TRIGGER_COUNT));
    if (!memory || !position || !count)
        return {};
    return {CScopeNormalPage::MemoryNumberOfText(memory->currentText()), position->value(), count->text().toInt()};
}

} // namespace

// For each instrument: with its bar hidden, Device > Property Setup sets a deeper memory and a
// trigger count (the trigger position stays at half the memory). Then the bar is shown and, where
// it has one, a change is applied on its probe page (which refreshes the first page). The device,
// the first page and the next saved document hold the values Property Setup gave.
TEST_F(ProgramKeptSettings, PropertySetupValuesOutliveTheBarAndReachTheDocument) {
    for (const Instrument& c : kInstruments) {
        SCOPED_TRACE(c.name);
        CY_WriterApp app;
        CMainFrame* frame = startSized(app, c.name, 1);
        ASSERT_NE(frame, nullptr);
        CDeviceModuleApp* device = GetDevicePtr(0)->pDeviceApp;
        ASSERT_NE(c.pages(device).bar, nullptr);
        if (device->ThisDeviceCtrlBarIsVisible())
            device->ThisDeviceCtrlBarShowBar();
        ASSERT_FALSE(c.pages(device).bar->isVisible());
        const AcquisitionValues before = c.values(device);
        ASSERT_NE(before, c.wants);

        // Device > Property Setup: the memory and the trigger count, OK.
        const corvanta::SettingsStrings strings = corvanta::settingsStringsOf(GetDevicePtr(0)->hinstHardWareLibrary);
        corvanta::shell::setAutoAnswer(false);
        whenModal<CDeviceSelectDlg>([](CDeviceSelectDlg* dialog) {
            QTreeWidget* list = dialog->list();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->topLevelItem(0)).center());
            pressOk(dialog);
        });
        bool edited = false;
        whenModal<CProperty>([&](CProperty* sheet) {
            CPropertyListCtrl* grid = sheet->page()->grid();
            const int memory = grid->FindRow(QString::fromStdString(strings(corvanta::logicsettings::MemoryDepth)));
            const int count = grid->FindRow(QString::fromStdString(strings(corvanta::logicsettings::TriggerCount)));
            ASSERT_GE(memory, 0);
            ASSERT_GE(count, 0);
            ASSERT_NO_FATAL_FAILURE(pickTextInCell(grid, memory, QString::fromLatin1(c.memoryText)));
            EXPECT_EQ(grid->GetItemText(memory, 1), QString::fromLatin1(c.memoryText));
            ASSERT_NO_FATAL_FAILURE(typeInCell(grid, count, QStringLiteral("9")));
            edited = true;
            pressOk(sheet);
        });
        ASSERT_TRUE(frame->OnCommand(cmd::PropertySetup));
        ASSERT_TRUE(edited);
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(boxes.boxes.back().text, "The settings have been applied.");
        boxes.boxes.clear();
        EXPECT_EQ(c.values(device), c.wants) << "Property Setup";

        // The bar shown; a change applied on the probe page.
        device->ThisDeviceCtrlBarShowBar();
        const Pages pages = c.pages(device);
        CPropSheetBar* bar = pages.bar;
        ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && pages.normal->isVisible(); }, 15000));
        EXPECT_EQ(shownBy(pages.normal), c.wants) << "the first page, shown";
        if (corvanta::CLogicProbePage* probe = pages.probe) {
            ASSERT_TRUE(bar->sheet.SetActivePage(1));
            const SignalLabel* first = nullptr;
            for (const SignalLabel* l : GetDevicePtr(0)->SignalLabelArray)
                if (l->IsBusMember && l->Source == 0)
                    first = l;
            ASSERT_NE(first, nullptr);
            ASSERT_TRUE(waitUntil([&] { return probe->isVisible() && rowOf(probe->list(), first) >= 0; }, 15000));
            corvanta::test::clickListCell(probe->list(), rowOf(probe->list(), first),
                                          probe->ChannelToColumn(0)); // its trigger state
            ASSERT_NO_FATAL_FAILURE(pressApply(probe));
            EXPECT_EQ(c.values(device), c.wants) << "after Apply on the probe page";
            ASSERT_TRUE(bar->sheet.SetActivePage(0));
            ASSERT_TRUE(waitUntil([&] { return pages.normal->isVisible(); }, 15000));
            EXPECT_EQ(shownBy(pages.normal), c.wants) << "the first page, after Apply on the probe page";
        }
        EXPECT_EQ(c.values(device), c.wants);

        // The next saved document.
        const QString saved = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".ywv"));
        saveAs(app, saved);
        const QByteArray bytes = contentsOf(saved);
        EXPECT_EQ(deviceBlockValue(bytes, "#MEM", 2), c.wants.memory);
        EXPECT_EQ(deviceBlockValue(bytes, "#TRIB", 8), c.wants.triggerPosition);
        EXPECT_EQ(deviceBlockValue(bytes, "#TRIC", 2), c.wants.triggerCount);
        expectNoBoxes();
        corvanta::shell::setAutoAnswer(true);
        frame->close();
        app.ExitInstance();
    }
}
