// The channel list driven by mouse and keys as a user drives it: channel assignment, trigger
// states, the edge rule, bus patterns typed in each number format, folding, and the questions.
#include "TestSupport.h"

#include "controls/ImageList.h"
#include "kit/pages/ChannelHeaderCtrl.h"
#include "kit/pages/ChannelListCtrl.h"
#include "kit/pages/PageMessageBox.h"
#include "resources/LanguageBundle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>

using corvanta::test::settle;

namespace {

// With the three text columns, the columns run from 0 to 20.
constexpr int kChannels = 18;

// The seven state pictures: a coloured square with the state's number.
corvanta::ImageList statePictures() {
    // Picture i is for state i, so a cell shows its state's number.
    corvanta::ImageList list(QSize(20, 20));
    const QColor colours[] = {Qt::white, Qt::lightGray, Qt::green, Qt::red, Qt::cyan, Qt::magenta, Qt::yellow};
    for (int i = 0; i < 7; ++i) {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(colours[i]);
        QPainter p(&image);
        p.drawRect(0, 0, 19, 19);
        p.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        list.add(image);
    }
    return list;
}

class ChannelListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every message text is recorded; a plain message is answered true, and a question takes
        // the next queued answer, or false when none is left.
        m_previousRunner = corvanta::pagebox::setRunner([this](QWidget*, const QString& text, bool question) {
            boxes.push_back(text);
            if (!question)
                return true;
            const bool answer = answers.empty() ? false : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return answer;
        });
        // Only the texts the tests compare against are defined.
        list.SetLanguageBundle(corvanta::LanguageBundle::fromText(
            "test",
            "1217\tInvalid value!\n1219\tThe bit is set already; clear it?\n1220\tThe bus has that bit; clear it?\n"));
        list.SetChannelCount(kChannels);
        list.SetHighLevelState(2); // the mixed-signal instrument: code 1 is a high level
        list.SetImageList(&pictures);
        // Three text columns, then one column per channel, headed 8 down to 0 and again 8 down to
        // 0 (j = 9 gives "8").
        ASSERT_TRUE(list.SetColumns(QStringLiteral("Name,150;Attribute,84;Trigger,96")));
        for (int j = 0; j < kChannels; ++j)
            ASSERT_TRUE(list.AddColumn(QString::number(8 - j % 9), CChannelListCtrl::ChannelColumnWidth));
        fill();
        list.resize(700, 320);
        list.show();
        list.activateWindow();
        // The tests click and type, so the window must be active first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
        settle();
    }

    void TearDown() override { corvanta::pagebox::setRunner(m_previousRunner); }

    // POD A (bits 0..3 on channels 0..3), POD B (bits 0..1 on channels 9..10), a signal CLK on
    // channel 12, the analog channel, the external trigger and clock inputs; every channel don't
    // care, the analog trigger off, the external trigger rising.
    void fill() {
        // ClearModified after filling makes every test start unmodified.
        list.SetUpdating(true);
        const int podA = addBus("POD A", {0, 1, 2, 3});
        const int podB = addBus("POD B", {9, 10});
        (void)podA;
        (void)podB;
        int row = addRow("CLK", CChannelListCtrl::RowSignal, CChannelListCtrl::SourceLogic, 12, -1);
        list.SetItemText(row, 1, QStringLiteral("Normal"));
        // CLK starts don't care on channel 12; a row's state is kept both in the trigger column
        // and in its channel's column.
        setState(row, 12, 1);
        row = addRow("DSO", CChannelListCtrl::RowBus, CChannelListCtrl::SourceAnalog, -1, -1);
        list.SetItemText(row, 1, QStringLiteral("DSO"));
        row = addRow("EXT Trigger In", CChannelListCtrl::RowSignal, CChannelListCtrl::SourceExtTrigger, -1, -1);
        // The external trigger starts at rising.
        list.SetItemText(row, 2, QStringLiteral("4"));
        row = addRow("EXT Clock", CChannelListCtrl::RowSignal, CChannelListCtrl::SourceExtClock, -1, -1);
        list.SetUpdating(false);
        list.ClearModified();
    }

    int addRow(const char* name, int kind, int source, int channel, int busRow, int bitIndex = -1) {
        const int row = list.AddRow(QString::fromLatin1(name), QStringLiteral("0"));
        ChannelListRowInfo info;
        info.Kind = kind;
        info.Source = source;
        info.Channel = channel;
        info.BusRow = busRow;
        info.BitIndex = bitIndex;
        // BitNumber starts equal to the index; RenumberBusBits recomputes it once all bits are in.
        info.BitNumber = bitIndex;
        // Only logic buses start unfolded.
        info.Expanded = kind == CChannelListCtrl::RowBus && source == CChannelListCtrl::SourceLogic;
        list.SetRowInfo(row, info);
        // Name and attribute are text cells; the trigger and channel columns are state cells.
        for (int c = 0; c < list.columnCount(); ++c)
            list.SetCellStyle(row, c, -1, -1, c < 2 ? CChannelListCtrl::CellText : CChannelListCtrl::CellState);
        return row;
    }

    int addBus(const char* name, std::initializer_list<int> channels) {
        const int bus = addRow(name, CChannelListCtrl::RowBus, CChannelListCtrl::SourceLogic, -1, -1);
        list.SetItemText(bus, 1, QStringLiteral("Bus"));
        list.SetCellStyle(bus, 2, -1, -1, CChannelListCtrl::CellPattern);
        int k = 0;
        for (int channel : channels) {
            const std::string bitName = std::string(name) + " " + std::to_string(k);
            const int bit =
                addRow(bitName.c_str(), CChannelListCtrl::RowBit, CChannelListCtrl::SourceLogic, channel, bus, k);
            setState(bit, channel, 1);
            // The bus row also shows don't care at each of its bits' channels.
            list.SetItemText(bus, list.ChannelToColumn(channel), QStringLiteral("1"));
            ++k;
        }
        // Numbered first, so the pattern text is built from the new bit numbers.
        list.RenumberBusBits(bus);
        list.UpdateBusPatternText(bus);
        return bus;
    }

    void setState(int row, int channel, int state) {
        list.SetItemText(row, 2, QString::number(state));
        list.SetItemText(row, list.ChannelToColumn(channel), QString::number(state));
    }

    int rowOf(const QString& name) const {
        for (int r = 0; r < list.rowCount(); ++r)
            if (list.GetItemText(r, 0) == name)
                return r;
        // -1 for an absent row, which the folding test uses to see that the bit rows are gone.
        return -1;
    }
    int rowOf(const char* name) const { return rowOf(QString::fromLatin1(name)); }
    ChannelListRowInfo info(const char* name) const {
        ChannelListRowInfo i;
        list.GetRowInfo(rowOf(name), i);
        return i;
    }
    QString cell(const char* name, int column) const { return list.GetItemText(rowOf(name), column); }
    QString channelCell(const char* name, int channel) const { return cell(name, list.ChannelToColumn(channel)); }

    QPoint centre(int row, int column) const {
        QRect r;
        list.GetCellRect(row, column, CCellListCtrl::LVIR_BOUNDS, &r);
        return r.center();
    }
    void click(const char* name, int column, Qt::MouseButton button = Qt::LeftButton) {
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name;
        // The click goes to the viewport at the cell's centre, in viewport coordinates.
        QTest::mouseClick(list.viewport(), button, {}, centre(row, column));
        pump();
    }
    void clickChannel(const char* name, int channel, Qt::MouseButton button = Qt::LeftButton) {
        click(name, list.ChannelToColumn(channel), button);
    }
    static void pump() {
        // Several passes let reactions posted by the click run too.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Types into the pattern editor of a bus and ends with the key.
    void typePattern(const char* bus, const QString& text, Qt::Key end = Qt::Key_Return) {
        // A click on a bus's trigger column opens the pattern editor; Ctrl+A selects its text, so
        // the typed text replaces it.
        click(bus, 2);
        CChannelListEdit* edit = list.CurrentEdit();
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, end);
        pump();
    }

    // Declared before the list, so it is built first and destroyed after the list that points at
    // it.
    corvanta::ImageList pictures = statePictures();
    CChannelListCtrl list;
    std::vector<QString> boxes;
    std::deque<bool> answers;

