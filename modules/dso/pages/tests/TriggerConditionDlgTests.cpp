/*
 * Drives the trigger condition dialog the way a user would, with key and mouse clicks, against a
 * page device wrapping a fresh device's app. The tests cover its opening state, OK validation over
 * a table of comparisons and time texts, recovery after a refused entry, Cancel, and a screenshot.
 * Results are read back from the app's Setting(), and shown messages from boxes. The fixture's
 * SetUp shows and activates the dialog, and every key click relies on that, so a test that hides
 * the dialog must show and activate it again before typing.
 */
#include "DsoNormalPageFixture.h"

#include "pages/DsoPageStrings.h"

#include <QLabel>

using corvanta::test::settle;
namespace ids = DsoPageStrings;

namespace {

// The dialog over the settings of a device, shown and active as the page shows it.
class TriggerConditionTest : public DsoControlBarTest {
protected:
    void SetUp() override {
        DsoControlBarTest::SetUp();
        dev = &makeDevice(1);
        pageDevice = DsoPageDevice(dev->app.get());
        dialog = std::make_unique<CTriggerConditionDlg>(frame.get());
        dialog->SetDevice(&pageDevice);
        dialog->show();
        dialog->activateWindow();
        // Key clicks go to the focused widget of the active window, so no test may run until the
        // dialog is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    void TearDown() override {
        // The dialog is destroyed first, ahead of the base fixture's own tear-down.
        dialog.reset();
        DsoControlBarTest::TearDown();
    }

    // Chooses a comparison with the arrow keys (-1: none, as the dialog may open with).
    void compare(int item) {
        QComboBox* list = dialog->comparison();
        // Keys cannot clear a selection, so -1 is set directly.
        if (item < 0) {
            list->setCurrentIndex(-1);
            return;
        }
        list->setFocus();
        // One Down press from no selection lands on the first item, and each further press moves
        // one step, so reaching item 6 from 0 takes six presses. The guard of 20 stops the loop if
        // an item can never be reached, and the assert then fails.
        if (list->currentIndex() < 0)
            QTest::keyClick(list, Qt::Key_Down);
        for (int guard = 0; list->currentIndex() != item && guard < 20; ++guard)
            QTest::keyClick(list, list->currentIndex() < item ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(list->currentIndex(), item);
    }
    static void type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        // Ctrl+A selects the old text so the typed text replaces it, and for an empty text the
        // Delete key clears the selection instead.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }
    void ok() {
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        // Processing events lets the dialog close or raise its message before the caller checks
        // the result.
        QCoreApplication::processEvents();
    }

    Device* dev = nullptr;
    DsoPageDevice pageDevice;
    std::unique_ptr<CTriggerConditionDlg> dialog;
};

TEST_F(TriggerConditionTest, OpensOnTheStoredComparisonWithTheRowsItTakes) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("觸發內容"));
    EXPECT_EQ(dialog->comparison()->currentText(), QStringLiteral(">"));
    EXPECT_EQ(dialog->comparison()->count(), 9);
    EXPECT_EQ(dialog->time1()->text(), QStringLiteral("10ns"));
    EXPECT_TRUE(dialog->time1()->isVisible());
    EXPECT_FALSE(dialog->time2()->isVisible());

    // "範圍內" takes two times; ">" again hides the second, whose text stays and is stored.
    compare(6);
    EXPECT_EQ(dialog->comparison()->currentText(), QStringLiteral("範圍內"));
    EXPECT_TRUE(dialog->time2()->isVisible() && dialog->time2()->isEnabled());
    type(dialog->time2(), QStringLiteral("3us"));
    compare(0);
    EXPECT_FALSE(dialog->time2()->isVisible());
    EXPECT_EQ(dialog->time2()->text(), QStringLiteral("3us"));
    ok();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dev->app->Setting().sPulseWidthTimeValue2, "3us");

    // A stored comparison out of range selects nothing and shows no time.
    pageDevice.set(DsoPageDevice::PulseWidthCompare, 9);
    CTriggerConditionDlg other(frame.get());
    other.SetDevice(&pageDevice);
    EXPECT_EQ(other.comparison()->currentIndex(), -1);
    // Visibility only says something once the dialog is shown, because a child of a hidden dialog
    // is never visible.
    other.show();
    EXPECT_FALSE(other.time1()->isVisible());
    EXPECT_FALSE(other.time2()->isVisible());
}

