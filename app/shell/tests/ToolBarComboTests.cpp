// The combo boxes of the time-bar, zoom and edit toolbars: the bar list following the view
// settings, going to a chosen bar, the time/div list showing the active pane's step, and the
// keyboard that hands the focus back to the pane.
#include "FrameTestSupport.h"
#include "TestProfile.h"

#include "shell/EditToolBar.h"
#include "shell/FindToolBar.h"
#include "shell/NumberComboBox.h"
#include "shell/ShellUi.h"
#include "shell/TimeBarToolBar.h"
#include "shell/ZoomToolBar.h"

#include "controls/ImageComboBox.h"
#include "messages/Messages.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace frametest;
using corvanta::MessageTarget;

namespace {

class ToolBarCombos : public ::testing::Test {
protected:
    void SetUp() override {
        CWaveSplitterWnd::Hooks hooks;
        hooks.createView = [this](QWidget* parent) { return new CY_WriterView(&host, parent); };
        frame = makeFrame(QSize(900, 500));
        splitter = new CWaveSplitterWnd(std::move(hooks));
        host.splitter = splitter;
        frame->setCentralWidget(splitter);
        ASSERT_TRUE(splitter->CreateFirstPane());
        bars = new CTimeBarToolBar(&host, frame.get());
        bars->LoadToolBar(174, {32780, 0, 32814, 32848, 32849});
        zoom = new CZoomToolBar(&host, frame.get());
        zoom->LoadToolBar(170, {32775, 0, 32774, 32781, 32779, 32795, 32786, 32856});
        edit = new CEditToolBar(&host, frame.get());
        edit->LoadToolBar(165, {0, 32816, 32817});
        frame->addToolBar(bars);
        frame->addToolBar(zoom);
        frame->addToolBar(edit);
        frame->show();
        frame->activateWindow();
        settle();
        pane()->OnSetZoomIndex(9);
        settings().ClearTimeBars();
    }
    void TearDown() override {
        host.splitter = nullptr;
        frame.reset();
    }
    CViewSettings& settings() { return host.settings; }
    // The find toolbar over a host's settings, on the frame with its combos placed.
    CFindToolBar* addFindBar(corvanta::DisplayHost& over) {
        auto* find = new CFindToolBar(&over, frame.get());
        find->LoadToolBar(176, {32844, 0, 0, 0, 0, 32792, 32791});
        frame->addToolBar(find);
        find->PlaceCombos();
        return find;
    }
    CY_WriterView* pane() { return splitter->GetPane(0, 0); }
    std::size_t posted(unsigned message) { return host.sink.count(message); }