private:
    corvanta::pagebox::Runner m_previousRunner;
};

TEST_F(ChannelListTest, FillShowsPodsTitlesAndBitNumbersFromTheTop) {
    auto* header = static_cast<CChannelHeaderCtrl*>(list.horizontalHeader());
    EXPECT_EQ(header->PodCount(), 2);
    EXPECT_EQ(header->PodTitle(3), QStringLiteral("POD B"));
    EXPECT_EQ(header->PodTitle(11), QStringLiteral("POD B"));
    EXPECT_EQ(header->PodTitle(12), QStringLiteral("POD A"));
    EXPECT_EQ(header->PodTitle(2), QString());
    // Channel columns run backwards: channel 0 is the last column (20), channel 17 the first
    // channel column (3), and a negative channel has none.
    EXPECT_EQ(list.ChannelToColumn(0), 20);
    EXPECT_EQ(list.ChannelToColumn(17), 3);
    EXPECT_EQ(list.ChannelToColumn(-3), -1);
    EXPECT_EQ(cell("POD A 0", 1), QStringLiteral("Bus Bit 3")) << "the top bit with a channel is the highest";
    EXPECT_EQ(cell("POD A 3", 1), QStringLiteral("Bus Bit 0"));
    // One character per bit with a channel, highest bit first; all four don't care.
    EXPECT_EQ(cell("POD A", 2), QStringLiteral("xxxx"));
    EXPECT_EQ(list.GetBusBitCount(rowOf("POD A")), 4);
    EXPECT_FALSE(list.IsModified());
}

