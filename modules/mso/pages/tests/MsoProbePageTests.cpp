// The probe page on a simulated instrument: what the list shows of the device, what the user's
// clicks and typed patterns change, and what Apply writes into the device's signals and settings.
#include "MsoControlBarFixture.h"

#include "kit/SignalLabel.h"
#include "kit/pages/ChannelListCtrl.h"
#include "kit/pages/ChannelListEdit.h"
#include "kit/testing/ChannelListClicks.h"
#include "messages/Messages.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using corvanta::test::settle;

namespace {

// Each test starts from one connected simulated device whose control bar has the probe page
// active, so the list is already filled from the device; the helpers find rows by name, kind or
// source, and drive the list and buttons as a user's clicks and keys would.
class ProbePageTest : public MsoControlBarTest {
public:
    void SetUp() override {
        // The base SetUp runs first; a failing ASSERT here ends SetUp early, and gtest then skips
        // the test body.
        MsoControlBarTest::SetUp();
        dev = &makeDevice(1);
        connect(*dev);
        bar = openBar(*dev, 0, 0);
        ASSERT_NE(bar, nullptr);
        probe = dev->app->ProbePage();
        list = probe->list();
        // Page index 1 is the probe page; LeavingWithChangesAsksFirst moves to page 0 and back to
        // 1.
        ASSERT_TRUE(bar->sheet.SetActivePage(1));
        settle();
    }

    // A bit's label name is ProbeDefault()'s sLAName, an underscore and the bit, so la("A0") gives
    // that name followed by "_A0".
    std::string la(const char* bit) const { return dev->app->ProbeDefault().sLAName + "_" + bit; }
    // Linear search of the device block's labels by exact name; nullptr when no label has it, so a
    // test that dereferences the result assumes the label exists.
    SignalLabel* label(const std::string& name) const {
        for (SignalLabel* l : dev->block->SignalLabelArray)
            if (l->Name == name)
                return l;
        return nullptr;
    }
    // Matches the Name column's text exactly and returns the first such row, or -1; a bit the fill
    // leaves out therefore gives -1, as bitRow("B4") does below.
    int rowOf(const QString& name) const {
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->GetItemText(r, 0) == name)
                return r;
        return -1;
    }
    int bitRow(const char* bit) const { return rowOf(QString::fromStdString(la(bit))); }
    // pod counts down on each bus row whose Source is 0, so busRow(0) is the first such row and
    // busRow(1) the second: for busRow(1) the first match turns pod from 1 to 0 and the second
    // match returns.
    int busRow(int pod) const {
        for (int r = 0; r < list->rowCount(); ++r) {
            ChannelListRowInfo info;
            list->GetRowInfo(r, info);
            if (info.Kind == CChannelListCtrl::RowBus && info.Source == 0 && pod-- == 0)
                return r;
        }
        return -1;
    }
    // Scans in display order and returns the first row whose Source equals source, or -1 when none
    // does.
    int sourceRow(int source) const {
        for (int r = 0; r < list->rowCount(); ++r) {
            ChannelListRowInfo info;
            list->GetRowInfo(r, info);
            if (info.Source == source)
                return r;
        }
        return -1;
    }
    QString cell(int row, int column) const { return list->GetItemText(row, column); }
    // The channel columns run opposite to the channel numbers (column 20 holds channel 0, column 3
    // holds channel 17), so the column always comes from ChannelToColumn.
    QString channelCell(int row, int channel) const { return cell(row, list->ChannelToColumn(channel)); }