    TestHost host;
    std::unique_ptr<QMainWindow> frame;
    CWaveSplitterWnd* splitter = nullptr;
    CTimeBarToolBar* bars = nullptr;
    CZoomToolBar* zoom = nullptr;
    CEditToolBar* edit = nullptr;
};

// A host whose view settings and find toolbar count the messages they show.
struct CountingHost : TestHost {
    CountingHost() : own(counting(messages)) {}
    CViewSettings& viewSettings() override { return own; }
    void showInfoBox(unsigned) override { ++messages; }
    static CViewSettings::Services counting(int& count) {
        CViewSettings::Services services;
        services.showInputErrorBox = [&count](unsigned, const std::string&) { ++count; };
        return services;
    }
    int messages = 0;
    CViewSettings own;
};

// A find box's history in the profile, entry 0 first.
void writeFindHistory(corvanta::Profile& profile, CFindToolBar::Combo box, const QStringList& entries) {
    struct Keys {
        const char* count;
        const char* item;
    };
    const Keys keys = box == CFindToolBar::Width  ? Keys{"FindWidthTimeItemAmount", "FindWidthTimeItem"}
                      : box == CFindToolBar::Bus  ? Keys{"FindBusValueItemAmount", "FindBusValueItem"}
                      : box == CFindToolBar::Edge ? Keys{"FindEdgeItemAmount", "FindEdgeItem"}
                                                  : Keys{"DetailFindItemAmount", "DetailFindItem"};
    profile.writeInt("Find", keys.count, static_cast<int>(entries.size()));
    for (int i = 0; i < entries.size(); ++i)
        profile.writeString("Find", keys.item + std::to_string(i), entries[i].toStdString());
}

TEST_F(ToolBarCombos, TheCombosStandOnTheirSeparators) {
    ASSERT_TRUE(bars->combo()->isVisible());
    // Item 1 of the time-bar toolbar: after the add button, before the remove button.
    EXPECT_LT(bars->widgetForAction(bars->FindCommand(32780))->x(), bars->combo()->x());
    EXPECT_LT(bars->combo()->x(), bars->widgetForAction(bars->FindCommand(32814))->x());
    EXPECT_LT(zoom->widgetForAction(zoom->FindCommand(32775))->x(), zoom->combo()->x());
    EXPECT_LT(zoom->combo()->x(), zoom->widgetForAction(zoom->FindCommand(32774))->x());
    EXPECT_FALSE(edit->combo()->isEnabled());
    EXPECT_EQ(edit->combo()->count(), 46);
    // Buttons made anew (large and small sizes) keep the combo in its place.
    zoom->LoadToolBar(212, {32775, 0, 32774, 32781, 32779, 32795, 32786, 32856}, QSize(32, 32));
    settle();
    EXPECT_TRUE(zoom->combo()->isVisible());
    EXPECT_LT(zoom->combo()->x(), zoom->widgetForAction(zoom->FindCommand(32774))->x());
}

TEST_F(ToolBarCombos, TheBarListFollowsTheSettingsAndGoesToTheBarChosen) {
    for (int n = 0; n < 11; ++n)
        settings().AddTimeBar(1000 * n);
    settings().drag.currentBar = -1; // the list changed without a current bar
    bars->OnIdleUpdate();
    ASSERT_EQ(bars->combo()->count(), 11);
    EXPECT_EQ(bars->combo()->currentIndex(), 10);
    EXPECT_EQ(bars->combo()->itemText(1).toStdString(), "A->1000");
    EXPECT_EQ(settings().drag.barListChanged, 0);

    // A moved bar becomes the current one; while a bar is dragged the selection follows it.
    settings().SetTimeBarTime(4, 4500);
    bars->OnIdleUpdate();
    EXPECT_EQ(bars->combo()->currentIndex(), 4);
    EXPECT_EQ(bars->combo()->itemText(4).toStdString(), "D->4500");
    settings().drag.dragging = 1;
    settings().drag.currentBar = 7;
    bars->OnIdleUpdate();
    EXPECT_EQ(bars->combo()->currentIndex(), 7);
    settings().drag.dragging = 0;

    // While the user has the list, a bar removed in the view leaves it alone until it loses the focus.
    bars->combo()->setFocus();
    settle();
    ASSERT_TRUE(bars->combo()->HasFocus());
    settings().RemoveLastTimeBar();
    bars->OnIdleUpdate();
    EXPECT_EQ(bars->combo()->count(), 11);
    pane()->setFocus();
    settle();
    bars->OnIdleUpdate();
    EXPECT_EQ(bars->combo()->count(), 10);

    // Choosing bar B scrolls the pane to it and gives the pane the keyboard.
    host.sink.clear();
    bars->combo()->setCurrentIndex(2);
    bars->OnChoice();
    EXPECT_EQ(pane()->GetStartPosition(), 2000 - pane()->GetHalfSpan());
    const auto focus = host.sink.messages(corvanta::WMU_VIEW_SET_FOCUS);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].target, MessageTarget(pane()));

    // No bars: an empty list.
    settings().ClearTimeBars();
    bars->OnIdleUpdate();
    EXPECT_EQ(bars->combo()->count(), 0);
}

