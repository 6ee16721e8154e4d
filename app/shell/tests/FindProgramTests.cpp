// Find in the program as a user does it: a simulated mixed-signal instrument with a 1 MHz clock on
// pod A's first input and a counter stepping every microsecond on pod B; a signal checked in the
// tree, the find toolbar set, and find next and find previous (the toolbar's buttons, F9 and F8)
// move the pane so that the match stands at its centre. And the find toolbar keeps its settings
// and histories from one start to the next.
#include "FindTestSupport.h"

#include "shell/MenuTemplates.h"

#include "controls/ImageComboBox.h"
#include "core/Kivaro.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <limits>

using frametest::settle;
namespace cmd = corvanta::shell::cmd;
using findtest::CounterCapture;

namespace {

using FindInProgram = findtest::FindProgramTest;

TEST_F(FindInProgram, FindNextAndPreviousLandOnTheSimulatedCounterSignals) {
    CY_WriterApp app;
    CMainFrame* frame = startWithCounterCapture(app);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    const CounterCapture capture(*device->pSharedMem);
    ASSERT_GT(capture.rises.size(), 10u);
    ASSERT_GT(capture.podB.size(), 10u);

    SignalLabel* clock = labelOf(device, "Logic Analyzer_A0");
    SignalLabel* podB = labelOf(device, "Logic AnalyzerPOD B");
    ASSERT_TRUE(clock && podB);
    CViewSettings& settings = *app.viewSettings;
    CFindToolBar* bar = findBar(frame);
    ASSERT_NE(bar, nullptr);
    const auto centre = [this] { return pane->GetCentrePosition(); };
    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::min();
    const auto firstAfter = [](const std::vector<std::int64_t>& times, std::int64_t t) {
        for (std::int64_t x : times)
            if (x > t)
                return x;
        return none;
    };
    const auto lastBefore = [](const std::vector<std::int64_t>& times, std::int64_t t) {
        std::int64_t found = none;
        for (std::int64_t x : times)
            if (x < t)
                found = x;
        return found;
    };

    // The clock's next rising edge, from the toolbar's button.
    checkOnly(frame, clock);
    bar->kindCombo()->setCurrentIndex(0);
    bar->OnKindChosen();
    ASSERT_EQ(settings.GetFindType(), 0);
    std::int64_t expected = firstAfter(capture.rises, centre());
    ASSERT_NE(expected, none);
    bar->FindCommand(cmd::FindNext)->trigger();
    settle();
    EXPECT_EQ(centre(), expected);
    // F9 steps on; F8 comes back.
    const std::int64_t second = firstAfter(capture.rises, expected);
    QTest::keyClick(frame, Qt::Key_F9);
    settle();
    EXPECT_EQ(centre(), second);
    QTest::keyClick(frame, Qt::Key_F8);
    settle();
    EXPECT_EQ(centre(), lastBefore(capture.rises, second));
    // Three edges at once.
    settings.SetFindEdgeAmount(3);
    expected = firstAfter(capture.rises, firstAfter(capture.rises, firstAfter(capture.rises, centre())));
    frame->OnCommand(cmd::FindNext);
    settle();
    EXPECT_EQ(centre(), expected);
    settings.SetFindEdgeAmount(1);

    // Pod B's counter: the value it steps to two steps after the centre; then, back, a value it
    // had before.
    pane->OnCommand(32781); // zoom to fit
    settle();
    checkOnly(frame, podB);
    settings.SetFindType(5);
    settings.SetFindCompare(2);
    std::size_t after = 0;
    while (after < capture.podB.size() && capture.podB[after].first <= centre())
        ++after;
    ASSERT_TRUE(after >= 1 && after + 1 < capture.podB.size());
    ASSERT_TRUE(settings.SetFindBusValue(std::to_string(capture.podB[after + 1].second)));
    frame->OnCommand(cmd::FindNext);
    settle();
    EXPECT_EQ(centre(), capture.podB[after + 1].first);
    ASSERT_TRUE(settings.SetFindBusValue(std::to_string(capture.podB[after - 1].second)));
    frame->OnCommand(cmd::FindPrevious);
    settle();
    EXPECT_EQ(centre(), capture.podB[after - 1].first);
    const int target = capture.podB[after + 2 < capture.podB.size() ? after + 2 : after].second;

    // A condition file: a rising clock edge, then the counter at the next value.
    corvanta::finder::ConditionFileItem value;
    value.item.nDeviceIndex = 0;
    value.item.nFindType = corvanta::finder::TypeBusValue;
    value.item.pSignal = podB;
    value.item.strItemText = podB->Name;
    value.item.strValue = " = " + std::to_string(target + 1);
    const QString path = conditionFile("counter.yfd", {riseOf(clock), value});
    CFindToolBar::setFileChooser([&](QWidget*) { return path; });
    bar->kindCombo()->setCurrentIndex(8);
    bar->OnKindChosen();
    EXPECT_TRUE(frame->CanHandleCommand(cmd::PatternFile));
    ASSERT_TRUE(frame->OnCommand(cmd::PatternFile));
    EXPECT_EQ(settings.GetFindFilePath(), path.toStdString());
    EXPECT_EQ(bar->combo(CFindToolBar::File)->currentText(), path);
    pane->OnCommand(32781);
    settle();
    const std::int64_t from = centre();
    const std::int64_t rise = firstAfter(capture.rises, from);
    std::vector<std::int64_t> toValue;
    for (std::size_t i = 0; i + 1 < capture.podB.size(); ++i)
        if (capture.podB[i].second == target + 1)
            toValue.push_back(capture.podB[i].first);
    expected = firstAfter(toValue, rise);
    ASSERT_NE(expected, none);
    frame->OnCommand(cmd::FindNext);
    settle();
    EXPECT_EQ(centre(), expected);
    // Back: the last result before the centre, found in one walk.
    const std::int64_t forwardResult = centre();
    frame->OnCommand(cmd::FindNext);
    settle();
    if (centre() != forwardResult) {
        frame->OnCommand(cmd::FindPrevious);
        settle();
        EXPECT_EQ(centre(), forwardResult);
    }

    // Nothing further: the view stays and says so.
    checkOnly(frame, clock);
    settings.SetFindType(0);
    settings.SetFindEdgeAmount(65535);
    const std::int64_t stay = centre();
    std::size_t shown = boxes.boxes.size();
    frame->OnCommand(cmd::FindNext);
    settle();
    EXPECT_EQ(centre(), stay);
    EXPECT_TRUE(nothingFoundShown(shown));
    settings.SetFindEdgeAmount(1);

    // No checked signal: find next asks for one, then finds nothing; find previous only finds nothing.
    checkOnly(frame, nullptr);
    shown = boxes.boxes.size();
    frame->OnCommand(cmd::FindNext);
    ASSERT_EQ(boxes.boxes.size(), shown + 2);
    EXPECT_EQ(boxes.boxes[shown].text, corvanta::shell::loadText(61458));
    EXPECT_TRUE(nothingFoundShown(shown + 1));
    shown = boxes.boxes.size();
    frame->OnCommand(cmd::FindPrevious);
    EXPECT_EQ(boxes.boxes.size(), shown + 1);
    frame->close();
    app.ExitInstance();
}

// A bus value typed into the find toolbar and searched at once, without leaving the box: F9 and
// the toolbar's Find Next button search what the box shows, also where the box's history holds an
// entry that begins with it ("0x1fd" beside a typed "0x1"): the box does not complete it.
TEST_F(FindInProgram, ATypedBusValueIsSearchedByF9AndTheButtonWithoutLeavingTheBox) {
    CY_WriterApp app;
    CMainFrame* frame = startWithCounterCapture(app);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    const CounterCapture capture(*device->pSharedMem);
    SignalLabel* podB = labelOf(device, "Logic AnalyzerPOD B");
    ASSERT_NE(podB, nullptr);
    checkOnly(frame, podB);
    CFindToolBar* bar = findBar(frame);
    ASSERT_NE(bar, nullptr);
    bar->kindCombo()->setCurrentIndex(5);
    bar->OnKindChosen();
    bar->combo(CFindToolBar::Compare)->setCurrentIndex(2); // ==
    bar->ApplyCompare();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QLineEdit* box = bar->combo(CFindToolBar::Bus)->lineEdit();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->text(), "0x0");