    void clickCell(int row, int column, Qt::MouseButton button = Qt::LeftButton) {
        corvanta::test::clickListCell(list, row, column, button);
    }
    // Each click moves the cell one state on; the cases below show 1, 2, 3 and 4 clicks from don't
    // care ending at codes 1 (high), 2 (low), 3 (rising) and 4 (falling).
    void clickChannel(int row, int channel, int times = 1) {
        for (int i = 0; i < times; ++i)
            clickCell(row, list->ChannelToColumn(channel));
    }
    void press(int id) { corvanta::test::pressButton(probe->GetDlgItem(id)); }
    // Clicking the trigger column opens the row's pattern editor; Ctrl+A selects the old text so
    // the typed text replaces it, and Return commits.
    void typePattern(int row, const QString& text) {
        clickCell(row, CChannelListCtrl::TriggerColumn);
        CChannelListEdit* edit = list->CurrentEdit();
        // A fatal assertion inside this helper returns from the helper only, so the calling test
        // goes on after a missing editor.
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        // Three passes of the event loop let events posted by the commit run before the caller
        // reads the list or the message boxes.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    std::vector<int> codes() const {
        // The copy is taken while the settings mutex is held; the tests expect 18 entries, one per
        // channel.
        std::lock_guard lock(dev->app->SettingsMutex());
        return {dev->app->Setting().pTriggerConditions.begin(), dev->app->Setting().pTriggerConditions.end()};
    }

    Device* dev = nullptr;
    CPropSheetBar* bar = nullptr;
    MSOPROBE_Page* probe = nullptr;
    CChannelListCtrl* list = nullptr;
};

TEST_F(ProbePageTest, ListsBusesWithTheirBitsTheAnalogChannelAndTheTriggerInputs) {
    // 21 columns: Name, the row's kind, the trigger pattern, and one per channel for 18 channels.
    ASSERT_EQ(list->columnCount(), 21);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    EXPECT_EQ(list->horizontalHeaderItem(3)->text(), QStringLiteral("8"));  // pod B's channel 17
    EXPECT_EQ(list->horizontalHeaderItem(20)->text(), QStringLiteral("0")); // pod A's channel 0
    // Pod A, its nine bits, pod B, its nine bits, the analog channel, the trigger and clock inputs.
    ASSERT_EQ(list->rowCount(), 1 + 9 + 1 + 9 + 3);
    // Pod A's bus row comes first and its bits follow from row 1, with A0 at the top.
    const int podA = busRow(0);
    EXPECT_EQ(podA, 0);
    EXPECT_EQ(cell(podA, 1), QStringLiteral("Bus"));
    EXPECT_EQ(cell(1, 0), QString::fromStdString(la("A0")));
    EXPECT_EQ(cell(1, 1), QStringLiteral("Bus Bit 8")) << "the top bit is the most significant";
    EXPECT_EQ(cell(9, 1), QStringLiteral("Bus Bit 0"));
    // A channel cell shows its trigger code plus one, so "1" is code 0, don't care; the codes test
    // shows codes 1 and 2 as "2" and "3".
    EXPECT_EQ(channelCell(1, 0), QStringLiteral("1"));
    // The bus pattern has one character per bit, the top row's bit first; 'x' is don't care.
    EXPECT_EQ(cell(podA, 2), QStringLiteral("xxxxxxxxx"));
    EXPECT_EQ(channelCell(bitRow("B0"), 9), QStringLiteral("1")) << "pod B's bit 0 is channel 9";
    // The analog row is found by its source; its kind column reads "DSO".
    const int analog = sourceRow(CChannelListCtrl::SourceAnalog);
    EXPECT_EQ(cell(analog, 1), QStringLiteral("DSO"));
    EXPECT_EQ(cell(analog, 2), QStringLiteral("1")) << "any level";
    EXPECT_EQ(cell(sourceRow(2), 0), QStringLiteral("EXT Trigger In"));
    EXPECT_EQ(cell(sourceRow(2), 2), QStringLiteral("4")) << "rising edge, code 3";
    EXPECT_EQ(cell(sourceRow(3), 1), QStringLiteral("Ext Clock In"));
    EXPECT_EQ(cell(sourceRow(3), 2), QStringLiteral("4")) << "code 4: the instrument clocks on the rising edge";
    // A freshly filled page has nothing to apply or reload.
    EXPECT_FALSE(probe->GetDlgItem(MSOPROBE_Page::IDC_APPLY)->isEnabled());
    EXPECT_FALSE(probe->GetDlgItem(MSOPROBE_Page::IDC_RELOAD)->isEnabled());
}

