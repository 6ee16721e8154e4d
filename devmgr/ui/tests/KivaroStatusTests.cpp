/*
 * Exercises the device-status page of the bar through the KivaroBarTest fixture. Devices are
 * added, status messages are handed to the page's windowMessage, and the tests read back row
 * texts, row data, the remembered selection and the messages the page leaves in the recording
 * sink. Rows are matched to devices by the address of each device's control block, passed as
 * wParam, never by index; the status and queued-report tests pin this down across removals and
 * re-creation. Clicks, buttons and the OnTimer enabling pass are driven directly or through QTest.
 * A fixture subclass hands sink messages to the page only when a test calls deliver, reproducing
 * the event loop's later delivery.
 */
#include "KivaroBarFixture.h"

#include "kit/ModuleHost.h"
#include "messages/Messages.h"

#include "controls/SCBMiniDockFrameWnd.h"

#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gmock/gmock.h>

using namespace kivarobartest;
using namespace corvanta;

namespace {

// The centre of a row in the list's viewport.
QPoint rowCentre(CKivaroStatus* page, int item) {
    // Maps a row index to the point at the centre of that row in viewport coordinates, so mouse
    // events hit that row; only meaningful for listed rows.
    return page->list()->visualItemRect(page->list()->topLevelItem(item)).center();
}

// Clicks the centre of a row with the left button and no modifiers, showing the list first so its
// rows have on-screen geometry.
void click(CKivaroStatus* page, int item) {
    page->list()->show();
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(page, item));
}

// Unlike click, does not show the list; its callers show the bar and settle beforehand.
void doubleClick(CKivaroStatus* page, int item) {
    QTest::mouseDClick(page->list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(page, item));
}

// Keeps only the wParam of each recorded message, in order, so ElementsAre can compare the
// selection reports as a plain sequence.
std::vector<WParam> wParams(const std::vector<RecordingMessageSink::Message>& messages) {
    std::vector<WParam> out;
    for (const auto& m : messages)
        out.push_back(m.wParam);
    return out;
}

} // namespace

// ---- The rows ----------------------------------------------------------------------------------------

TEST_F(KivaroBarTest, AddedDevicesAreListedInDeviceOrderWithNamesAndTheirModulesConnectStatus) {
    // Without a status argument the instrument is connected, as the first row's expected
    // "Connected" and "Normal" show.
    SharedMemControlHandle* mso = addInstrument(DEVICE_TYPE_MSO, 1);
    SharedMemControlHandle* la = addInstrument(DEVICE_TYPE_LA, 2, CONNECT_STATUS_NOT_FOUND);
    // A file device lists under its file name with status Normal and a single space in the work
    // column.
    SharedMemControlHandle* file = AddNormalFile("", "capture.ywv", NominateDeviceSketch("File"));
    ASSERT_TRUE(mso && la && file);

    ASSERT_EQ(page->itemCount(), 3);
    // Columns read name, the text shown for the sketch, connect status and work status; a device
    // not found reads Disconnect with work Disable.
    const std::vector<std::vector<std::string>> expected{
        {"MSO-3700-SN:A10001", "MSO0", "Connected", "Normal"},
        {"Tiko LA-SN:A10002", "LA0", "Disconnect", "Disable"},
        {"capture.ywv", "File0", "Normal", " "},
    };
    for (int item = 0; item < 3; ++item) {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(page->itemText(item, column).toStdString(), expected[item][column]) << item << "," << column;
        // Each row carries its device's control block as item data, and
        // GetDeviceListItemDeviceIndex maps that block back to its row index; a null block maps to
        // -1.
        EXPECT_EQ(page->itemData(item), GetDevicePtr(item));
        EXPECT_EQ(GetDeviceListItemDeviceIndex(GetDevicePtr(item)), item);
    }
    EXPECT_EQ(GetDeviceListItemDeviceIndex(nullptr), -1);
}