    // The first change of the counter to a value after the centre.
    const auto nextTo = [&](int value) {
        for (const auto& [time, v] : capture.podB)
            if (v == value && time > pane->GetCentrePosition())
                return time;
        return std::numeric_limits<std::int64_t>::min();
    };
    const auto typeText = [](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        ASSERT_TRUE(edit->hasFocus());
    };
    // A text typed and confirmed with Enter: the top of the box's history.
    const auto confirm = [&](CFindToolBar::Combo which, const QString& text) {
        QComboBox* combo = bar->combo(which);
        ASSERT_NO_FATAL_FAILURE(typeText(combo->lineEdit(), text));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        settle();
        ASSERT_EQ(combo->itemText(0), text);
    };
    std::size_t after = 0;
    for (const bool fromButton : {false, true}) {
        SCOPED_TRACE(fromButton ? "the Find Next button" : "F9");
        // A value the counter takes a few steps after the centre.
        while (after < capture.podB.size() && capture.podB[after].first <= pane->GetCentrePosition())
            ++after;
        // Not 0, which the box shows already: the counter passes it where it wraps.
        std::size_t ahead = after + (fromButton ? 3 : 2);
        while (ahead < capture.podB.size() && capture.podB[ahead].second == 0)
            ++ahead;
        ASSERT_LT(ahead, capture.podB.size());
        const int value = capture.podB[ahead].second;
        const std::int64_t expected = nextTo(value);
        ASSERT_NE(expected, std::numeric_limits<std::int64_t>::min());
        // An earlier entry that begins with what is typed next: "0x1fd" before "0x1".
        const QString typed = QStringLiteral("0x%1").arg(value, 0, 16);
        ASSERT_NO_FATAL_FAILURE(confirm(CFindToolBar::Bus, typed + QStringLiteral("fd")));
        ASSERT_NO_FATAL_FAILURE(typeText(box, typed));
        EXPECT_EQ(box->text(), typed);
        const std::size_t shown = boxes.boxes.size();
        if (fromButton)
            bar->FindCommand(cmd::FindNext)->trigger();
        else
            QTest::keyClick(box, Qt::Key_F9);
        settle();
        EXPECT_EQ(boxes.boxes.size(), shown) << "no message";
        EXPECT_EQ(pane->GetCentrePosition(), expected);
        EXPECT_EQ(bar->combo(CFindToolBar::Bus)->itemText(0), QStringLiteral("0x%1").arg(value, 0, 16));
    }

