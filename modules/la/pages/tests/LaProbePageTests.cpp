// The analyzer's channel and trigger page on a simulated analyzer: what the list shows of the
// analyzer's nine channels and its trigger inputs, and what Apply writes into its signals and
// settings. The list's own behaviour (patterns, moving bits, the leave question) is the kit's and is
// tested with the mixed-signal page.
#include "LaControlBarFixture.h"

#include "kit/SignalLabel.h"
#include "kit/pages/ChannelListCtrl.h"
#include "kit/pages/ChannelListEdit.h"
#include "kit/testing/ChannelListClicks.h"
#include "messages/Messages.h"

#include <QHeaderView>
#include <QPushButton>

#include <functional>

using corvanta::CLogicProbePage;
using corvanta::test::settle;

namespace {

// Fixture that opens the control bar of a connected simulated analyzer on its probe page. The
// helpers find rows by name or by source and click or type into the list the way a user would.
class LaProbePageTest : public LaControlBarTest {
public:
    // Order matters: the device must exist before the bar opens, and the probe page and its list
    // exist only once the bar is open. Each ASSERT ends the test here, before any helper touches a
    // null pointer.
    void SetUp() override {
        LaControlBarTest::SetUp();
        dev = &makeConnectedDevice();
        bar = openBar(*dev);
        ASSERT_NE(bar, nullptr);
        probe = dev->app->ProbePage();
        ASSERT_NE(probe, nullptr);
        list = probe->list();
        ASSERT_TRUE(bar->sheet.SetActivePage(1));
        settle();
    }

    // Channel 3 gets the name DefaultSet().sLAName followed by "_A3". Both label() and rowOf()
    // match on this exact text.
    std::string channelName(int channel) const {
        return dev->app->DefaultSet().sLAName + "_A" + std::to_string(channel);
    }
    // A linear search over the block's labels by name. It returns nullptr when no label matches,
    // and callers dereference the result without checking.
    SignalLabel* label(int channel) const {
        for (SignalLabel* l : dev->block->SignalLabelArray)
            if (l->Name == channelName(channel))
                return l;
        return nullptr;
    }
    // Column 0 of a channel row holds the name prefixed with "LA0\", so the row is found by that
    // text. It returns -1 when no row matches, and clickChannel passes that row on unchecked.
    int rowOf(int channel) const {
        const QString name = QStringLiteral("LA0\\") + QString::fromStdString(channelName(channel));
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->GetItemText(r, 0) == name)
                return r;
        return -1;
    }
    // Returns the first row whose row info carries the given source, or -1 when none does. The
    // test for the absent analog row relies on that -1.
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
    // Channels run right to left: ChannelToColumn gives column 11 for channel 0 and column 3 for
    // channel 8.
    QString channelCell(int row, int channel) const { return cell(row, probe->ChannelToColumn(channel)); }