TEST_F(KivaroBarTest, StatusMessagesUpdateTheRowOfTheDeviceTheyName) {
    const WParam first = reinterpret_cast<WParam>(addInstrument(DEVICE_TYPE_MSO, 1));
    const WParam second = reinterpret_cast<WParam>(addInstrument(DEVICE_TYPE_MSO, 2));

    // Cases run in sequence on the same page, so each sees the state earlier ones left: the final
    // Running on the first device shows only after CONNECT_STATUS_CONNECTED has restored Normal.
    struct Case {
        unsigned int message;
        WParam device; // the device's control block
        LParam code;
        int item;
        const char* status;
        const char* work;
    };
    // A work code not among the named ones leaves a single space; disconnect, suspend,
    // power-no-good and inactive each set work to Disable, and inactive reads the same as
    // disconnect.
    const Case cases[] = {
        {WMU_DEVICE_WORK_STATUS, second, WORK_STATUS_RUNNING, 1, "Connected", "Running"},
        {WMU_DEVICE_WORK_STATUS, second, WORK_STATUS_WAIT_TRIGGER, 1, "Connected", "Wait Trigger"},
        {WMU_DEVICE_WORK_STATUS, second, WORK_STATUS_TRIGGERED, 1, "Connected", "Triggered"},
        {WMU_DEVICE_WORK_STATUS, second, WORK_STATUS_READ_SHOW_WAVE, 1, "Connected", "Read&Show Wave"},
        {WMU_DEVICE_WORK_STATUS, second, WORK_STATUS_SHOW_WAVE_OK, 1, "Connected", "Show Wave OK"},
        {WMU_DEVICE_WORK_STATUS, second, WORK_STATUS_STOP, 1, "Connected", "Stop"},
        {WMU_DEVICE_WORK_STATUS, second, 99, 1, "Connected", " "},
        {WMU_DEVICE_CONNECT_STATUS, first, CONNECT_STATUS_DISCONNECT, 0, "Disconnect", "Disable"},
        {WMU_DEVICE_CONNECT_STATUS, first, CONNECT_STATUS_SUSPEND, 0, "Suspend", "Disable"},
        {WMU_DEVICE_CONNECT_STATUS, first, CONNECT_STATUS_POWER_NO_GOOD, 0, "Power no good", "Disable"},
        {WMU_DEVICE_CONNECT_STATUS, first, CONNECT_STATUS_INACTIVE, 0, "Disconnect", "Disable"},
        {WMU_DEVICE_CONNECT_STATUS, first, CONNECT_STATUS_CONNECTED, 0, "Connected", "Normal"},
        {WMU_DEVICE_WORK_STATUS, first, WORK_STATUS_RUNNING, 0, "Connected", "Running"},
    };
    for (const Case& c : cases) {
        page->windowMessage(c.message, c.device, c.code);
        EXPECT_EQ(page->itemText(c.item, 2).toStdString(), c.status) << c.message << " " << c.code;
        EXPECT_EQ(page->itemText(c.item, 3).toStdString(), c.work) << c.message << " " << c.code;
    }
}

// A number is no name for a device: an index would name whatever device stands there when the
// message arrives.
TEST_F(KivaroBarTest, StatusMessagesForDevicesThatAreNotListedChangeNothing) {
    addInstrument(DEVICE_TYPE_MSO, 1);
    // A default-constructed block that was never added stands for an unlisted device; 0, 1, 57 and
    // -1 are passed too, so an index or sentinel must not be read as a row.
    const SharedMemControlHandle stranger{};
    for (WParam device :
         {WParam(0), WParam(1), WParam(57), static_cast<WParam>(-1), reinterpret_cast<WParam>(&stranger)}) {
        page->windowMessage(WMU_DEVICE_WORK_STATUS, device, WORK_STATUS_RUNNING);
        page->windowMessage(WMU_DEVICE_CONNECT_STATUS, device, CONNECT_STATUS_DISCONNECT);
    }
    // WMU_DEVICE_NEW_DATA is not one of the status messages and must leave the status columns as
    // they were.
    page->windowMessage(WMU_DEVICE_NEW_DATA, 0, WORK_STATUS_RUNNING);
    EXPECT_EQ(page->itemText(0, 2).toStdString(), "Connected");
    EXPECT_EQ(page->itemText(0, 3).toStdString(), "Normal");
}