    // The edge count is typed the same way: "1" beside the entry "12" counts one match.
    ASSERT_NO_FATAL_FAILURE(confirm(CFindToolBar::Edge, QStringLiteral("12")));
    QLineEdit* edges = bar->combo(CFindToolBar::Edge)->lineEdit();
    ASSERT_NO_FATAL_FAILURE(typeText(edges, QStringLiteral("1")));
    EXPECT_EQ(edges->text(), "1");
    QTest::keyClick(edges, Qt::Key_F9);
    settle();
    EXPECT_EQ(app.viewSettings->GetFindEdgeAmount(), 1);

    // A typed text that is no bus value is refused, and nothing is searched.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("0xG"));
    const std::int64_t stay = pane->GetCentrePosition();
    const std::size_t shown = boxes.boxes.size();
    QTest::keyClick(box, Qt::Key_F9);
    settle();
    EXPECT_EQ(pane->GetCentrePosition(), stay);
    ASSERT_EQ(boxes.boxes.size(), shown + 1);
    EXPECT_EQ(boxes.boxes.back().text, corvanta::shell::loadText(61446));
    frame->close();
    app.ExitInstance();
}

// A condition file with a record of a type this program does not know, before and after a rising
// clock edge: Find Next goes on to the clock's next rise after the centre, never back.
TEST_F(FindInProgram, AConditionRecordOfAnUnknownTypeNeverMovesTheViewBack) {
    CY_WriterApp app;
    CMainFrame* frame = startWithCounterCapture(app);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    const CounterCapture capture(*device->pSharedMem);
    const SignalLabel* clock = labelOf(device, "Logic Analyzer_A0");
    ASSERT_NE(clock, nullptr);
    corvanta::finder::ConditionFileItem unknown;
    unknown.item.nDeviceIndex = -1;
    unknown.item.nFindType = 42;
    unknown.item.strItemText = "?";
    CViewSettings& settings = *app.viewSettings;
    settings.SetFindType(8);
    pane->OnSetZoomIndex(9); // a few microseconds on the pane: its centre can go anywhere
    for (const bool unknownFirst : {true, false}) {
        SCOPED_TRACE(unknownFirst ? "the unknown record first" : "the unknown record last");
        const QString path =
            conditionFile(unknownFirst ? "unknown-first.yfd" : "unknown-last.yfd",
                          unknownFirst ? std::vector{unknown, riseOf(clock)} : std::vector{riseOf(clock), unknown});
        ASSERT_TRUE(settings.SetFindFilePath(path.toStdString()));
        ASSERT_NO_FATAL_FAILURE(centreAt(capture.rises[capture.rises.size() * 3 / 4] + 100));
        for (int step = 0; step < 3; ++step) {
            const std::int64_t from = pane->GetCentrePosition();
            std::int64_t expected = std::numeric_limits<std::int64_t>::min();
            for (std::int64_t t : capture.rises)
                if (t > from) {
                    expected = t;
                    break;
                }
            ASSERT_NE(expected, std::numeric_limits<std::int64_t>::min());
            frame->OnCommand(cmd::FindNext);
            settle();
            EXPECT_EQ(pane->GetCentrePosition(), expected) << "step " << step;
        }
    }
    EXPECT_FALSE(nothingFoundShown(0));
    boxes.boxes.clear(); // the file's reports of the unknown type
    frame->close();
    app.ExitInstance();
}