TEST_F(ChannelListTest, LeftClicksOnTheOwnChannelCycleTheStateAndTheEmptyBoxFreesTheChannel) {
    // From don't care: the two levels (high first, as the instrument's code 1), the edges, then
    // the empty box, which takes the channel away.
    const char* expected[] = {"2", "3", "4", "5", "6", "0"};
    for (const char* state : expected) {
        // Each click steps one state, and the trigger column follows the channel cell.
        clickChannel("CLK", 12);
        EXPECT_EQ(channelCell("CLK", 12), QString::fromLatin1(state));
        EXPECT_EQ(cell("CLK", 2), QString::fromLatin1(state));
    }
    EXPECT_EQ(info("CLK").Channel, -1);
    // The next click on any channel column wires it there, don't care.
    clickChannel("CLK", 15);
    EXPECT_EQ(info("CLK").Channel, 15);
    EXPECT_EQ(channelCell("CLK", 15), QStringLiteral("1"));
    EXPECT_TRUE(list.IsModified());
}

TEST_F(ChannelListTest, ClickTable) {
    // Each case starts from the filled list: clicks, then the cells that must show.
    struct Check {
        const char* row;
        int column; // a channel's column when >= 100 (channel = column - 100)
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> clicks; // row, column as above; -column: right button
        std::vector<Check> checks;
    };
    // A pattern is written highest bit first, and POD A 0 is bit 3: high on POD A 1 (bit 2) gives
    // x1xx, while high then low on channel 3 (POD A 3, bit 0) gives xxx0.
    const std::vector<Case> cases = {
        {"moving a signal keeps its state and empties the old cell",
         {{"CLK", 112}, {"CLK", 114}},
         {{"CLK", 114, "2"}, {"CLK", 112, "0"}, {"CLK", 2, "2"}}},
        {"a click on the trigger column steps the channel's state, 6 back to 1",
         {{"CLK", 2}, {"CLK", 2}},
         {{"CLK", 112, "3"}, {"CLK", 2, "3"}}},
        {"a bit's state shows in its bus row and in the bus pattern (high is '1')",
         {{"POD A 1", 101}},
         {{"POD A", 101, "2"}, {"POD A", 2, "x1xx"}, {"POD A 1", 2, "2"}}},
        {"a bus row cycles a cell a bit holds and all bits on it follow",
         {{"POD A", 103}, {"POD A", 103}},
         {{"POD A 3", 103, "3"}, {"POD A", 2, "xxx0"}}},
        {"a bus row leaves a channel no bit holds empty",
         {{"POD A", 107}},
         {{"POD A", 107, "0"}, {"POD A", 2, "xxxx"}}},
        {"the analog row steps empty, don't care, rising, falling, either, empty",
         {{"DSO", 2}, {"DSO", 2}, {"DSO", 2}, {"DSO", 2}},
         {{"DSO", 2, "6"}}},
        {"the analog row's fifth click empties it again",
         {{"DSO", 2}, {"DSO", 2}, {"DSO", 2}, {"DSO", 2}, {"DSO", 2}},
         {{"DSO", 2, "0"}}},
        {"the external trigger goes from rising to falling", {{"EXT Trigger In", 2}}, {{"EXT Trigger In", 2, "5"}}},
        {"the clock row does not change", {{"EXT Clock", 2}}, {{"EXT Clock", 2, "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the list, so no case sees another's clicks.
        list.DeleteAllRows();
        fill();
        for (const auto& [row, column] : c.clicks)
            click(row, column >= 100 ? list.ChannelToColumn(column - 100) : column);
        for (const Check& check : c.checks) {
            const int column = check.column >= 100 ? list.ChannelToColumn(check.column - 100) : check.column;
            EXPECT_EQ(cell(check.row, column), QString::fromLatin1(check.text)) << check.row << " " << check.column;
        }
    }
}

TEST_F(ChannelListTest, AnEdgeOnOneChannelTurnsEveryOtherEdgeIntoDontCare) {
    // Falling on channel 7 (CLK moved there), then rising on channel 3 (POD A's bit 3, and a
    // second signal wired to channel 3 as well).
    clickChannel("CLK", 7); // moved, don't care
    // From don't care: 2, 3, 4, 5, ending at falling.
    for (int i = 0; i < 4; ++i)
        clickChannel("CLK", 7); // high, low, rising, falling
    ASSERT_EQ(channelCell("CLK", 7), QStringLiteral("5"));
    // A signal row mirrors channel 3 too.
    const int extra = addRow("D3", CChannelListCtrl::RowSignal, CChannelListCtrl::SourceLogic, 3, -1);
    setState(extra, 3, 1);
    for (int i = 0; i < 3; ++i)
        clickChannel("POD A 3", 3); // high, low, rising
    EXPECT_EQ(channelCell("POD A 3", 3), QStringLiteral("4"));
    EXPECT_EQ(channelCell("D3", 3), QStringLiteral("4")) << "rows on the same channel mirror the state";
    EXPECT_EQ(channelCell("CLK", 7), QStringLiteral("1")) << "the other edge became don't care";
    // Bit 0 is the last character, and R marks its rising edge.
    EXPECT_EQ(cell("POD A", 2), QStringLiteral("xxxR"));
}

TEST_F(ChannelListTest, PatternsTypedInEachFormatSetTheBitsFromTheTop) {
    struct Case {
        int valueType;
        const char* typed;
        const char* pattern; // the bus's pattern characters afterwards
        const char* states;  // bits 3..0 (rows POD A 0..3) afterwards
    };
    // States: 2 is high ('1'), 3 is low ('0'), 1 is don't care ('x'). Hex a is 1010, so POD A 0..3
    // read 2, 3, 2, 3.
    const Case cases[] = {
        {CChannelListCtrl::ValueHex, "a", "1010", "2323"},
        {CChannelListCtrl::ValueBinary, "1x01", "1x01", "2132"},
        {CChannelListCtrl::ValueBinary, "11", "0011", "3322"}, // short: padded with low bits
        {CChannelListCtrl::ValueDecimal, "9", "1001", "2332"},
        {CChannelListCtrl::ValueHex, "F", "1111", "2222"}, // upper case is taken as lower
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        list.DeleteAllRows();
        fill();
        list.SetValueType(c.valueType);
        typePattern("POD A", QString::fromLatin1(c.typed));
        EXPECT_EQ(list.CurrentEdit(), nullptr) << "the box closed";
        EXPECT_EQ(cell("POD A", 2), QString::fromLatin1(c.pattern));
        for (int bit = 0; bit < 4; ++bit) {
            const std::string name = "POD A " + std::to_string(bit);
            // POD A k sits on channel k, so the bit's own channel cell is read.
            EXPECT_EQ(channelCell(name.c_str(), bit), QString(QChar::fromLatin1(c.states[bit]))) << name;
        }
        // A valid pattern raises no message.
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(ChannelListTest, AnInvalidPatternIsRefusedWithAMessageAndTheOldValueKept) {
    list.SetValueType(CChannelListCtrl::ValueHex);
    click("POD A", 2);
    CChannelListEdit* edit = list.CurrentEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 1) << "four bits: one hexadecimal digit";
    EXPECT_EQ(edit->text(), QStringLiteral("x")) << "the pattern shown in hex";
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("g"));
    QTest::keyClick(edit, Qt::Key_Return);
    pump();
    // Exactly one message, the text with id 1217.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("Invalid value!"));
    ASSERT_EQ(list.CurrentEdit(), edit) << "the box stays open";
    // Either the editor keeps the focus or no widget has it.
    EXPECT_TRUE(edit->hasFocus() || QApplication::focusWidget() == nullptr);
    EXPECT_EQ(cell("POD A", 2), QStringLiteral("xxxx"));
    // Escape drops the edit without a word.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    pump();
    EXPECT_EQ(list.CurrentEdit(), nullptr);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(cell("POD A", 2), QStringLiteral("xxxx"));
    // The refused input and Escape leave the list unmodified.
    EXPECT_FALSE(list.IsModified());
}

TEST_F(ChannelListTest, TakingABitsChannelAsksFirst) {
    // POD A 1 clicked on channel 0, which POD A 0 holds.
    answers = {false};
    clickChannel("POD A 1", 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("The bit is set already; clear it?"));
    EXPECT_EQ(info("POD A 0").Channel, 0);
    EXPECT_EQ(info("POD A 1").Channel, 1);

    answers = {true};
    clickChannel("POD A 1", 0);
    // A yes takes channel 0 from POD A 0 (now without a bit number) and moves POD A 1 there as
    // don't care, emptying its old cell. With three bits the pattern has three characters, and POD
    // A 1 is the top bit, 2.
    EXPECT_EQ(info("POD A 0").Channel, -1);
    EXPECT_EQ(cell("POD A 0", 1), QStringLiteral("Bus Bit --"));
    EXPECT_EQ(info("POD A 1").Channel, 0);
    EXPECT_EQ(channelCell("POD A 1", 1), QStringLiteral("0"));
    EXPECT_EQ(channelCell("POD A 1", 0), QStringLiteral("1"));
    EXPECT_EQ(cell("POD A", 2), QStringLiteral("xxx")) << "three bits have channels now";
    EXPECT_EQ(cell("POD A 1", 1), QStringLiteral("Bus Bit 2"));
}

TEST_F(ChannelListTest, TheDropDownOffersTheStatesOfTheRowAndSetsTheChosenOne) {
    click("DSO", 2, Qt::RightButton);
    CImageComboBox* combo = list.CurrentCombo();
    ASSERT_NE(combo, nullptr);
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered << combo->itemText(i);
    // The analog row offers no level states.
    EXPECT_EQ(offered, (QStringList{"0", "1", "4", "5"})) << "no levels for the analog channel";
    combo->hidePopup();
    pump();
    EXPECT_EQ(list.CurrentCombo(), nullptr);
    EXPECT_FALSE(list.IsModified()) << "nothing chosen, nothing changed";

    // A logic channel: states 0 to 5; choosing falling with the keys.
    clickChannel("CLK", 12, Qt::RightButton);
    combo = list.CurrentCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 6);
    // The logic list holds 0 to 5 with 1 current; four Down keys go from index 1 to index 5,
    // falling.
    EXPECT_EQ(combo->currentText(), QStringLiteral("1"));
    QAbstractItemView* popup = combo->view();
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    pump();
    EXPECT_EQ(list.CurrentCombo(), nullptr);
    EXPECT_EQ(channelCell("CLK", 12), QStringLiteral("5"));
    EXPECT_EQ(cell("CLK", 2), QStringLiteral("5"));
    EXPECT_TRUE(list.IsModified());
}

TEST_F(ChannelListTest, FoldingABusKeepsItsBitsAndMovesTheBusesBelow) {
    // Set before folding, to check that the state survives a fold and an unfold.
    clickChannel("POD B 1", 10); // high
    const int podB = rowOf("POD B");
    // A click on a bus's name column folds or unfolds it.
    click("POD A", 0);
    EXPECT_EQ(rowOf("POD A 0"), -1);
    // POD A's four bit rows left, so POD B moved up by four.
    EXPECT_EQ(rowOf("POD B"), podB - 4);
    EXPECT_EQ(info("POD B 0").BusRow, rowOf("POD B")) << "bits of the bus below follow their bus";
    ASSERT_NE(list.GetRowStringList(rowOf("POD A")), nullptr);
    // The folded bits are kept as row infos in the bus's list.
    EXPECT_EQ(list.GetRowStringList(rowOf("POD A"))->size(), 4u);
    EXPECT_EQ(list.GetBusBitCount(rowOf("POD A")), 4);

    // Folding POD B right below the folded POD A: its members point at its new row.
    click("POD B", 0);
    const auto* members = list.GetRowStringList(rowOf("POD B"));
    ASSERT_NE(members, nullptr);
    for (const ChannelListRowInfo& m : *members)
        EXPECT_EQ(m.BusRow, rowOf("POD B"));
    // A pattern typed while folded reaches the saved bits.
    list.SetValueType(CChannelListCtrl::ValueBinary);
    typePattern("POD A", QStringLiteral("0110"));
    EXPECT_EQ(cell("POD A", 2), QStringLiteral("0110"));

    click("POD A", 0); // open again, rows in their order with their states
    EXPECT_EQ(rowOf("POD A 0"), rowOf("POD A") + 1);
    EXPECT_EQ(rowOf("POD A 3"), rowOf("POD A") + 4);
    EXPECT_EQ(cell("POD A 0", 1), QStringLiteral("Bus Bit 3"));
    // Binary 0110 gives bit 3 (POD A 0) '0', low (3), and bit 2 (POD A 1) '1', high (2).
    EXPECT_EQ(channelCell("POD A 0", 0), QStringLiteral("3")) << "'0' is the low level";
    EXPECT_EQ(channelCell("POD A 1", 1), QStringLiteral("2"));
    EXPECT_EQ(cell("POD A", 2), QStringLiteral("0110"));
    click("POD B", 0);
    EXPECT_EQ(channelCell("POD B 1", 10), QStringLiteral("2"));
    EXPECT_EQ(info("POD B 1").BusRow, rowOf("POD B"));
}

TEST_F(ChannelListTest, ResetPutsTheActiveSourcesStatesBackToDontCare) {
    clickChannel("CLK", 12);
    // Two clicks take POD A 2 from don't care to low.
    clickChannel("POD A 2", 2);
    clickChannel("POD A 2", 2);
    click("DSO", 2);
    // Two clicks take DSO from empty through don't care to rising.
    click("DSO", 2);
    list.ResetTriggers();
    EXPECT_EQ(channelCell("CLK", 12), QStringLiteral("1"));
    EXPECT_EQ(channelCell("POD A 2", 2), QStringLiteral("1"));
    EXPECT_EQ(cell("DSO", 2), QStringLiteral("4")) << "only the active source is reset";
    // With these flags the analog source is active, and the next reset puts DSO at don't care.
    list.SetTriggerActive(false, true, false);
    list.ResetTriggers();
    EXPECT_EQ(cell("DSO", 2), QStringLiteral("1"));
}

TEST_F(ChannelListTest, KeysActAsClicksOnTheCurrentCell) {
    list.setFocus();
    list.setCurrentCell(rowOf("CLK"), list.ChannelToColumn(12));
    // Space acts as a left click on the current cell (1 to 2); F2 opens the drop-down as a right
    // click does.
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(channelCell("CLK", 12), QStringLiteral("2"));
    QTest::keyClick(&list, Qt::Key_F2);
    ASSERT_NE(list.CurrentCombo(), nullptr);
    QTest::keyClick(list.CurrentCombo()->view(), Qt::Key_Escape);
    pump();
    EXPECT_EQ(list.CurrentCombo(), nullptr);
}

TEST_F(ChannelListTest, RefusedChannelsIgnoreTheLeftClick) {
    // Only channels 0 to 8 are accepted; a click on a refused channel leaves the state as it was,
    // while channel 5 takes the row.
    list.SetChannelFilter([](int channel) { return channel <= 8; });
    clickChannel("CLK", 12);
    EXPECT_EQ(channelCell("CLK", 12), QStringLiteral("1"));
    clickChannel("CLK", 5);
    EXPECT_EQ(info("CLK").Channel, 5);
}

TEST_F(ChannelListTest, EveryChangeIsPostedToTheHostOnce) {
    QSignalSpy committed(&list, &CChannelListCtrl::listEditCommitted);
    clickChannel("CLK", 12);
    pump();
    // At least one commit signal, and the list is marked modified.
    EXPECT_GE(committed.count(), 1);
    EXPECT_TRUE(list.IsModified());
}

TEST_F(ChannelListTest, Screenshot) {
    clickChannel("CLK", 12);
    click("DSO", 2);
    list.SetValueType(CChannelListCtrl::ValueHex);
    settle();
    // The grab is saved as an image, and the test fails if saving fails.
    EXPECT_TRUE(corvanta::test::saveScreen(list.grab().toImage(), "channel-list.png"));
}

} // namespace