// While the page's Remove button has dropped a row and the main window has not removed the device
// yet, rows and devices differ for a moment: a report still reaches the row of its own device.
TEST_F(KivaroBarTest, AStatusArrivingWhileARemovalIsOnItsWayReachesTheRightRow) {
    const WParam first = reinterpret_cast<WParam>(addInstrument(DEVICE_TYPE_MSO, 1));
    const WParam second = reinterpret_cast<WParam>(addInstrument(DEVICE_TYPE_MSO, 2));
    // Removing through the page drops row 0 at once while the device list still holds both
    // devices, the moment this test probes.
    SelectDeviceListItem(0);
    page->OnRemoveDevice();
    ASSERT_EQ(page->itemCount(), 1);

    // The second device's block now sits in row 0; the report is matched by block, so it lands
    // there.
    page->windowMessage(WMU_DEVICE_WORK_STATUS, second, WORK_STATUS_TRIGGERED);
    EXPECT_EQ(page->itemText(0, 0).toStdString(), "MSO-3700-SN:A10002");
    EXPECT_EQ(page->itemText(0, 3).toStdString(), "Triggered");
    // Device 0 is no longer listed: its report is dropped.
    page->windowMessage(WMU_DEVICE_WORK_STATUS, first, WORK_STATUS_STOP);
    EXPECT_EQ(page->itemText(0, 3).toStdString(), "Triggered");
}

// ---- Reports queued while a device is removed ----------------------------------------------------------

namespace {

// Four devices listed and shown "Running", each reporting through the status of its module (the
// kit's DeviceStatus, as every instrument module reports), the posted reports delivered as the
// program's event loop delivers them: later, in their order.
class QueuedReportsTest : public KivaroBarTest {
protected:
    // Routes the module host's and the app's posted messages into the recording sink, so reports
    // queue instead of reaching the page, then lists four running devices.
    void SetUp() override {
        KivaroBarTest::SetUp();
        ModuleHost::setMessageSink(&sink, mainWindow);
        CKivaroApp::instance().setMessageSink(&sink, mainWindow, page->target());
        listFourRunning();
    }
    // Each fake module's status is bound to the page and set connected and running; those setters
    // post reports to the sink, and deliver hands them over so every row reads Running before a
    // test begins.
    void listFourRunning() {
        for (std::uint8_t serial = 1; serial <= 4; ++serial)
            ASSERT_NE(addInstrument(DEVICE_TYPE_MSO, serial), nullptr);
        for (int d = 0; d < 4; ++d) {
            fake(d)->status.setKivaroPage(page->target());
            fake(d)->status.setConnectStatus(CONNECT_STATUS_CONNECTED);
            fake(d)->status.setRunStatus(1);
        }
        deliver();
        ASSERT_TRUE(rowsRead(3, "Running"));
    }
    // Clears the module host's sink before the base teardown, so later posts do not reach this
    // fixture's sink.
    void TearDown() override {
        ModuleHost::setMessageSink(nullptr, MessageTarget{});
        KivaroBarTest::TearDown();
    }