TEST_F(ToolBarCombos, TheZoomComboShowsThePanesStepAndOnlyAnEntryOfItsListZooms) {
    CNumberComboBox* combo = zoom->combo();
    ASSERT_EQ(combo->count(), 46);
    EXPECT_EQ(combo->itemText(9).toStdString(), "1000ns");
    zoom->OnIdleUpdate();
    EXPECT_EQ(combo->currentText().toStdString(), "1000ns");

    // A typed text that is no entry does nothing when the combo is left.
    combo->setFocus();
    settle();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "1ms");
    host.sink.clear();
    pane()->setFocus();
    settle();
    EXPECT_EQ(posted(corvanta::WMU_SET_ZOOM_INDEX), 0u);

    // Escape hands the keyboard to the pane without a zoom.
    combo->setFocus();
    settle();
    combo->setCurrentIndex(12);
    host.sink.clear();
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(posted(corvanta::WMU_VIEW_SET_FOCUS), 1u);
    pane()->setFocus();
    settle();
    EXPECT_EQ(posted(corvanta::WMU_SET_ZOOM_INDEX), 0u);
    zoom->OnIdleUpdate();
    EXPECT_EQ(combo->currentText().toStdString(), "1000ns");

    // An entry chosen from the list: the pane gets the zoom index when the combo loses the focus.
    combo->setFocus();
    settle();
    combo->setCurrentIndex(12);
    host.sink.clear();
    pane()->setFocus();
    settle();
    const auto zooms = host.sink.messages(corvanta::WMU_SET_ZOOM_INDEX);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_EQ(zooms[0].target, MessageTarget(pane()));
    EXPECT_EQ(zooms[0].wParam, 12u);
    pane()->windowMessage(corvanta::WMU_SET_ZOOM_INDEX, 12, 0);
    EXPECT_EQ(pane()->GetZoomIndex(), 12);
    EXPECT_EQ(pane()->GetTimePerDiv(), settings().GetTimePerDivEntry(12));

    // Up opens the list; Enter hands the keyboard back.
    combo->setFocus();
    settle();
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_TRUE(combo->view()->isVisible());
    combo->hidePopup();
    host.sink.clear();
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(posted(corvanta::WMU_VIEW_SET_FOCUS), 1u);
}

} // namespace

namespace {

// The find toolbar's combos: the comparison is 40 pixels wide, every drop-down list at most 200
// pixels tall, and a list closed without a choice hands the keyboard back to the pane.
TEST_F(ToolBarCombos, FindCombosHaveTheirWidthsAndListsThatGiveTheFocusBack) {
    CFindToolBar* find = addFindBar(host);
    settle();
    EXPECT_EQ(find->combo(CFindToolBar::Compare)->width(), 40);
    EXPECT_EQ(find->combo(CFindToolBar::Kind)->width(), 60);
    EXPECT_EQ(find->combo(CFindToolBar::Edge)->width(), 80);

    settings().SetFindType(3); // width, comparison and edge count on the toolbar
    find->PlaceCombos();
    settle();
    QComboBox* width = find->combo(CFindToolBar::Width);
    ASSERT_TRUE(width->isVisible());
    for (int i = 0; i < 30; ++i)
        width->addItem(QStringLiteral("%1ns").arg(100 + i));
    QWidget* list = width->view()->window();
    width->showPopup();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    EXPECT_EQ(list->height(), CFindToolBar::DropHeight);
    saveScreenshot(*frame, QStringLiteral("find-toolbar-list.png"));

    // Closed without a choice: the pane gets the keyboard.
    host.sink.clear();
    width->hidePopup();
    EXPECT_TRUE(waitUntil([&] { return posted(corvanta::WMU_VIEW_SET_FOCUS) == 1; }));
    const auto focus = host.sink.messages(corvanta::WMU_VIEW_SET_FOCUS);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus[0].target, MessageTarget(pane()));

    // A short list keeps its own height; a choice from it is applied.
    QComboBox* compare = find->combo(CFindToolBar::Compare);
    QWidget* compareList = compare->view()->window();
    compare->showPopup();
    ASSERT_TRUE(waitUntil([&] { return compareList->isVisible(); }));
    EXPECT_LE(compareList->height(), CFindToolBar::DropHeight);
    // As the list reports a choice: it hides, then the entry is activated.
    compare->setCurrentIndex(2);
    compare->hidePopup();
    Q_EMIT compare->activated(2);
    settle();
    EXPECT_EQ(settings().GetFindCompare(), compare->currentIndex());
}