// OK takes the comparison and both texts as typed, or stays open with the focus where the input
// is to be mended and, for a text that is there but no usable time, says which times it takes.
TEST_F(TriggerConditionTest, OkTakesOnlyTimesTheTriggerCanCount) {
    enum Focus { List, Time1, Time2 };
    struct Case {
        int item;
        const char* time1;
        const char* time2;
        bool accepted;
        // A refusal carries either no message (0) or one of the string ids, and focus names the
        // widget expected to hold the focus after a refusal.
        unsigned int message; // 0: none
        Focus focus;
    };
    // Rows with this id expect the message to end in "10ns~167mS": 5ns and 200ms are refused with
    // it, while 10ns and 167mS are taken.
    const unsigned int range = ids::IdsTimeRange;
    const Case cases[] = {
        // One time: the second, hidden, keeps its text.
        {0, "10ns", "10ns", true, 0, Time1},
        {3, "167mS", "10ns", true, 0, Time1},
        {5, "1 uS", "10ns", true, 0, Time1},
        {1, "5ns", "", false, range, Time1},
        {1, "200ms", "", false, range, Time1},
        {2, "abc", "", false, range, Time1},
        {4, "", "", false, 0, Time1},
        {6, "50us", "100us", true, 0, Time2},
        {7, "50us", "abc", false, 0, Time2},
        {7, "", "100us", false, 0, Time2},
        {7, "5ns", "100us", false, range, Time2},
        // Time texts the unit helpers take but the trigger cannot count: no conversion, beyond
        // its counter.
        {8, "50us", "5ks", false, range, Time2},
        {8, "50us", "2s", false, range, Time2},
        {8, "50us", "167ms", true, 0, Time2},
        {-1, "50us", "", false, ids::IdsChooseComparison, List},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " " + c.time1 + " " + c.time2);
        // Each row starts from comparison 0 with both times "10ns", and SetDevice loads that state
        // into the dialog, so a refused row must leave exactly these values stored.
        pageDevice.setPulseWidth(0, "10ns", "10ns");
        dialog->SetDevice(&pageDevice);
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        // Cleared so only the messages raised by this row are counted.
        boxes.clear();
        compare(c.item);
        type(dialog->time1(), QString::fromLatin1(c.time1));
        type(dialog->time2(), QString::fromLatin1(c.time2));
        ok();
        // An accepted OK hides the dialog, while a refused one leaves it open.
        EXPECT_EQ(dialog->isVisible(), !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(dev->app->Setting().nPulseWidthCompareType, c.item);
            EXPECT_EQ(dev->app->Setting().sPulseWidthTimeValue1, c.time1);
            EXPECT_EQ(dev->app->Setting().sPulseWidthTimeValue2, c.time2);
        } else {
            EXPECT_EQ(dev->app->Setting().nPulseWidthCompareType, 0);
            EXPECT_EQ(dev->app->Setting().sPulseWidthTimeValue1, "10ns");
            EXPECT_EQ(dev->app->Setting().sPulseWidthTimeValue2, "10ns");
            QWidget* focused = c.focus == List    ? static_cast<QWidget*>(dialog->comparison())
                               : c.focus == Time1 ? static_cast<QWidget*>(dialog->time1())
                                                  : static_cast<QWidget*>(dialog->time2());
            EXPECT_TRUE(focused->hasFocus());
        }
        if (c.message == 0) {
            EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].toStdString());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            // Only the range message gets the limits appended, for example IdsTimeRange's text
            // followed by "10ns~167mS". Any other id must match its bundle text alone.
            const QString expected = text(c.message) + (c.message == range ? QStringLiteral("10ns~167mS") : QString());
            EXPECT_EQ(boxes[0], expected);
        }
    }
}

TEST_F(TriggerConditionTest, AfterARefusedTimeTheNextTimeTypedReplacesIt) {
    struct Case {
        int item;
        const char* time1;
        const char* time2;
        const char* next; // typed straight after the refusal, into the edit that has the focus
        const char* taken1;
        const char* taken2;
    };
    const Case cases[] = {
        {1, "5ns", "10ns", "20ns", "20ns", "10ns"},
        {7, "50us", "abc", "100us", "50us", "100us"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        compare(c.item);
        type(dialog->time1(), QString::fromLatin1(c.time1));
        type(dialog->time2(), QString::fromLatin1(c.time2));
        ok();
        ASSERT_TRUE(dialog->isVisible());
        // After a refusal the focus sits in the edit the dialog refused, which is time1 for "5ns"
        // and time2 for "abc".
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused == dialog->time1() || focused == dialog->time2());
        // No Ctrl+A is sent here: time1 ending as "20ns" rather than "5ns20ns" shows the refused
        // text was left selected.
        QTest::keyClicks(focused, QString::fromLatin1(c.next));
        ok();
        EXPECT_FALSE(dialog->isVisible()) << "the time typed after the refusal is taken";
        EXPECT_EQ(dev->app->Setting().sPulseWidthTimeValue1, c.taken1);
        EXPECT_EQ(dev->app->Setting().sPulseWidthTimeValue2, c.taken2);
        // The settings are not reset between rows, but each row types both times, so the stored
        // "20ns" from the first row does not affect the second.
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
}

TEST_F(TriggerConditionTest, CancelChangesNothing) {
    compare(8);
    type(dialog->time1(), QStringLiteral("20us"));
    type(dialog->time2(), QStringLiteral("40us"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // The typed comparison 8 and "20us" are dropped, and the stored 0 and "10ns" remain.
    EXPECT_EQ(dev->app->Setting().nPulseWidthCompareType, 0);
    EXPECT_EQ(dev->app->Setting().sPulseWidthTimeValue1, "10ns");
}

TEST_F(TriggerConditionTest, DialogScreenshot) {
    // Comparison 6 shows both time edits, so every label and both edits appear in the screenshot.
    compare(6);
    type(dialog->time1(), QStringLiteral("1us"));
    type(dialog->time2(), QStringLiteral("2.5 uS"));
    settle(30);
    for (auto* label : dialog->findChildren<QLabel*>())
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
    ASSERT_TRUE(corvanta::test::saveScreen(dialog->grab().toImage(), "dso-trigger-dialog.png"));
}

} // namespace