    void clickCell(int row, int column) { corvanta::test::clickListCell(list, row, column); }
    // Each click steps the cell's trigger state one place. Starting from don't-care ("1"), one
    // click gives low, two give high, three give rising ("4") and four give falling.
    void clickChannel(int channel, int times) {
        for (int i = 0; i < times; ++i)
            clickCell(rowOf(channel), probe->ChannelToColumn(channel));
    }
    void press(int id) { corvanta::test::pressButton(probe->GetDlgItem(id)); }
    // The pattern is edited in row 0's trigger column. Ctrl+A selects the old text so the typed
    // pattern replaces it, and Return commits the edit. The event loop is then run three times
    // before the caller reads the list.
    void typePattern(const QString& text) {
        clickCell(0, CChannelListCtrl::TriggerColumn);
        CChannelListEdit* edit = list->CurrentEdit();
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Reads the device settings afresh on each call, so results reflect only what Apply has
    // written. The vector has one entry per channel, with channel 0 first.
    std::vector<int> states() const {
        const LaDeviceSetting s = settings(*dev);
        return {s.pTriggerStatus.begin(), s.pTriggerStatus.end()};
    }

    Device* dev = nullptr;
    CPropSheetBar* bar = nullptr;
    CTikoLA_Probe_Page* probe = nullptr;
    CChannelListCtrl* list = nullptr;
};

TEST_F(LaProbePageTest, ListsTheNineChannelsUnderTheirBusAndTheTwoExternalInputs) {
    // Three fixed columns plus one per channel. The headers show the channels from 8 at column 3
    // down to 0 at column 11.
    ASSERT_EQ(list->columnCount(), 3 + 9);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), text(1101).section(QLatin1Char(','), 0, 0));
    EXPECT_EQ(list->horizontalHeaderItem(3)->text(), QStringLiteral("8"));
    EXPECT_EQ(list->horizontalHeaderItem(11)->text(), QStringLiteral("0"));
    EXPECT_EQ(probe->ChannelToColumn(0), 11);
    EXPECT_EQ(probe->ChannelToColumn(8), 3);
    // The bus, its nine channels, the trigger and clock inputs.
    ASSERT_EQ(list->rowCount(), 1 + 9 + 2);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Bus"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("LA0\\") + QString::fromStdString(dev->app->DefaultSet().sLAName) +
                              QStringLiteral("POD A"));
    for (int channel = 0; channel < 9; ++channel) {
        SCOPED_TRACE(channel);
        const int row = rowOf(channel);
        ASSERT_GT(row, 0);
        // A cell's text is the stored state plus one, so a cleared status of 0 shows as "1", which
        // is don't-care.
        EXPECT_EQ(channelCell(row, channel), QStringLiteral("1")) << "don't care on its own channel";
        EXPECT_EQ(channelCell(0, channel), QStringLiteral("1")) << "and on the bus's row";
    }
    EXPECT_EQ(cell(sourceRow(CChannelListCtrl::SourceExtTrigger), 0), QStringLiteral("EXT Trigger In"));
    EXPECT_EQ(cell(sourceRow(CChannelListCtrl::SourceExtClock), 1), QStringLiteral("Ext Clock In"));
    EXPECT_EQ(sourceRow(CChannelListCtrl::SourceAnalog), -1) << "the analyzer has no analog channel";
    EXPECT_EQ(probe->caption(), text(5101));
    EXPECT_FALSE(probe->GetDlgItem(CLogicProbePage::IDC_APPLY)->isEnabled());
}

TEST_F(LaProbePageTest, StatesShowAsTheAnalyzerTakesThem) {
    change(*dev, [](LaDeviceSetting& s) {
        s.pTriggerStatus[0] = corvanta::LA_TRIGGER_HIGH;
        s.pTriggerStatus[1] = corvanta::LA_TRIGGER_LOW;
        s.pTriggerStatus[5] = corvanta::LA_TRIGGER_RISING;
        s.ucEXTTriggerSet = corvanta::LA_TRIGGER_FALLING;
    });
    struct Edge {
        int code;
        const char* shown;
    };
    // The channel and external-trigger cells are checked under both clock edge codes, so a reload
    // that let the clock edge leak into them would fail.
    for (const Edge e : {Edge{3, "4"}, Edge{4, "5"}}) {
        SCOPED_TRACE(e.code);
        change(*dev, [&](LaDeviceSetting& s) { s.ucEXTClockEdge = static_cast<std::uint8_t>(e.code); });
        probe->ReloadProbeList();
        EXPECT_EQ(channelCell(rowOf(0), 0), QStringLiteral("3")) << "high";
        EXPECT_EQ(channelCell(rowOf(1), 1), QStringLiteral("2")) << "low";
        EXPECT_EQ(channelCell(rowOf(5), 5), QStringLiteral("4")) << "rising";
        // The bus row repeats each channel's state in that channel's column.
        EXPECT_EQ(channelCell(0, 5), QStringLiteral("4"));
        // The pattern names channel 0 first: high is '1', low '0', a rising edge 'R'.
        EXPECT_EQ(cell(0, 2), QStringLiteral("10xxxRxxx"));
        // The external input is set to falling, which shows as "5", again the state plus one.
        EXPECT_EQ(cell(sourceRow(CChannelListCtrl::SourceExtTrigger), 2), QStringLiteral("5"));
        const int clock = sourceRow(CChannelListCtrl::SourceExtClock);
        EXPECT_EQ(cell(clock, 2), QLatin1String(e.shown)) << "the edge the instrument takes";
        // Clock codes 3 and 4 show as "4" and "5" in both column 2 and column 3.
        EXPECT_EQ(cell(clock, 3), QLatin1String(e.shown));
    }
}