// A find toolbar built at a start, as after a restart: each box shows exactly the value its
// search uses. The entry equal to the kept value (never an earlier one that merely begins with
// it), else entry 0 when the settings take it, else the kept value itself; and no message.
TEST_F(ToolBarCombos, EachFindBoxShowsTheValueItsSearchUsesAfterARestart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString rises = dir.filePath(QStringLiteral("clock.yfd"));
    const QString falls = dir.filePath(QStringLiteral("Clock.yfd")); // another file here
    const QString gone = dir.filePath(QStringLiteral("gone.yfd"));
    for (const QString& path : {rises, falls}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    using Box = CFindToolBar::Combo;
    struct Case {
        const char* what;
        Box box;
        QStringList history; // entry 0 first
        QString kept;        // the settings' value when the toolbar is built ("" for no file)
        QString shown;       // what the box shows
        QString used;        // the settings' value then: what the search uses
    };
    const Case cases[] = {
        {"a bus value after one that begins with it", Box::Bus, {"0x3f", "0X3", "0x0"}, "0x3", "0X3", "0x3"},
        {"a count after one that begins with it", Box::Edge, {"10", "1"}, "1", "1", "1"},
        {"a path after one that differs in case only", Box::File, {falls, rises}, rises, rises, rises},
        {"a width written in another case", Box::Width, {"10ns", "1NS"}, "1ns", "1NS", "1ns"},
        {"no equal width: entry 0 is taken", Box::Width, {"2ns", "1ns"}, "5ns", "2ns", "2ns"},
        {"no file kept: entry 0 is taken", Box::File, {rises}, "", rises, rises},
        {"a width entry the settings refuse", Box::Width, {"wide"}, "5ns", "5ns", "5ns"},
        {"a bus entry the settings refuse", Box::Bus, {"0h1f"}, "0x5", "0x5", "0x5"},
        {"a count entry out of range", Box::Edge, {"0"}, "7", "7", "7"},
        {"a count entry that is no plain count", Box::Edge, {"1.5"}, "7", "7", "7"},
        {"a file entry gone", Box::File, {gone}, "", "", ""},
    };
    // A start tells the user nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProfile profile;
        writeFindHistory(profile.profile(), c.box, c.history);
        CountingHost kept;
        CViewSettings& s = kept.viewSettings();
        const std::string value = c.kept.toStdString();
        switch (c.box) {
        case Box::Width:
            ASSERT_TRUE(s.SetFindWidthTime(value));
            break;
        case Box::Bus:
            ASSERT_TRUE(s.SetFindBusValue(value));
            break;
        case Box::Edge:
            s.SetFindEdgeAmount(c.kept.toInt());
            break;
        default:
            ASSERT_TRUE(s.SetFindFilePath(value));
        }
        const auto used = [&] {
            switch (c.box) {
            case Box::Width:
                return QString::fromStdString(s.GetFindWidthTimeText());
            case Box::Bus:
                return QString::fromStdString(s.GetFindBusValueText());
            case Box::Edge:
                return QString::number(s.GetFindEdgeAmount());
            default:
                return QString::fromStdString(s.GetFindFilePath());
            }
        };
        ASSERT_EQ(used().toStdString(), c.kept.toStdString());

        const auto bar = std::make_unique<CFindToolBar>(&kept, nullptr);
        const QComboBox* box = bar->combo(c.box);
        EXPECT_EQ(box->currentText().toStdString(), c.shown.toStdString());
        EXPECT_EQ(used().toStdString(), c.used.toStdString());
        EXPECT_EQ(kept.messages, 0);
        for (const QString& entry : c.history)
            EXPECT_GE(box->findText(entry, Qt::MatchFixedString | Qt::MatchCaseSensitive), 0) << entry.toStdString();
    }
}