    // The reports posted to the page so far, handed to it now.
    void deliver() {
        // Takes a copy and clears the sink first, so reports the page posts while handling these
        // wait for the next deliver; messages addressed to other targets, such as the main window,
        // are dropped.
        const auto queued = sink.messages();
        sink.clear();
        for (const auto& m : queued)
            if (m.target == page->target())
                page->windowMessage(m.message, m.wParam, m.lParam);
    }
    // True when every row shows text in the given column, so an empty list reads true; rowsReading
    // below counts the matching rows instead.
    bool rowsRead(int column, const char* text) const {
        for (int item = 0; item < page->itemCount(); ++item)
            if (page->itemText(item, column) != QLatin1String(text))
                return false;
        return true;
    }
    int rowsReading(int column, const char* text) const {
        int n = 0;
        for (int item = 0; item < page->itemCount(); ++item)
            n += page->itemText(item, column) == QLatin1String(text) ? 1 : 0;
        return n;
    }
    // The remaining devices in their rows, each with its own state.
    void expectRemainingRowsRunning() {
        // After device 0 is removed, three rows must each hold their own block in order, and row 0
        // must show the second added device, the one that moved up.
        ASSERT_EQ(page->itemCount(), 3);
        for (int item = 0; item < 3; ++item) {
            EXPECT_EQ(page->itemData(item), GetDevicePtr(item));
            EXPECT_EQ(page->itemText(item, 2).toStdString(), "Connected") << item;
            EXPECT_EQ(page->itemText(item, 3).toStdString(), "Running") << item;
        }
        EXPECT_EQ(page->itemText(0, 0).toStdString(), "MSO-3700-SN:A10002");
    }
};

} // namespace