TEST_F(FindInProgram, TheFindToolbarKeepsItsSettingsAndHistories) {
    profile->writeInt("Find", "FindEdgeItemAmount", 25);
    for (int i = 0; i < 25; ++i)
        profile->writeString("Find", "FindEdgeItem" + std::to_string(i), std::to_string(100 + i));
    const QString conditionFile = dir.filePath(QStringLiteral("kept.yfd"));
    {
        QFile f(conditionFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        CY_WriterApp app;
        ASSERT_TRUE(start(app, "none"));
        CMainFrame* frame = app.GetMainFrame();
        CFindToolBar* bar = findBar(frame);
        ASSERT_NE(bar, nullptr);
        settle(5);
        CViewSettings& settings = *app.viewSettings;
        EXPECT_EQ(bar->combo(CFindToolBar::Edge)->count(), 20);
        EXPECT_EQ(bar->combo(CFindToolBar::Width)->itemText(0), "1ns");
        EXPECT_EQ(bar->combo(CFindToolBar::Bus)->itemText(0), "0x0");
        EXPECT_EQ(bar->combo(CFindToolBar::File)->count(), 0);

        // The kind decides which combos stand on the toolbar.
        const auto shown = [bar](CFindToolBar::Combo c) { return bar->comboShown(c); };
        bar->kindCombo()->setCurrentIndex(8);
        bar->OnKindChosen();
        EXPECT_TRUE(shown(CFindToolBar::File));
        for (auto c : {CFindToolBar::Compare, CFindToolBar::Edge, CFindToolBar::Width, CFindToolBar::Bus})
            EXPECT_FALSE(shown(c)) << c;
        EXPECT_TRUE(frame->CanHandleCommand(cmd::PatternFile));
        bar->kindCombo()->setCurrentIndex(1);
        bar->OnKindChosen();
        EXPECT_TRUE(shown(CFindToolBar::Compare) && shown(CFindToolBar::Width));
        EXPECT_FALSE(bar->combo(CFindToolBar::Compare)->isEnabled() || bar->combo(CFindToolBar::Width)->isEnabled());
        EXPECT_FALSE(frame->CanHandleCommand(cmd::PatternFile));
        bar->kindCombo()->setCurrentIndex(3);
        bar->OnKindChosen();
        EXPECT_TRUE(bar->combo(CFindToolBar::Width)->isEnabled());

        // Typed values: refused with the program's messages, accepted ones go to the settings and
        // to the top of their history.
        const auto type = [&](CFindToolBar::Combo c, const char* text) {
            bar->combo(c)->lineEdit()->setText(text);
            Q_EMIT bar->combo(c)->lineEdit()->editingFinished();
        };
        std::size_t before = boxes.boxes.size();
        type(CFindToolBar::Edge, "0");
        ASSERT_EQ(boxes.boxes.size(), before + 1);
        EXPECT_EQ(boxes.boxes.back().text, corvanta::shell::loadText(61455));
        type(CFindToolBar::Edge, "65535");
        EXPECT_EQ(settings.GetFindEdgeAmount(), 65535);
        EXPECT_EQ(bar->combo(CFindToolBar::Edge)->itemText(0), "65535");
        before = boxes.boxes.size();
        type(CFindToolBar::Width, "wide");
        ASSERT_EQ(boxes.boxes.size(), before + 1);
        EXPECT_EQ(boxes.boxes.back().text, corvanta::shell::loadText(61463));
        type(CFindToolBar::Width, "2.5us");
        EXPECT_EQ(settings.GetFindWidthTimeValue(), 2500);
        before = boxes.boxes.size();
        type(CFindToolBar::Bus, "0xG");
        EXPECT_EQ(boxes.boxes.size(), before + 1);
        type(CFindToolBar::Bus, "0x1F");
        EXPECT_EQ(settings.GetFindBusValueBits(), "00011111");

        CFindToolBar::setFileChooser([&](QWidget*) { return conditionFile; });
        bar->kindCombo()->setCurrentIndex(5);
        bar->OnKindChosen();
        frame->OnCommand(cmd::PatternFile); // not for this kind: the command is off
        bar->kindCombo()->setCurrentIndex(8);
        bar->OnKindChosen();
        frame->OnCommand(cmd::PatternFile);
        EXPECT_EQ(bar->combo(CFindToolBar::File)->currentText(), conditionFile);
        bar->kindCombo()->setCurrentIndex(5);
        bar->OnKindChosen();
        frame->resize(1900, 900);
        settle(5);
        saveScreenshot(*bar, QStringLiteral("find-toolbar.png"));
        frame->close();
        app.ExitInstance();
    }
    profile.reopen();
    EXPECT_EQ(profile->getInt("Find", "FindEdgeItemAmount", 0), 20); // one new entry in, the oldest out
    EXPECT_EQ(profile->getString("Find", "FindEdgeItem0"), "65535");
    EXPECT_EQ(profile->getString("Find", "DetailFindItem0"), conditionFile.toStdString());
    EXPECT_EQ(profile->getInt("Find", "FindType", -1), 5);

    // The next start shows what was kept.
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CFindToolBar* bar = findBar(app.GetMainFrame());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kindCombo()->currentIndex(), 5);
    EXPECT_EQ(bar->combo(CFindToolBar::File)->itemText(0), conditionFile);
    EXPECT_EQ(bar->combo(CFindToolBar::Bus)->currentText(), "0x1F");
    app.GetMainFrame()->close();
    app.ExitInstance();
}