TEST_F(ProbePageTest, TriggerCodesShowAsTheInstrumentTreatsThem) {
    {
        // The block scope holds the settings mutex only while the codes are written and releases
        // it before ReloadProbeList.
        std::lock_guard lock(dev->app->SettingsMutex());
        dev->app->Setting().pTriggerConditions[0] = 1; // high
        dev->app->Setting().pTriggerConditions[1] = 2; // low
        dev->app->Setting().DSOTriggerCondition = 3;
        dev->app->Setting().ExtTriggerCondition = 0xFF;
        dev->app->Setting().ExtClockEdge = 3;
    }
    probe->ReloadProbeList();
    // Channel 0, the top row, leads the pattern: its code 1 gives '1', channel 1's code 2 gives
    // '0', and the seven untouched bits stay 'x'.
    EXPECT_EQ(cell(0, 2), QStringLiteral("10xxxxxxx")) << "high is '1', low '0'";
    EXPECT_EQ(channelCell(1, 0), QStringLiteral("2"));
    EXPECT_EQ(channelCell(2, 1), QStringLiteral("3"));
    EXPECT_EQ(cell(sourceRow(1), 2), QStringLiteral("4"));
    EXPECT_EQ(cell(sourceRow(2), 2), QStringLiteral("0")) << "off";
    // The clock edge does not follow the plus-one display: code 3 shows "5", while the default
    // code 4 shows "4" in the first test.
    EXPECT_EQ(cell(sourceRow(3), 2), QStringLiteral("5")) << "code 3: the falling clock edge";
}

TEST_F(ProbePageTest, ADisabledBitHasNoChannelAndAGapEndsTheBus) {
    // The labels are edited while hFreeMutex is held, the lock the fills in the tests below wait
    // for; the one-second timeout turns a stuck lock into a failed assertion.
    ASSERT_TRUE(dev->block->hFreeMutex->lock(1000));
    label(la("A1"))->Enable = 0;
    label(la("B3"))->BitIndex = 30; // pod B: bits 0, 1, 2 and then none at 3
    dev->block->hFreeMutex->unlock();
    probe->ReloadProbeList();
    // A disabled bit keeps its row but has no channel: Channel -1, "Bus Bit --" in its kind column
    // and "0" in its channel cell.
    const int a1 = bitRow("A1");
    ChannelListRowInfo info;
    list->GetRowInfo(a1, info);
    EXPECT_EQ(info.Channel, -1);
    EXPECT_EQ(cell(a1, 1), QStringLiteral("Bus Bit --"));
    EXPECT_EQ(channelCell(a1, 1), QStringLiteral("0"));
    // With A1 out the pod has eight bits, so A0 at the top becomes bit 7 and the pattern shrinks
    // to eight characters.
    EXPECT_EQ(cell(bitRow("A0"), 1), QStringLiteral("Bus Bit 7"));
    EXPECT_EQ(cell(busRow(0), 2).size(), 8);
    // The gap at bit 3 ends pod B's bus: B2 is still listed, B4 is not.
    EXPECT_EQ(bitRow("B4"), -1);
    EXPECT_GE(bitRow("B2"), 0);

    // Applying the page as it stands switches the bit off for good: channel -1, its old channel's
    // code 0.
    dev->app->Setting().pTriggerConditions[1] = 4;
    // Marking the list modified enables Apply without a click, and the event pass lets that take
    // effect before the press; the 4 written into channel 1's code just above is what Apply must
    // clear.
    list->SetModified();
    QCoreApplication::processEvents();
    press(MSOPROBE_Page::IDC_APPLY);
    // Apply stores the disabled bit's Source as -1 and sets channel 1's code, A1's channel before,
    // back to 0.
    EXPECT_EQ(label(la("A1"))->Source, -1);
    EXPECT_EQ(label(la("A1"))->Enable, 0);
    EXPECT_EQ(codes()[1], 0);
}

TEST_F(ProbePageTest, DoubleModeLeavesTheAnalogChannelOut) {
    // SampleMode 3 drops the analog row, leaving 22 rows instead of 23, and is set back to 0 after
    // the checks.
    dev->app->Setting().SampleMode = 3;
    probe->ReloadProbeList();
    EXPECT_EQ(sourceRow(CChannelListCtrl::SourceAnalog), -1);
    EXPECT_EQ(list->rowCount(), 1 + 9 + 1 + 9 + 2);
    dev->app->Setting().SampleMode = 0;
}