// Run All, then Remove Device at once: device 0 reports a state while its removal is on its way (its
// thread its end or its loss, or the device manager its state after an all-device call, here a run
// asked again that it does not take up). The report arrives after the device that followed it has
// moved into row 0, and must not be shown there.
TEST_F(QueuedReportsTest, AStatePostedBeforeARemovalDoesNotReachTheDeviceThatMovedUp) {
    // Each case posts exactly one report about device 0 before it is removed; shownNowhere is the
    // text that report would put in column if it landed on the device now in row 0.
    struct Case {
        const char* what;
        std::function<void()> report;
        int column;
        const char* shownNowhere;
    };
    const Case cases[] = {
        {"run status 0 from the module", [] { fake(0)->status.setRunStatus(0); }, 3, "Stop"},
        {"connect status 0 from the module",
         [] { fake(0)->status.setConnectStatus(CONNECT_STATUS_DISCONNECT); }, 2, "Disconnect"},
        {"the device manager's report",
         [] {
             // The manager's report for device 0 comes back at once; the case requires it to be a
             // stop report, the text that must not appear.
             const std::vector<DeviceWorkReport> reports = CKivaroApp::instance().runDevicesAgain({GetDevicePtr(0)});
             ASSERT_EQ(reports.size(), 1u);
             ASSERT_EQ(reports[0].WorkStatus, WORK_STATUS_STOP);
         },
         3, "Stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.report();
        // Exactly one report is queued when the removal happens, so the case fails if the report
        // bypassed the queue or was never posted.
        ASSERT_EQ(sink.count(), 1u);
        // Removal runs before delivery, the order the event loop gives when the removal is handled
        // ahead of the queued report.
        RemoveDevice(0);
        deliver();
        expectRemainingRowsRunning();
        EXPECT_EQ(rowsReading(c.column, c.shownNowhere), 0);

        // Restores four running devices for the next case: every bar is removed, pending work
        // settled and leftover reports cleared so they cannot leak into the next case.
        std::vector<CSizingControlBar*> closed;
        RemoveAllDevice(closed);
        settle();
        sink.clear();
        listFourRunning();
    }
}

// A document opened while the instruments run takes every device down and makes new ones: a new
// block may be made where a removed one was. A report of the removed device still queued must not
// be taken for the new one's.
TEST_F(QueuedReportsTest, AReportOfARemovedDeviceDoesNotReachANewDeviceMadeMeanwhile) {
    // Every device posts a stop and a disconnect report; then all devices are removed and four new
    // ones made before any report is delivered.
    std::vector<const void*> removed;
    for (int d = 0; d < 4; ++d) {
        removed.push_back(GetDevicePtr(d));
        fake(d)->status.setRunStatus(0);
        fake(d)->status.setConnectStatus(CONNECT_STATUS_DISCONNECT);
    }
    std::vector<CSizingControlBar*> closed;
    RemoveAllDevice(closed);
    for (std::uint8_t serial = 5; serial <= 8; ++serial)
        ASSERT_NE(addInstrument(DEVICE_TYPE_MSO, serial), nullptr);
    // A new block at a removed block's address would let a queued report about the removed device
    // match the new one by pointer alone.
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(std::count(removed.begin(), removed.end(), GetDevicePtr(d)), 0)
            << "device " << d << " was made at a removed block's address while a report of it was queued";
    // The queued reports name only removed blocks, so the four new rows keep Connected and Normal.
    deliver();
    ASSERT_EQ(page->itemCount(), 4);
    EXPECT_TRUE(rowsRead(2, "Connected"));
    EXPECT_TRUE(rowsRead(3, "Normal"));
    // Once the queue has moved on, the removed blocks are freed.
    settle();
}

// The program's message sink reaches the page by name, queued onto the user-interface thread.
TEST_F(KivaroBarTest, ThePageTakesStatusMessagesAsAQueuedCallByName) {
    addInstrument(DEVICE_TYPE_MSO, 1);
    EXPECT_EQ(CKivaroApp::instance().statusPage(), page->target());
    EXPECT_EQ(GetKivaroStatusTarget(), page->target());
    // The target's handle is the page's QObject; invokeMethod by name fails unless a windowMessage
    // taking uint, qulonglong and qlonglong exists, and the queued call takes effect only once
    // settle runs the event loop.
    auto* object = static_cast<QObject*>(const_cast<void*>(page->target().handle()));
    ASSERT_TRUE(QMetaObject::invokeMethod(
        object, "windowMessage", Qt::QueuedConnection, Q_ARG(uint, WMU_DEVICE_WORK_STATUS),
        Q_ARG(qulonglong, reinterpret_cast<qulonglong>(GetDevicePtr(0))), Q_ARG(qlonglong, WORK_STATUS_RUNNING)));
    settle();
    EXPECT_EQ(page->itemText(0, 3).toStdString(), "Running");
}

TEST_F(KivaroBarTest, SelectingIsLimitedToTheListAndRemembered) {
    SelectDeviceListItem(0);
    // Selecting on an empty list leaves the remembered index at -1.
    EXPECT_EQ(GetDeviceListSelectItemDeviceIndex(), -1) << "an empty list selects nothing";
    for (int i = 1; i <= 3; ++i)
        addInstrument(DEVICE_TYPE_MSO, static_cast<std::uint8_t>(i));
    // Pairs of asked and expected index: a negative index selects row 0 and one past the end
    // selects the last row, here 2 of rows 0 to 2.
    const std::pair<int, int> cases[] = {{1, 1}, {-5, 0}, {2, 2}, {7, 2}};
    for (auto [asked, selected] : cases) {
        SelectDeviceListItem(asked);
        EXPECT_EQ(GetDeviceListSelectItemDeviceIndex(), selected) << asked;
        EXPECT_EQ(page->list()->currentItem(), page->list()->topLevelItem(selected));
        EXPECT_TRUE(page->list()->topLevelItem(selected)->isSelected());
    }
}

// ---- Clicks ------------------------------------------------------------------------------------------

TEST_F(KivaroBarTest, TheFirstClickReportsAFirstSelectionLaterOnesDoNotAndTheRememberedRowReportsNothing) {
    addInstrument(DEVICE_TYPE_MSO, 1);
    addInstrument(DEVICE_TYPE_MSO, 2);
    addInstrument(DEVICE_TYPE_MSO, 3);
    bar->show();
    page->resize(480, 160);
    settle();

    // The first click posts wParam 1 for a first selection; clicking the remembered row 1 again
    // posts nothing; clicks on rows 2 and 0 post 0 each, giving 1, 0, 0.
    click(page, 1);
    EXPECT_EQ(GetDeviceListSelectItemDeviceIndex(), 1);
    click(page, 1);
    click(page, 2);
    click(page, 0);
    EXPECT_THAT(wParams(posted(WMU_DEVICE_TREE_SELCHANGED)), ::testing::ElementsAre(1u, 0u, 0u));
    EXPECT_EQ(GetDeviceListSelectItemDeviceIndex(), 0);
    for (const auto& m : posted(WMU_DEVICE_TREE_SELCHANGED))
        EXPECT_EQ(m.target, mainWindow);

    // Below the last row nothing is hit.
    const QPoint empty(10, page->list()->viewport()->height() - 2);
    // The point two pixels above the viewport's bottom must miss every row; OnClickList there
    // posts nothing, so the count stays at three.
    ASSERT_EQ(page->list()->itemAt(empty), nullptr);
    page->OnClickList(empty);
    EXPECT_EQ(posted(WMU_DEVICE_TREE_SELCHANGED).size(), 3u);
}

TEST_F(KivaroBarTest, ADoubleClickRemembersTheRowAndAsksForTheSelectedDevicesBar) {
    addInstrument(DEVICE_TYPE_MSO, 1);
    addInstrument(DEVICE_TYPE_MSO, 2);
    bar->show();
    page->resize(480, 160);
    settle();

    // A double click remembers row 1, clears the first-selection flag, and its last show request
    // carries -1 as wParam, the same value the show-bar button posts.
    doubleClick(page, 1);
    EXPECT_EQ(GetDeviceListSelectItemDeviceIndex(), 1);
    EXPECT_FALSE(page->firstSelection());
    const auto shows = posted(WMU_SHOW_DEVICE_BAR);
    ASSERT_FALSE(shows.empty());
    EXPECT_EQ(shows.back().wParam, static_cast<WParam>(-1));
    // After a double click, a click is no longer the first selection.
    sink.clear();
    // With the flag cleared by the double click, this click posts wParam 0.
    click(page, 0);
    EXPECT_THAT(wParams(posted(WMU_DEVICE_TREE_SELCHANGED)), ::testing::ElementsAre(0u));
}

// ---- Buttons -----------------------------------------------------------------------------------------

TEST_F(KivaroBarTest, ButtonsPostTheirRequestsToTheMainWindow) {
    addInstrument(DEVICE_TYPE_MSO, 1);
    SelectDeviceListFirstItem();
    // OnTimer enables the buttons for a list with a selected device; the layout alone leaves them
    // disabled.
    page->OnTimer();
    // Each button must post exactly one message, posted rather than sent, to the main window; only
    // the show-bar request carries -1, the others 0.
    const std::pair<int, unsigned int> cases[] = {
        {CKivaroStatus::IDC_RUN_ALL, WMU_RUN_ALL_DEVICES},
        {CKivaroStatus::IDC_STOP_ALL, WMU_STOP_ALL_DEVICES},
        {CKivaroStatus::IDC_ADD_DEVICE, WMU_FIND_DEVICES},
        {CKivaroStatus::IDC_SHOW_HIDE_CONTROLER, WMU_SHOW_DEVICE_BAR},
    };
    for (auto [id, message] : cases) {
        sink.clear();
        QPushButton* b = page->button(id);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << id;
        b->click();
        const auto messages = sink.messages();
        ASSERT_EQ(messages.size(), 1u) << id;
        EXPECT_EQ(messages[0].message, message);
        EXPECT_EQ(messages[0].target, mainWindow);
        EXPECT_FALSE(messages[0].sent);
        EXPECT_EQ(messages[0].wParam, message == WMU_SHOW_DEVICE_BAR ? static_cast<WParam>(-1) : 0u);
    }
}

// The main window answers WMU_REMOVE_DEVICE with RemoveDevice, as the program does.
TEST_F(KivaroBarTest, RemovingTheLastRowLeavesTheSelectionOnTheNewLastRowAndAnEmptyListDisablesTheButtons) {
    addInstrument(DEVICE_TYPE_MSO, 1);
    addInstrument(DEVICE_TYPE_MSO, 2);
    addInstrument(DEVICE_TYPE_MSO, 3);
    SelectDeviceListItem(2);

    // Clicks Remove, takes its single WMU_REMOVE_DEVICE request and answers it as the main window
    // would, removing the device whose index the request carries.
    const auto removeSelected = [&] {
        sink.clear();
        page->button(CKivaroStatus::IDC_REMOVE_DEVICE)->click();
        const auto requests = posted(WMU_REMOVE_DEVICE);
        ASSERT_EQ(requests.size(), 1u);
        RemoveDevice(static_cast<int>(requests[0].wParam));
    };
    page->OnTimer();
    // Removing the last of three rows leaves the selection on the new last row, index 1, which
    // holds the second device.
    removeSelected();
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    ASSERT_EQ(page->itemCount(), 2);
    EXPECT_EQ(GetDeviceListSelectItemDeviceIndex(), 1);
    EXPECT_EQ(page->itemText(1, 0).toStdString(), "MSO-3700-SN:A10002");

    // Removing row 0 moves the second device up, with its block as the row's data.
    SelectDeviceListItem(0);
    removeSelected();
    EXPECT_EQ(page->itemText(0, 0).toStdString(), "MSO-3700-SN:A10002");
    EXPECT_EQ(page->itemData(0), GetDevicePtr(0));
    removeSelected();
    EXPECT_EQ(page->itemCount(), 0);
    EXPECT_EQ(GetTotalDeviceSize(), 0);

    // With no devices left, OnTimer leaves only Add Device enabled.
    page->OnTimer();
    for (int id : {CKivaroStatus::IDC_REMOVE_DEVICE, CKivaroStatus::IDC_RUN_ALL, CKivaroStatus::IDC_STOP_ALL,
                   CKivaroStatus::IDC_RECONNECT, CKivaroStatus::IDC_SHOW_HIDE_CONTROLER})
        EXPECT_FALSE(page->button(id)->isEnabled()) << id;
    EXPECT_TRUE(page->button(CKivaroStatus::IDC_ADD_DEVICE)->isEnabled());

    // With nothing left, the button asks for nothing.
    sink.clear();
    page->OnRemoveDevice();
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(KivaroBarTest, TheTimerEnablesWhatCanActOnTheListAndTheSelectedDevice) {
    auto enabled = [&](int id) { return page->button(id)->isEnabled(); };
    EXPECT_TRUE(enabled(CKivaroStatus::IDC_ADD_DEVICE)) << "finding devices is always possible";
    EXPECT_FALSE(enabled(CKivaroStatus::IDC_RUN_ALL)) << "the layout starts with the others disabled";

    // One connected and one disconnected device: run and stop act on the whole list and enable,
    // while remove, show-bar and reconnect wait for a selected row.
    addInstrument(DEVICE_TYPE_MSO, 1);
    addInstrument(DEVICE_TYPE_MSO, 2, CONNECT_STATUS_DISCONNECT);
    page->OnTimer();
    EXPECT_TRUE(enabled(CKivaroStatus::IDC_RUN_ALL));
    EXPECT_TRUE(enabled(CKivaroStatus::IDC_STOP_ALL));
    EXPECT_FALSE(enabled(CKivaroStatus::IDC_REMOVE_DEVICE)) << "no row is selected";
    EXPECT_FALSE(enabled(CKivaroStatus::IDC_SHOW_HIDE_CONTROLER));
    EXPECT_FALSE(enabled(CKivaroStatus::IDC_RECONNECT));

    SelectDeviceListItem(0);
    page->OnTimer();
    EXPECT_TRUE(enabled(CKivaroStatus::IDC_REMOVE_DEVICE));
    EXPECT_TRUE(enabled(CKivaroStatus::IDC_SHOW_HIDE_CONTROLER));
    EXPECT_FALSE(enabled(CKivaroStatus::IDC_RECONNECT)) << "a connected device needs no reconnection";

    // Reconnect enables only while the selected device is not connected.
    SelectDeviceListItem(1);
    page->OnTimer();
    EXPECT_TRUE(enabled(CKivaroStatus::IDC_RECONNECT));

    // The timer runs by itself every second.
    SelectDeviceListItem(0);
    // Waits for the page's own timer, allowing one TimerPeriodMs plus ten seconds of slack, to
    // disable reconnect again after the connected device is selected.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !enabled(CKivaroStatus::IDC_RECONNECT); },
                                CKivaroStatus::TimerPeriodMs + 10'000));
}

TEST_F(KivaroBarTest, ReConnectLetsTheUserChooseTheInstrumentTheSelectedRowStandsFor) {
    addInstrument(DEVICE_TYPE_MSO, 1, CONNECT_STATUS_NOT_FOUND);
    SelectDeviceListItem(0);
    // Two instruments made with the bytes 0x21 and 0x22; choosing the entry listed first, the last
    // found, renames the row and the device and copies its identity, whose SerialNumber[7] is that
    // byte.
    connectedInstruments() = {fakeIdentity(kMsoProduct, 0x21), fakeIdentity(kMsoProduct, 0x22)};
    answer = [](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>();
        // The last one found stands first.
        EXPECT_EQ(list->item(0)->text().toStdString(), "MSO-3700-SN:A1000022");
        list->item(0)->setSelected(true);
        dialog.accept();
        return static_cast<int>(QDialog::Accepted);
    };
    // Enabled by hand because no OnTimer pass has run; the fixture's answer callback drives the
    // dialog, and dialogs records the class name of each dialog shown.
    page->button(CKivaroStatus::IDC_RECONNECT)->setEnabled(true);
    page->button(CKivaroStatus::IDC_RECONNECT)->click();

    EXPECT_EQ(dialogs, std::vector<std::string>{"CSelectDeviceDlg"});
    EXPECT_EQ(page->itemText(0, 0).toStdString(), "MSO-3700-SN:A1000022");
    EXPECT_EQ(GetDevicePtr(0)->strShowName, "MSO-3700-SN:A1000022");
    EXPECT_EQ(GetDevicePtr(0)->USB_ALL_ID.SerialNumber[7], 0x22);
}

// ---- Picture -----------------------------------------------------------------------------------------

TEST_F(KivaroBarTest, ScreenshotOfTheBarWithTwoConnectedDevicesRunning) {
    addInstrument(DEVICE_TYPE_MSO, 1);
    addInstrument(DEVICE_TYPE_MSO, 2);
    SelectDeviceListFirstItem();
    // Each device gets a running report so both rows show Running in the picture.
    for (int d = 0; d < 2; ++d)
        page->windowMessage(WMU_DEVICE_WORK_STATUS, reinterpret_cast<WParam>(GetDevicePtr(d)), WORK_STATUS_RUNNING);
    EXPECT_EQ(page->itemText(1, 2).toStdString(), "Connected");
    EXPECT_EQ(page->itemText(1, 3).toStdString(), "Running");
    page->OnTimer();
    frame->show();
    // Pinned, the floating bar stays open when the window behind it is activated.
    ASSERT_NE(bar->GetMiniFrame(), nullptr);
    bar->GetMiniFrame()->SetPinned(true);
    KivaroBarShowBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 10'000));
    settle();

    const QImage image = bar->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The picture is written only when the environment names a directory; otherwise the test
    // checks only that the grab is not empty.
    const QByteArray dir = qgetenv("CORVANTA_SCREENS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        EXPECT_TRUE(image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("device-manager-bar.png"))));
    }
}