// The find boxes after a restart, with what a user leaves in the profile: "0x3" confirmed in the
// bus box, then "0x3f", then "0x3" again (the history 0x3f, 0x3, 0x0 and the value 0x3); a count
// of 1 below 10 in its list; a condition file listed below one whose name differs in case only.
// Each box shows the kept value, never an entry that merely begins with it, and F9 finds what the
// boxes show.
TEST_F(FindInProgram, AfterARestartEachBoxShowsTheKeptValueAndF9FindsIt) {
    QString rises;
    QString falls;
    {
        // The condition files name the instrument's signals: written while it is listed.
        CY_WriterApp app;
        CMainFrame* frame = startSized(app, "mso", 1);
        ASSERT_NE(frame, nullptr);
        const SignalLabel* clock = labelOf(GetDevicePtr(0), "Logic Analyzer_A0");
        ASSERT_NE(clock, nullptr);
        corvanta::finder::ConditionFileItem fall = riseOf(clock);
        fall.item.nFindType = corvanta::finder::TypeFall;
        rises = conditionFile("clock.yfd", {riseOf(clock)});
        falls = conditionFile("Clock.yfd", {fall});
        frame->close();
        app.ExitInstance();
    }
    profile.reopen();
    profile->writeInt("Find", "FindType", 5);
    profile->writeInt("Find", "FindCompare", 2); // ==
    profile->writeString("Find", "FindBusValue", "0x3");
    writeHistory("FindBusValueItemAmount", "FindBusValueItem", {"0x3f", "0x3", "0x0"});
    profile->writeInt("Find", "FindEdgeAmount", 1);
    writeHistory("FindEdgeItemAmount", "FindEdgeItem", {"10", "1"});
    profile->writeString("Find", "FindFilePath", rises.toStdString());
    writeHistory("DetailFindItemAmount", "DetailFindItem", {falls, rises});

    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso", 1);
    ASSERT_NE(frame, nullptr);
    // Pod B counts every 20 ns: each of its values comes about twice in a capture.
    ASSERT_NO_FATAL_FAILURE(feedCounter(app, 20e-9));
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));
    SharedMemControlHandle* device = GetDevicePtr(0);
    const CounterCapture capture(*device->pSharedMem);
    SignalLabel* podB = labelOf(device, "Logic AnalyzerPOD B");
    ASSERT_NE(podB, nullptr);
    CFindToolBar* bar = findBar(frame);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kindCombo()->currentIndex(), 5);
    EXPECT_EQ(bar->combo(CFindToolBar::Bus)->currentText().toStdString(), "0x3");
    EXPECT_EQ(bar->combo(CFindToolBar::Edge)->currentText().toStdString(), "1");
    EXPECT_EQ(bar->combo(CFindToolBar::File)->currentText().toStdString(), rises.toStdString());
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const std::size_t shown = boxes.boxes.size();

    // F9 on the bus: the first place after the centre where pod B's counter becomes 3.
    checkOnly(frame, podB);
    std::vector<std::int64_t> threes;
    for (const auto& [time, value] : capture.podB)
        if (value == 3)
            threes.push_back(time);
    ASSERT_FALSE(threes.empty());
    ASSERT_NO_FATAL_FAILURE(centreAt(threes.front() - 100));
    const auto firstAfter = [](const std::vector<std::int64_t>& times, std::int64_t t) {
        const auto at = std::upper_bound(times.begin(), times.end(), t);
        return at == times.end() ? std::numeric_limits<std::int64_t>::min() : *at;
    };
    std::int64_t expected = firstAfter(threes, pane->GetCentrePosition());
    ASSERT_NE(expected, std::numeric_limits<std::int64_t>::min());
    QTest::keyClick(frame, Qt::Key_F9);
    settle();
    EXPECT_EQ(pane->GetCentrePosition(), expected);

    // F9 with the condition file: the clock's next rise.
    bar->kindCombo()->setCurrentIndex(8);
    bar->OnKindChosen();
    EXPECT_EQ(bar->combo(CFindToolBar::File)->currentText().toStdString(), rises.toStdString());
    expected = firstAfter(capture.rises, pane->GetCentrePosition());
    ASSERT_NE(expected, std::numeric_limits<std::int64_t>::min());
    QTest::keyClick(frame, Qt::Key_F9);
    settle();
    EXPECT_EQ(pane->GetCentrePosition(), expected);
    EXPECT_EQ(boxes.boxes.size(), shown) << "no message";
    frame->close();
    app.ExitInstance();
}