TEST_F(ProbePageTest, AFillWaitsWhileAnotherThreadHoldsTheSignalList) {
    // held tells the main thread the holder owns the lock; givenBack is set just before the
    // unlock, so reading it true after the fill returned shows the fill finished only after the
    // hold ended.
    std::atomic<bool> held{false}, givenBack{false};
    std::thread holder([&] {
        dev->block->hFreeMutex->lock();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the fill is most likely waiting by now
        givenBack = true;
        dev->block->hFreeMutex->unlock();
    });
    // Spinning until held makes the fill start while the lock is taken, not before the thread gets
    // it.
    while (!held)
        std::this_thread::yield();
    probe->ReloadProbeList(); // its wait for the list is far longer than the hold
    // The fill read the list only once the other thread had given it back.
    EXPECT_TRUE(givenBack.load());
    // The holder is joined before the row count is checked, whatever the expectation above gave.
    holder.join();
    EXPECT_EQ(list->rowCount(), 23);
    EXPECT_FALSE(list->IsUpdating());
}

// A fill that cannot have the signal list in time adds no rows and leaves the list frozen; the
// next fill that gets it shows and paints the list again (also after several that gave up).
TEST_F(ProbePageTest, AFillAfterOnesThatTimedOutPaintsTheListAgain) {
    // The viewport's size filled with its background colour: what the viewport looks like with
    // nothing drawn on it.
    const QImage blank = [&] {
        QImage i(list->viewport()->size(), QImage::Format_RGB32);
        i.fill(list->viewport()->palette().color(list->viewport()->backgroundRole()));
        return i;
    }();
    // Lets pending events run, grabs the viewport and compares it with the blank image; any
    // difference counts as painted.
    auto painted = [&] {
        settle();
        return list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32) != blank;
    };
    ASSERT_EQ(list->rowCount(), 23);
    ASSERT_TRUE(painted());

    // A 50 ms wait lets the fills below give up while the holder keeps the lock until release is
    // set.
    probe->SetFreeMutexWaitMs(50);
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        dev->block->hFreeMutex->lock();
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        dev->block->hFreeMutex->unlock();
    });
    while (!held)
        std::this_thread::yield();
    // Each timed-out fill leaves the list updating and empty; two in a row check that giving up
    // twice does not keep it frozen afterwards.
    for (int i = 0; i < 2; ++i) {
        probe->ReloadProbeList();
        EXPECT_TRUE(list->IsUpdating());
    }
    EXPECT_EQ(list->rowCount(), 0);
    release = true;
    holder.join();

    // This fill gets the lock, so the list stops updating, has its 23 rows and paints again.
    probe->ReloadProbeList();
    EXPECT_FALSE(list->IsUpdating());
    EXPECT_EQ(list->rowCount(), 23);
    EXPECT_TRUE(painted());
    // The page's default wait is set back for the rest of the run.
    probe->SetFreeMutexWaitMs(MSOPROBE_Page::FreeMutexWaitMs);
}