// A text typed into a find box and confirmed with Enter is applied once, as the user's edit, and
// refused at most once; also when it equals an entry of the box's list, which the box reports as
// that entry chosen as well. The settings keep the value before it; the box shows what was typed.
TEST_F(ToolBarCombos, ATypedTextConfirmedWithEnterIsRefusedOnce) {
    using Box = CFindToolBar::Combo;
    struct Case {
        const char* what;
        Box box;
        QStringList history;
        const char* typed;
        int refusals;
    };
    const Case cases[] = {
        {"a width between two nanoseconds, listed", Box::Width, {"1ns", "10.5ns"}, "10.5ns", 1},
        {"a width between two nanoseconds", Box::Width, {"1ns"}, "10.5ns", 1},
        {"a width that is no time, listed", Box::Width, {"1ns", "wide"}, "wide", 1},
        {"a bus value the settings refuse, listed", Box::Bus, {"0x0", "0h1f"}, "0h1f", 1},
        {"a bus value that is no pattern", Box::Bus, {"0x0"}, "0xG", 1},
        {"an edge count out of range", Box::Edge, {"1"}, "0", 1},
        {"a width taken, listed", Box::Width, {"1ns", "10ns"}, "10ns", 0},
    };
    int shown = 0;
    corvanta::shell::setMessageBoxObserver([&shown](const corvanta::shell::MessageBoxRequest&) {
        ++shown;
        return QMessageBox::Ok;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProfile profile;
        writeFindHistory(profile.profile(), c.box, c.history);
        CountingHost counting;
        CViewSettings& s = counting.viewSettings();
        s.SetFindType(c.box == Box::Bus ? 5 : 3);
        CFindToolBar* find = addFindBar(counting);
        QComboBox* box = find->combo(c.box);
        ASSERT_TRUE(box->isEnabled());
        const std::string before = c.box == Box::Width ? s.GetFindWidthTimeText()
                                   : c.box == Box::Bus ? s.GetFindBusValueText()
                                                       : std::to_string(s.GetFindEdgeAmount());
        shown = 0;
        // The keys go to the box, which has the keyboard while its text is edited.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(counting.messages + shown, c.refusals);
        const std::string after = c.box == Box::Width ? s.GetFindWidthTimeText()
                                  : c.box == Box::Bus ? s.GetFindBusValueText()
                                                      : std::to_string(s.GetFindEdgeAmount());
        EXPECT_EQ(after, c.refusals ? before : std::string(c.typed));
        EXPECT_EQ(box->currentText().toStdString(), c.typed);
        delete find;
    }
    corvanta::shell::setMessageBoxObserver({});
}

// A toolbar deleted while one of its boxes holds the keyboard with a typed text (the frame going
// at exit): the box loses the focus while the toolbar's base class deletes it, and nothing of that
// reaches the half-gone toolbar: the typed text is not applied and nothing is said.
TEST_F(ToolBarCombos, AToolBarDeletedWhileItsBoxHoldsTheKeyboardTakesNothingFromIt) {
    int shown = 0;
    corvanta::shell::setMessageBoxObserver([&shown](const corvanta::shell::MessageBoxRequest&) {
        ++shown;
        return QMessageBox::Ok;
    });
    struct Case {
        const char* what;
        const char* typed;
    };
    for (const Case& c : {Case{"a width the search would take", "20ns"}, Case{"a width it refuses", "10.5ns"}}) {
        SCOPED_TRACE(c.what);
        CountingHost counting;
        CViewSettings& s = counting.viewSettings();
        s.SetFindType(3);
        frame->addToolBarBreak(); // a row of its own, so that its boxes stand on the frame
        CFindToolBar* find = addFindBar(counting);
        QComboBox* box = find->combo(CFindToolBar::Width);
        const std::string before = s.GetFindWidthTimeText();
        ASSERT_TRUE(box->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return box->isVisible(); }));
        frame->activateWindow();
        box->setFocus();
        ASSERT_TRUE(waitUntil([&] { return box->hasFocus(); }));
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        shown = 0;
        delete find;
        EXPECT_EQ(s.GetFindWidthTimeText(), before);
        EXPECT_EQ(counting.messages + shown, 0);
    }
    {
        SCOPED_TRACE("the zoom box");
        const std::int64_t step = pane()->GetTimePerDiv();
        CNumberComboBox* combo = zoom->combo();
        combo->setFocus();
        ASSERT_TRUE(waitUntil([&] { return combo->hasFocus(); }));
        // An entry of its list other than the pane's step: a focus loss would zoom to it.
        const QString other = combo->itemText(combo->count() - 1);
        ASSERT_NE(other, combo->currentText());
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo, other);
        delete zoom;
        zoom = nullptr;
        EXPECT_EQ(pane()->GetTimePerDiv(), step);
        EXPECT_EQ(shown, 0);
    }
    corvanta::shell::setMessageBoxObserver({});
}