// A pulse width is searched as the box shows it, in whole nanoseconds (the store's steps): a width
// between two ("10.5ns") is refused as any other width that is no time, the settings keeping the
// width before it and the box taking the keyboard back; a profile holding one starts with the
// default width. On a file with high pulses of 30 ns (10 to 40) and 10 ns (70 to 80), "< 11ns"
// and "== 10ns" find the short one.
TEST_F(FindInProgram, AWidthBetweenTwoNanosecondsIsRefusedAndAWholeOneFindsItsPulse) {
    profile->writeString("Find", "FindWidthTime", "10.5ns");
    profile->writeInt("Find", "FindWidthTimeItemAmount", 1);
    profile->writeString("Find", "FindWidthTimeItem0", "10.5ns");
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "none", 0);
    ASSERT_NE(frame, nullptr);
    CViewSettings& settings = *app.viewSettings;
    CFindToolBar* bar = findBar(frame);
    ASSERT_NE(bar, nullptr);
    QComboBox* width = bar->combo(CFindToolBar::Width);
    EXPECT_EQ(settings.GetFindWidthTimeText(), "1ns");
    EXPECT_EQ(settings.GetFindWidthTimeValue(), 1);
    EXPECT_EQ(width->currentText().toStdString(), "1ns");
    const auto refusals = [this] {
        return std::count_if(boxes.boxes.begin(), boxes.boxes.end(),
                             [](const auto& box) { return box.text == corvanta::shell::loadText(61463); });
    };
    EXPECT_EQ(refusals(), 0) << "a start tells nothing";
    const SignalLabel* g = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPulses(app, frame, g));

    bar->kindCombo()->setCurrentIndex(3); // a high pulse
    bar->OnKindChosen();
    ASSERT_TRUE(width->isEnabled());
    const auto compare = [bar](int index) {
        bar->combo(CFindToolBar::Compare)->setCurrentIndex(index);
        Q_EMIT bar->combo(CFindToolBar::Compare)->activated(index);
    };
    // Typed into the box and confirmed with Enter, as a user does: the keys go to the box, which has
    // the keyboard while its text is edited.
    const auto type = [width](const char* text) {
        width->setFocus();
        width->lineEdit()->selectAll();
        QTest::keyClicks(width, QString::fromLatin1(text));
        QTest::keyClick(width, Qt::Key_Return);
    };

    compare(1); // <
    type("11ns");
    ASSERT_EQ(settings.GetFindWidthTimeText(), "11ns");
    ASSERT_EQ(settings.GetFindWidthTimeValue(), 11);
    findFrom(frame, 50, Qt::Key_F9, 80);

    type("10.5ns");
    EXPECT_EQ(refusals(), 1);
    EXPECT_EQ(settings.GetFindWidthTimeText(), "11ns");
    EXPECT_EQ(settings.GetFindWidthTimeValue(), 11);
    EXPECT_TRUE(waitUntil([width] { return width->lineEdit()->hasFocus(); }, 5000));

    compare(2); // ==
    type("10ns");
    EXPECT_EQ(refusals(), 1);
    ASSERT_EQ(settings.GetFindWidthTimeValue(), 10);
    findFrom(frame, 50, Qt::Key_F9, 80);
    findFrom(frame, 90, Qt::Key_F8, 70);
    frame->close();
    app.ExitInstance();
}

// Condition files "rise of g, a time, fall of g" on the pulses file (g high for 30 ns from 10 and for
// 10 ns from 70), found with F9 from the start and F8 from the end. A time the finder cannot search
// as written, one finer than a nanosecond or one with a second point, is named as unreadable both
// ways and never finds the 10 ns pulse; "< 11ns" and "= 10ns" find it both ways.
TEST_F(FindInProgram, ATimeConditionIsSearchedAsWrittenOrNamedAsUnreadable) {
    using corvanta::finder::ConditionFileItem;
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "none", 0);
    ASSERT_NE(frame, nullptr);
    const SignalLabel* g = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPulses(app, frame, g));
    CFindToolBar* bar = findBar(frame);
    ASSERT_NE(bar, nullptr);
    bar->kindCombo()->setCurrentIndex(8);
    bar->OnKindChosen();
    struct Case {
        const char* file;
        const char* time;
        bool readable;
    };
    const Case cases[] = {
        {"t1.yfd", " < 10.0005ns", false}, {"t2.yfd", " = 10.0005ns", false}, {"t3.yfd", " = 0.01.5us", false},
        {"t4.yfd", " < 11ns", true},       {"t5.yfd", " = 10ns", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        ConditionFileItem time;
        time.item.nFindType = corvanta::finder::TypeTime;
        time.item.strValue = c.time;
        ConditionFileItem fall = riseOf(g);
        fall.item.nFindType = corvanta::finder::TypeFall;
        // Chosen as a user chooses one: the toolbar's command and its file dialog.
        const QString path = conditionFile(c.file, {riseOf(g), time, fall});
        CFindToolBar::setFileChooser([path](QWidget*) { return path; });
        ASSERT_TRUE(frame->OnCommand(cmd::PatternFile));
        ASSERT_EQ(bar->combo(CFindToolBar::File)->currentText(), path);
        if (c.readable) {
            findFrom(frame, 0, Qt::Key_F9, 80);
            findFrom(frame, 100, Qt::Key_F8, 80);
            EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
            continue;
        }
        const QString line =
            QStringLiteral("- the value \"%1\" of step 2 cannot be read: that condition never matches.")
                .arg(QLatin1String(c.time));
        for (const auto& [centre, key] :
             {std::pair{std::int64_t{0}, Qt::Key_F9}, std::pair{std::int64_t{100}, Qt::Key_F8}}) {
            ASSERT_NO_FATAL_FAILURE(centreAt(centre));
            boxes.boxes.clear();
            QTest::keyClick(frame, key);
            ASSERT_TRUE(waitUntil([&] { return nothingFoundShown(0); }, 5000));
            ASSERT_FALSE(boxes.boxes.empty());
            EXPECT_TRUE(boxes.boxes[0].text.contains(path)) << boxes.boxes[0].text.toStdString();
            EXPECT_TRUE(boxes.boxes[0].text.contains(line)) << boxes.boxes[0].text.toStdString();
            EXPECT_EQ(pane->GetCentrePosition(), centre);
        }
        boxes.boxes.clear();
    }
    frame->close();
    app.ExitInstance();
}