// What a sequence of the user's clicks and patterns leaves in the analyzer after Apply.
TEST_F(LaProbePageTest, ClicksAndPatternsReachTheAnalyzerOnApply) {
    struct Case {
        const char* name;
        std::function<void(LaProbePageTest&)> use;
        std::vector<std::pair<int, int>> states; // channel, trigger state after Apply
    };
    const Case cases[] = {
        {"low, high and rising on the first channels",
         [](LaProbePageTest& t) {
             t.clickChannel(0, 1);
             t.clickChannel(1, 2);
             t.clickChannel(2, 3);
         },
         {{0, corvanta::LA_TRIGGER_LOW}, {1, corvanta::LA_TRIGGER_HIGH}, {2, corvanta::LA_TRIGGER_RISING}, {3, 0}}},
        {"a rising edge on channel 5 (its cell holding 4)",
         [](LaProbePageTest& t) { t.clickChannel(5, 3); },
         {{5, corvanta::LA_TRIGGER_RISING}, {0, 0}}},
        {"a binary pattern: '1' is high, '0' low",
         [](LaProbePageTest& t) { t.typePattern(QStringLiteral("10x1xxxx0")); },
         {{0, corvanta::LA_TRIGGER_HIGH},
          {1, corvanta::LA_TRIGGER_LOW},
          {2, 0},
          {3, corvanta::LA_TRIGGER_HIGH},
          {8, corvanta::LA_TRIGGER_LOW}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from all channels at 0 and a reloaded list, so no state carries over
        // from the case before.
        change(*dev, [](LaDeviceSetting& s) { s.pTriggerStatus.fill(0); });
        probe->ReloadProbeList();
        list->SetValueType(0);
        c.use(*this);
        EXPECT_EQ(states(), std::vector<int>(9, 0)) << "nothing before Apply";
        // The event and the message sink are cleared right before Apply. The counts below
        // therefore see only what this one Apply sent.
        dev->app->ReConfigEvent()->reset();
        sink.clear();
        press(CLogicProbePage::IDC_APPLY);
        const std::vector<int> after = states();
        for (const auto& [channel, state] : c.states)
            EXPECT_EQ(after[std::size_t(channel)], state) << "channel " << channel;
        EXPECT_TRUE(dev->app->ReConfigEvent()->wait(0));
        ASSERT_EQ(sink.count(corvanta::WMU_SIGNAL_TREES_REFRESH), 1u);
        EXPECT_EQ(sink.messages(corvanta::WMU_SIGNAL_TREES_REFRESH)[0].wParam, 1u) << "and rebuilt";
        const auto refresh = sink.messages(corvanta::WMU_PAGE_REFRESH);
        ASSERT_EQ(refresh.size(), 1u) << "the settings page reloads its controls";
        EXPECT_EQ(refresh[0].target, dev->app->NormalPage()->target());
        // Apply disables itself again once the change is written.
        EXPECT_FALSE(probe->GetDlgItem(CLogicProbePage::IDC_APPLY)->isEnabled());
    }
}

TEST_F(LaProbePageTest, RemovingAChannelClearsItsTriggerToDontCare) {
    change(*dev, [](LaDeviceSetting& s) { s.pTriggerStatus[4] = corvanta::LA_TRIGGER_FALLING; });
    probe->ReloadProbeList();
    ASSERT_EQ(channelCell(rowOf(4), 4), QStringLiteral("5"));
    // From falling ("5"), the first click gives either edge and the second gives no channel ("0").
    clickChannel(4, 2); // falling, either edge, then no channel
    EXPECT_EQ(channelCell(rowOf(4), 4), QStringLiteral("0"));
    press(CLogicProbePage::IDC_APPLY);
    EXPECT_EQ(states()[4], corvanta::LA_TRIGGER_DONT_CARE);
    // Removing the channel detaches its label from a source and disables it, while its trigger is
    // written as don't-care.
    EXPECT_EQ(label(4)->Source, -1);
    EXPECT_EQ(label(4)->Enable, 0);
    // The other channels keep theirs.
    EXPECT_EQ(label(3)->Source, 3);
    EXPECT_EQ(label(3)->Enable, 1);
}

TEST_F(LaProbePageTest, TheTriggerSourceTogglesBetweenTheChannelsAndTheExternalInput) {
    auto* source = static_cast<QPushButton*>(probe->GetDlgItem(CLogicProbePage::IDC_TRIGGER_SOURCE));
    EXPECT_EQ(source->text(), text(1104));
    EXPECT_TRUE(list->IsLogicTriggerActive());
    press(CLogicProbePage::IDC_TRIGGER_SOURCE);
    EXPECT_EQ(source->text(), text(1106));
    EXPECT_TRUE(list->IsExternalTriggerActive());
    EXPECT_FALSE(list->IsLogicTriggerActive());
    // The toggle changes only the page. The setting stays at 0 until Apply.
    EXPECT_EQ(settings(*dev).nTriggerSource, 0) << "not before Apply";
    // The external input's state is the one the list now takes.
    const int trigger = sourceRow(CChannelListCtrl::SourceExtTrigger);
    // One click changes the external input's state. The value read back from the cell is then
    // compared, minus one, with what Apply stores.
    clickCell(trigger, CChannelListCtrl::TriggerColumn);
    const int shown = cell(trigger, 2).toInt();
    press(CLogicProbePage::IDC_APPLY);
    EXPECT_EQ(settings(*dev).nTriggerSource, 1);
    EXPECT_EQ(settings(*dev).ucEXTTriggerSet, shown - 1);
    press(CLogicProbePage::IDC_TRIGGER_SOURCE);
    // With two sources, a second press returns to the channels.
    EXPECT_EQ(source->text(), text(1104)) << "two sources: back to the channels";
}

TEST_F(LaProbePageTest, TheClockRowNeverChangesTheClockEdge) {
    for (int edge : {3, 4}) {
        SCOPED_TRACE(edge);
        change(*dev, [&](LaDeviceSetting& s) { s.ucEXTClockEdge = static_cast<std::uint8_t>(edge); });
        probe->ReloadProbeList();
        const int clock = sourceRow(CChannelListCtrl::SourceExtClock);
        clickCell(clock, CChannelListCtrl::TriggerColumn);
        // Both the clock row's trigger column and column 3 are clicked, so either one could reach
        // the setting.
        clickCell(clock, 3);
        // Apply stays disabled without a pending change, so a channel click is made to give Apply
        // something to write.
        clickChannel(0, 1); // a change to apply
        press(CLogicProbePage::IDC_APPLY);
        EXPECT_EQ(settings(*dev).ucEXTClockEdge, edge);
    }
}

TEST_F(LaProbePageTest, ChannelPageScreenshot) {
    change(*dev, [](LaDeviceSetting& s) {
        s.pTriggerStatus[0] = corvanta::LA_TRIGGER_HIGH;
        s.pTriggerStatus[2] = corvanta::LA_TRIGGER_LOW;
        s.pTriggerStatus[5] = corvanta::LA_TRIGGER_RISING;
    });
    probe->ReloadProbeList();
    // Four clicks move channel 7 from don't-care to falling. It is left unapplied so the picture
    // shows a pending edit.
    clickChannel(7, 4); // falling on channel 7, not applied
    bar->resize(760, 420);
    settle(80);
    for (int c = 0; c < list->columnCount(); ++c)
        for (int r = 0; r < list->rowCount(); ++r)
            EXPECT_FALSE(cell(r, c).startsWith(QStringLiteral("Error Loading String")));
    for (int id : {CLogicProbePage::IDC_APPLY, CLogicProbePage::IDC_RELOAD, CLogicProbePage::IDC_VALUE_TYPE,
                   CLogicProbePage::IDC_TRIGGER_SOURCE, CLogicProbePage::IDC_RESET_TRIGGERS}) {
        auto* b = static_cast<QPushButton*>(probe->GetDlgItem(id));
        EXPECT_FALSE(b->text().startsWith(QStringLiteral("Error Loading String"))) << id;
        // Each caption must fit its button with 8 pixels to spare, so a longer translated text
        // that would be clipped fails the test.
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width() - 8) << b->text().toStdString();
    }
    ASSERT_TRUE(corvanta::test::saveScreen(bar->grab().toImage(), "la-channel-page.png"));
}

} // namespace