// An edge count typed with a fraction or a blank counts the whole number it begins with (as the
// C library's atoi reads it), never 0; once the box has no keyboard it shows that count.
TEST_F(ToolBarCombos, ATypedEdgeCountCountsTheWholeNumberItBeginsWith) {
    struct Case {
        const char* typed;
        int count;
    };
    const Case cases[] = {{"12.5", 12}, {"3.", 3}, {"1 2", 1}, {"65535.9", 65535}, {"7", 7}};
    settings().SetFindType(3);
    CFindToolBar* find = addFindBar(host);
    QComboBox* edge = find->combo(CFindToolBar::Edge);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        settings().SetFindEdgeAmount(1);
        edge->lineEdit()->selectAll();
        QTest::keyClicks(edge, QString::fromLatin1(c.typed));
        QTest::keyClick(edge, Qt::Key_Return);
        EXPECT_EQ(settings().GetFindEdgeAmount(), c.count);
        edge->clearFocus();
        find->OnIdleUpdate();
        EXPECT_EQ(edge->currentText().toStdString(), std::to_string(c.count));
    }
}

} // namespace

namespace {

// The part of an image that differs from another of the same size: its bounding box.
QRect differingPixels(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The comparison box is 40 pixels wide; each operator of its list is shown whole: what the box
// draws for an entry (the pixels that differ from the box showing nothing) is as wide and as tall
// as the text drawn on its own in the box's font.
TEST_F(ToolBarCombos, TheComparisonBoxShowsEachOperatorWhole) {
    CFindToolBar* find = addFindBar(host);
    settle();
    settings().SetFindType(3); // a pulse width compared with a time
    find->PlaceCombos();
    QComboBox* compare = find->combo(CFindToolBar::Compare);
    ASSERT_TRUE(waitUntil([&] { return compare->isVisible(); }));
    ASSERT_EQ(compare->width(), 40);
    QStringList listed;
    for (int i = 0; i < compare->count(); ++i)
        listed << compare->itemText(i);
    EXPECT_EQ(listed, (QStringList{">", "<", "==", ">=", "<=", "!="}));

    compare->setCurrentIndex(-1);
    const QImage empty = compare->grab().toImage();
    for (int i = 0; i < compare->count(); ++i) {
        const QString text = compare->itemText(i);
        SCOPED_TRACE(text.toStdString());
        compare->setCurrentIndex(i);
        const QRect shown = differingPixels(compare->grab().toImage(), empty);
        QImage alone(empty.size() * 3, QImage::Format_ARGB32);
        alone.fill(Qt::white);
        {
            QPainter painter(&alone);
            painter.setFont(compare->font());
            painter.setPen(Qt::black);
            painter.drawText(alone.rect(), Qt::AlignCenter, text);
        }
        QImage blank(alone.size(), QImage::Format_ARGB32);
        blank.fill(Qt::white);
        const QRect whole = differingPixels(alone, blank);
        EXPECT_NEAR(shown.width(), whole.width(), 1) << "shown " << shown.width() << " of " << whole.width();
        EXPECT_NEAR(shown.height(), whole.height(), 1);
    }
}

} // namespace