// An entry of a find box's list that its setter refuses, chosen from the drop-down: the box shows
// the value in use again, unmodified, and F9 and F8 search what it shows. The width list holds
// "10.5ns" (a profile written before widths were whole nanoseconds): one refusal box, and "> 2ns"
// still finds the 10 ns pulse that "> 10.5ns" would not. The bus list holds "0xq" (no pattern): one
// box of its own. The file list holds a file since deleted: no box, and the file in use is searched.
TEST_F(FindInProgram, ARefusedEntryOfABoxsListGivesWayToTheValueInUse) {
    using corvanta::finder::ConditionFileItem;
    // The condition file in use names g of the pulses file: it is written while that is open.
    QString rises;
    QString gone = dir.filePath(QStringLiteral("gone.yfd"));
    {
        CY_WriterApp app;
        CMainFrame* frame = startSized(app, "none", 0);
        ASSERT_NE(frame, nullptr);
        const SignalLabel* g = nullptr;
        ASSERT_NO_FATAL_FAILURE(openPulses(app, frame, g));
        rises = conditionFile("rises.yfd", {riseOf(g)});
        conditionFile("gone.yfd", {riseOf(g)});
        frame->close();
        app.ExitInstance();
    }
    ASSERT_TRUE(QFile::remove(gone));
    profile.reopen();
    profile->writeInt("Find", "FindType", 3);    // a high pulse
    profile->writeInt("Find", "FindCompare", 0); // >
    profile->writeString("Find", "FindWidthTime", "2ns");
    writeHistory("FindWidthTimeItemAmount", "FindWidthTimeItem", {"2ns", "10.5ns"});
    profile->writeString("Find", "FindBusValue", "0x3");
    writeHistory("FindBusValueItemAmount", "FindBusValueItem", {"0x3", "0xq"});
    profile->writeString("Find", "FindFilePath", rises.toStdString());
    writeHistory("DetailFindItemAmount", "DetailFindItem", {rises, gone});

    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "none", 0);
    ASSERT_NE(frame, nullptr);
    CViewSettings& settings = *app.viewSettings;
    CFindToolBar* bar = findBar(frame);
    ASSERT_NE(bar, nullptr);
    const SignalLabel* g = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPulses(app, frame, g));
    boxes.boxes.clear();
    const auto count = [this](unsigned id) {
        return std::count_if(boxes.boxes.begin(), boxes.boxes.end(),
                             [id](const auto& box) { return box.text == corvanta::shell::loadText(id); });
    };
    const auto showsInUse = [bar](CFindToolBar::Combo which, const QString& inUse) {
        QComboBox* box = bar->combo(which);
        EXPECT_EQ(box->currentText(), inUse);
        if (box->lineEdit()) {
            EXPECT_EQ(box->lineEdit()->text(), inUse);
            EXPECT_FALSE(box->lineEdit()->isModified());
        }
    };

    // The width.
    QComboBox* width = bar->combo(CFindToolBar::Width);
    ASSERT_TRUE(width->isEnabled());
    ASSERT_EQ(width->currentText(), "2ns");
    ASSERT_NO_FATAL_FAILURE(chooseFromList(width, QStringLiteral("10.5ns")));
    EXPECT_EQ(count(61463), 1);
    EXPECT_EQ(settings.GetFindWidthTimeText(), "2ns");
    showsInUse(CFindToolBar::Width, QStringLiteral("2ns"));
    findFrom(frame, 50, Qt::Key_F9, 80);
    findFrom(frame, 90, Qt::Key_F8, 70);
    EXPECT_EQ(count(61463), 1);
    showsInUse(CFindToolBar::Width, QStringLiteral("2ns"));

    // The bus value: the settings tell of the refused entry.
    bar->kindCombo()->setCurrentIndex(5);
    bar->OnKindChosen();
    boxes.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(chooseFromList(bar->combo(CFindToolBar::Bus), QStringLiteral("0xq")));
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(settings.GetFindBusValueText(), "0x3");
    showsInUse(CFindToolBar::Bus, QStringLiteral("0x3"));
    for (const Qt::Key key : {Qt::Key_F9, Qt::Key_F8}) {
        QTest::keyClick(frame, key);
        settle();
    }
    EXPECT_EQ(count(61446), 1) << "not refused again";
    showsInUse(CFindToolBar::Bus, QStringLiteral("0x3"));

    // The condition file: no box.
    bar->kindCombo()->setCurrentIndex(8);
    bar->OnKindChosen();
    boxes.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(chooseFromList(bar->combo(CFindToolBar::File), gone));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(settings.GetFindFilePath(), rises.toStdString());
    showsInUse(CFindToolBar::File, rises);
    findFrom(frame, 50, Qt::Key_F9, 70);
    findFrom(frame, 60, Qt::Key_F8, 10);
    EXPECT_TRUE(boxes.boxes.empty());
    showsInUse(CFindToolBar::File, rises);

    frame->close();
    app.ExitInstance();
    profile.reopen();
    EXPECT_EQ(profile->getString("Find", "FindWidthTime"), "2ns");
    EXPECT_EQ(profile->getString("Find", "FindBusValue"), "0x3");
    EXPECT_EQ(profile->getString("Find", "FindFilePath"), rises.toStdString());
}

} // namespace