// What a sequence of the user's clicks and patterns leaves in the device after Apply.
TEST_F(ProbePageTest, ClicksAndPatternsReachTheDeviceOnlyOnApply) {
    // Each case names itself for SCOPED_TRACE, drives the page through use, and lists the channel
    // and code pairs checked after Apply; channels not listed are not checked.
    struct Case {
        const char* name;
        std::function<void(ProbePageTest&)> use;
        std::vector<std::pair<int, int>> codes; // channel, trigger code after Apply
    };
    const Case cases[] = {
        {"high, low and rising on pod A's first channels",
         [](ProbePageTest& t) {
             // Rows 1, 2 and 3 are A0, A1 and A2 on channels 0, 1 and 2; one, two and three clicks
             // give codes 1, 2 and 3, and channel 3 stays 0.
             t.clickChannel(1, 0, 1);
             t.clickChannel(2, 1, 2);
             t.clickChannel(3, 2, 3);
         },
         {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
        {"a hexadecimal pattern on pod A",
         [](ProbePageTest& t) {
             t.press(MSOPROBE_Page::IDC_VALUE_TYPE); // binary to hexadecimal
             // Hex "1f0" is 111110000 in nine bits; the first character is channel 0, so channels
             // 0 to 4 become high (code 1) and 5 to 8 low (code 2).
             t.typePattern(t.busRow(0), QStringLiteral("1f0"));
         },
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 2}}},
        {"a binary pattern on pod B with don't-care bits",
         [](ProbePageTest& t) { t.typePattern(t.busRow(1), QStringLiteral("10x1xxxx0")); },
         {{9, 1}, {10, 2}, {11, 0}, {12, 1}, {13, 0}, {16, 0}, {17, 2}}},
        {"a falling edge takes the place of another edge",
         [](ProbePageTest& t) {
             // Row 12 is pod B's B1 on channel 10; the test expects only one edge among all
             // channels, so the later falling edge clears the earlier rising one.
             t.clickChannel(1, 0, 3);   // rising on channel 0
             t.clickChannel(12, 10, 4); // falling on channel 10: channel 0 back to don't care
         },
         {{0, 0}, {10, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Each case starts from all codes 0 and a fresh fill, so nothing from the case before
            // carries into it.
            std::lock_guard lock(dev->app->SettingsMutex());
            std::fill(dev->app->Setting().pTriggerConditions.begin(), dev->app->Setting().pTriggerConditions.end(), 0);
        }
        probe->ReloadProbeList();
        // SetValueType(0) puts the list back to binary before each case, since the second case
        // leaves it hexadecimal and the third types a binary pattern.
        list->SetValueType(0);
        c.use(*this);
        EXPECT_TRUE(probe->GetDlgItem(MSOPROBE_Page::IDC_APPLY)->isEnabled());
        // Until Apply the device's 18 codes stay 0 although the page shows the edits.
        EXPECT_EQ(codes(), std::vector<int>(18, 0)) << "nothing before Apply";
        // The event is reset before Apply so wait(0) below can only see a signal from this Apply.
        dev->app->ReConfigEvent()->reset();
        press(MSOPROBE_Page::IDC_APPLY);
        const std::vector<int> after = codes();
        for (const auto& [channel, code] : c.codes)
            EXPECT_EQ(after[std::size_t(channel)], code) << "channel " << channel;
        EXPECT_TRUE(dev->app->ReConfigEvent()->wait(0));
        EXPECT_FALSE(probe->GetDlgItem(MSOPROBE_Page::IDC_APPLY)->isEnabled());
        // None of these cases may raise a message box.
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(ProbePageTest, AnInvalidPatternIsRefusedAndTheOldOneKept) {
    press(MSOPROBE_Page::IDC_VALUE_TYPE); // hexadecimal
    // 'z' is not a hexadecimal digit, so the commit is refused with one box and the editor stays
    // open.
    typePattern(busRow(0), QStringLiteral("zz"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("Invalid value!"));
    ASSERT_NE(list->CurrentEdit(), nullptr);
    // Escape drops the edit: the pattern stays all don't care and the editor closes.
    QTest::keyClick(list->CurrentEdit(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(busRow(0), 2), QStringLiteral("xxxxxxxxx"));
    EXPECT_EQ(list->CurrentEdit(), nullptr);
}

TEST_F(ProbePageTest, MovingABitToAChannelItsBusUsesAsksAndRewiresTheLabels) {
    // B0's row is clicked in channel 15's column, a channel another bit of its own bus already
    // uses.
    const int b0 = bitRow("B0");
    // The fixture's queued answer true accepts the question the click raises.
    answers = {true};
    clickChannel(b0, 15); // pod B's bit 6 is on channel 15
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], text(1219));
    press(MSOPROBE_Page::IDC_APPLY);
    // After Apply B0 takes channel 15, and B6, which had it, is left with no channel and disabled.
    EXPECT_EQ(label(la("B0"))->Source, 15);
    EXPECT_EQ(label(la("B6"))->Source, -1);
    EXPECT_EQ(label(la("B6"))->Enable, 0);
    // The next fill shows the device as it now is.
    probe->ReloadProbeList();
    EXPECT_EQ(channelCell(bitRow("B0"), 15), QStringLiteral("1"));
    ChannelListRowInfo info;
    list->GetRowInfo(bitRow("B6"), info);
    EXPECT_EQ(info.Channel, -1);
}

TEST_F(ProbePageTest, TheAnalogChannelSwitchedOffByItsTriggerCell) {
    // Four clicks step the analog trigger cell through the order in the comment below and end at
    // off, shown "0".
    const int analog = sourceRow(CChannelListCtrl::SourceAnalog);
    // Don't care, rising, falling, either, off.
    for (int i = 0; i < 4; ++i)
        clickCell(analog, CChannelListCtrl::TriggerColumn);
    EXPECT_EQ(cell(analog, 2), QStringLiteral("0"));
    press(MSOPROBE_Page::IDC_APPLY);
    // Off is stored as 0xFF, and Apply disables the analog row's bus label and every label that is
    // a member of that bus.
    EXPECT_EQ(dev->app->Setting().DSOTriggerCondition, 0xFF);
    // bus is the label pointer itself, so the check after the later Apply reads the same label
    // without looking the row up again.
    SignalLabel* bus = list->GetRowSignal(analog);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->Enable, 0);
    for (SignalLabel* l : dev->block->SignalLabelArray) {
        if (l->IsBusMember && l->pBus == bus) {
            EXPECT_EQ(l->Enable, 0) << l->Name;
        }
    }
    probe->ReloadProbeList();
    EXPECT_EQ(cell(sourceRow(CChannelListCtrl::SourceAnalog), 2), QStringLiteral("0"));
    // And on again with a rising edge.
    clickCell(sourceRow(CChannelListCtrl::SourceAnalog), CChannelListCtrl::TriggerColumn, Qt::LeftButton);
    clickCell(sourceRow(CChannelListCtrl::SourceAnalog), CChannelListCtrl::TriggerColumn, Qt::LeftButton);
    press(MSOPROBE_Page::IDC_APPLY);
    EXPECT_EQ(dev->app->Setting().DSOTriggerCondition, 3);
    EXPECT_EQ(bus->Enable, 1);
}

TEST_F(ProbePageTest, TheTriggerSourceAloneIsAChangeToApply) {
    // Each press steps the button's text DSO, EXT, LA and switches which trigger the list marks
    // active.
    auto* source = static_cast<QPushButton*>(probe->GetDlgItem(MSOPROBE_Page::IDC_TRIGGER_SOURCE));
    EXPECT_EQ(source->text(), QStringLiteral("DSO trigger"));
    press(MSOPROBE_Page::IDC_TRIGGER_SOURCE);
    EXPECT_EQ(source->text(), QStringLiteral("EXT trigger"));
    EXPECT_TRUE(list->IsExternalTriggerActive());
    press(MSOPROBE_Page::IDC_TRIGGER_SOURCE);
    EXPECT_EQ(source->text(), QStringLiteral("LA trigger"));
    EXPECT_TRUE(list->IsLogicTriggerActive());
    // The setting keeps the value 1 it had with "DSO trigger" until Apply stores 0 for the LA
    // trigger.
    EXPECT_EQ(dev->app->Setting().TriggerSource, 1) << "not before Apply";
    // The message sink and the event are cleared so the checks below count only what Apply sent.
    sink.clear();
    dev->app->ReConfigEvent()->reset();
    press(MSOPROBE_Page::IDC_APPLY);
    EXPECT_EQ(dev->app->Setting().TriggerSource, 0);
    EXPECT_TRUE(dev->app->ReConfigEvent()->wait(0));
    // Apply sends one tree refresh with wParam 0 and one page refresh addressed to the normal
    // page.
    ASSERT_EQ(sink.count(corvanta::WMU_SIGNAL_TREES_REFRESH), 1u);
    EXPECT_EQ(sink.messages(corvanta::WMU_SIGNAL_TREES_REFRESH)[0].wParam, 0u) << "the trees repainted only";
    const auto refresh = sink.messages(corvanta::WMU_PAGE_REFRESH);
    ASSERT_EQ(refresh.size(), 1u);
    EXPECT_EQ(refresh[0].target, dev->app->NormalPage()->target());
}

TEST_F(ProbePageTest, LeavingWithChangesAsksFirst) {
    // One click leaves the page holding a change not yet applied.
    clickChannel(1, 0);
    answers = {false};
    // With the answer false the switch is refused and the probe page stays active.
    EXPECT_FALSE(bar->sheet.SetActivePage(0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], text(1210));
    EXPECT_EQ(bar->sheet.GetActivePage(), probe);
    // With the answer true the page is left and its edits dropped.
    answers = {true};
    EXPECT_TRUE(bar->sheet.SetActivePage(0));
    // Dropped: the next visit shows the device unchanged.
    ASSERT_TRUE(bar->sheet.SetActivePage(1));
    // On the next visit channel 0 is don't care again, and the device code was never written.
    EXPECT_EQ(channelCell(1, 0), QStringLiteral("1"));
    EXPECT_EQ(codes()[0], 0);
}

TEST_F(ProbePageTest, ResetAndReloadButtons) {
    // Two clicks give code 2 (low), which Apply writes to the device.
    clickChannel(1, 0, 2);
    press(MSOPROBE_Page::IDC_APPLY);
    EXPECT_EQ(codes()[0], 2);
    press(MSOPROBE_Page::IDC_TRIGGER_SOURCE); // analog to external
    press(MSOPROBE_Page::IDC_TRIGGER_SOURCE); // logic: its states can be reset
    // Reset puts the list's logic states back to don't care without touching the device.
    press(MSOPROBE_Page::IDC_RESET_TRIGGERS);
    EXPECT_EQ(channelCell(1, 0), QStringLiteral("1"));
    // Reload fills from the device again: code 2 shows as "3" and nothing is left to apply.
    press(MSOPROBE_Page::IDC_RELOAD);
    EXPECT_EQ(channelCell(1, 0), QStringLiteral("3")) << "reloaded from the device";
    EXPECT_FALSE(probe->GetDlgItem(MSOPROBE_Page::IDC_APPLY)->isEnabled());
}

TEST_F(ProbePageTest, EditedScreenshot) {
    // The edits of the first case plus pod B folded, hexadecimal mode, the LA trigger and the
    // first bit's row selected put each kind of state in the screenshot.
    clickChannel(1, 0, 1);
    clickChannel(2, 1, 2);
    clickChannel(3, 2, 3);
    clickCell(busRow(1), 0); // pod B folded
    press(MSOPROBE_Page::IDC_VALUE_TYPE);
    press(MSOPROBE_Page::IDC_TRIGGER_SOURCE);
    press(MSOPROBE_Page::IDC_TRIGGER_SOURCE);
    clickCell(1, 1); // the first bit's row selected
    probe->resize(900, 600);
    settle(80);
    // No cell's text may start with "Error Loading String".
    for (int c = 0; c < list->columnCount(); ++c)
        for (int r = 0; r < list->rowCount(); ++r)
            EXPECT_FALSE(cell(r, c).startsWith(QStringLiteral("Error Loading String")));
    // At 900 by 600 each button's text must fit within its width less 8 pixels, and its right edge
    // within the page.
    for (int id : {MSOPROBE_Page::IDC_APPLY, MSOPROBE_Page::IDC_RELOAD, MSOPROBE_Page::IDC_VALUE_TYPE,
                   MSOPROBE_Page::IDC_TRIGGER_SOURCE, MSOPROBE_Page::IDC_RESET_TRIGGERS}) {
        auto* b = static_cast<QPushButton*>(probe->GetDlgItem(id));
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width() - 8) << b->text().toStdString();
        EXPECT_LE(b->geometry().right(), probe->width()) << b->text().toStdString();
    }
    ASSERT_TRUE(corvanta::test::saveScreen(probe->grab().toImage(), "mso-probe-page-edited.png"));
}

} // namespace