// A pattern file deleted after it was chosen is named as missing, before "Nothing was found.":
// the search did not run, it did not find nothing.
TEST_F(FindInProgram, ADeletedPatternFileIsNamedAsMissingBeforeNothingWasFound) {
    CY_WriterApp app;
    CMainFrame* frame = startWithCounterCapture(app);
    ASSERT_NE(frame, nullptr);
    const SignalLabel* clock = labelOf(GetDevicePtr(0), "Logic Analyzer_A0");
    ASSERT_NE(clock, nullptr);
    CViewSettings& settings = *app.viewSettings;
    settings.SetFindType(8);
    const QString path = conditionFile("deleted.yfd", {riseOf(clock)});
    ASSERT_TRUE(settings.SetFindFilePath(path.toStdString()));
    ASSERT_TRUE(QFile::remove(path));
    boxes.boxes.clear();
    const std::int64_t stay = pane->GetCentrePosition();
    frame->OnCommand(cmd::FindNext);
    settle();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(path)) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains("cannot be found")) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(nothingFoundShown(1));
    EXPECT_EQ(pane->GetCentrePosition(), stay);
    frame->close();
    app.ExitInstance();
}

// A condition file that cannot be searched says why on F9, and no "Nothing was found." follows:
// a loop that goes back to itself, and a set whose last step is a time condition. The view stays.
TEST_F(FindInProgram, APatternFileThatCannotBeSearchedSaysWhyOnF9) {
    CY_WriterApp app;
    CMainFrame* frame = startWithCounterCapture(app);
    ASSERT_NE(frame, nullptr);
    const SignalLabel* clock = labelOf(GetDevicePtr(0), "Logic Analyzer_A0");
    ASSERT_NE(clock, nullptr);
    CViewSettings& settings = *app.viewSettings;
    settings.SetFindType(8);
    corvanta::finder::ConditionFileItem loop;
    loop.item.nFindType = corvanta::finder::TypeLoop;
    loop.item.strValue = "Loop-Step: 2 Time: 1";
    corvanta::finder::ConditionFileItem time;
    time.item.nFindType = corvanta::finder::TypeTime;
    time.item.strValue = " > 5ns";
    const std::pair<QString, const char*> sets[] = {
        {conditionFile("self-loop.yfd", {riseOf(clock), loop}), "the loop at step 2 goes back to step 2"},
        {conditionFile("time-last.yfd", {riseOf(clock), time}), "the time condition at step 2 is the last step"},
    };
    for (const auto& [path, says] : sets) {
        SCOPED_TRACE(says);
        ASSERT_TRUE(settings.SetFindFilePath(path.toStdString()));
        boxes.boxes.clear();
        const std::int64_t stay = pane->GetCentrePosition();
        QTest::keyClick(frame, Qt::Key_F9);
        settle();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("The search cannot run: ") + says))
            << boxes.boxes[0].text.toStdString();
        EXPECT_FALSE(nothingFoundShown(0));
        EXPECT_EQ(pane->GetCentrePosition(), stay);
    }
    frame->close();
    app.ExitInstance();
}
