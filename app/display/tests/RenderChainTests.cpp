// The render chain: a new capture is drawn into the visible panes one after another on workers,
// and the store goes back to the device (Done, then Exec) after the last pane, on an abort, or when
// a pane went away.
#include "DisplayFixture.h"

#include "kernel/Mutex.h"
#include "text/ColorRefQt.h"

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

TEST(ChainOrder, PanesFollowRowsThenColumnsAsFarAsTheyExist) {
    struct Row {
        int rows, columns;
        std::vector<std::pair<int, int>> order;
    };
    for (const Row& r : {Row{1, 1, {{0, 0}}}, Row{1, 2, {{0, 0}, {0, 1}}}, Row{2, 1, {{0, 0}, {1, 0}}},
                         Row{2, 2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}}}) {
        std::vector<std::pair<int, int>> got{{0, 0}};
        int row = 0, column = 0, nr, nc;
        while (RenderChain::nextPane(r.rows, r.columns, row, column, &nr, &nc)) {
            got.emplace_back(nr, nc);
            row = nr;
            column = nc;
            ASSERT_LE(got.size(), 4u);
        }
        EXPECT_EQ(got, r.order) << r.rows << "x" << r.columns;
    }
}

// Whether a pane's bitmap shows the logic clock's high level anywhere.
bool showsClock(Stage& stage, int r, int c) {
    const SignalLabel& clock = *stage.host.devices[0]->label("LA_A0");
    const QImage img = stage.bitmap(r, c);
    const QRgb high = toQColor(clock.HighColor).rgb();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == high)
                return true;
    return false;
}

class Chain : public ::testing::Test {
protected:
    Chain() : stage(2, 2, QSize(400, 360)) {
        TestDevice& d = stage.addDevice();
        d.write(sig);
        stage.show();
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                stage.pane(r, c).OnSetZoomIndex(9);
                const std::int64_t start = sig.timeOf(1000);
                stage.pane(r, c).SetViewScale(1, &start);
                stage.pane(r, c).RecomputeScale();
            }
        stage.settle();
    }
    TestDevice& device() { return *stage.host.devices[0]; }
    void clearPanes() {
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                stage.pane(r, c).LockMemoryDC();
                stage.pane(r, c).memoryBitmap()->image().fill(Qt::black);
                stage.pane(r, c).UnlockMemoryDC();
            }
    }

    Stage stage;
    MsoSignals sig;
};

TEST_F(Chain, DrawsEveryPaneInOrderThenGivesTheStoreBack) {
    clearPanes();
    stage.host.sink.jobs.clear();
    // A measurement of the clock's rising edges between bars A and B at samples 100 and 900 of the
    // next capture (bar T follows the trigger): the clock rises at samples 16m + 8, so 104 .. 888,
    // fifty times.
    CViewSettings& settings = stage.host.settings;
    settings.AddTimeBar(0);
    settings.AddTimeBar(sig.timeOf(100));
    settings.AddTimeBar(sig.timeOf(900));
    const auto& labels = device().h.SignalLabelArray;
    const int clock =
        static_cast<int>(std::find(labels.begin(), labels.end(), device().label("LA_A0")) - labels.begin());
    settings.AddMeasurement(0, clock, 1, 2, 2);
    stage.publishCapture(device(), sig);
    ASSERT_TRUE(Stage::waitStoreBack(device()));
    const auto jobs = stage.host.sink.jobsDone();
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].view, &stage.pane(0, 0));
    EXPECT_EQ(jobs[1].view, &stage.pane(0, 1));
    EXPECT_EQ(jobs[2].view, &stage.pane(1, 0));
    EXPECT_EQ(jobs[3].view, &stage.pane(1, 1));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE(showsClock(stage, r, c)) << r << "," << c;
    EXPECT_FALSE(stage.chain->busyEvent().wait(0));
    EXPECT_EQ(stage.host.sink.count(WMU_ANALYSIS_REFRESH), 1);
    // Measured while the chain held the store, and the output bar told.
    EXPECT_EQ(settings.GetMeasurement(0)->resultText, "       50");
    EXPECT_GE(stage.host.sink.count(WMU_OUTPUT_BAR_REFRESH), 1);
    EXPECT_EQ(stage.host.modified, 1);
    EXPECT_TRUE(stage.host.errors.empty());
}

TEST_F(Chain, APaneZoomedAfterTheChainDrewItGetsTheCaptureBackWhenTheChainEnds) {
    // The zoom redraws the pane inline while the chain still holds the store: the device is left
    // out there. The chain has already drawn that pane and the device may never send another
    // capture (it was stopped), so the end of the chain draws the pane again.
    stage.host.sink.jobs.clear();
    stage.publishCapture(device(), sig);
    stage.pane(0, 0).OnSetZoomIndex(8); // waits for the pane's job, then redraws it
    ASSERT_TRUE(Stage::waitStoreBack(device()));
    EXPECT_EQ(stage.host.sink.jobsDone().size(), 4u);
    const QImage afterChain = stage.bitmap(0, 0);
    EXPECT_TRUE(showsClock(stage, 0, 0));
    stage.pane(0, 0).ReShow(1); // the store is idle now: the picture the zoom should have left
    EXPECT_EQ(afterChain, stage.bitmap(0, 0));
    EXPECT_TRUE(stage.host.errors.empty());
}

TEST_F(Chain, AHiddenFirstPaneGivesTheStoreBackAtOnce) {
    stage.pane(0, 0).hide();
    stage.host.sink.jobs.clear();
    stage.publishCapture(device(), sig);
    EXPECT_TRUE(StoreHandOver::tryTakeBoth(&device().h)); // no event loop needed
    StoreHandOver::releaseAfterRead(&device().h);
    EXPECT_TRUE(stage.host.sink.jobsDone().empty());
}

// A second device announces its capture while the first one's is being drawn: the chains overlap,
// each holding its own store until it ends. Whether the display holds a store (a find or a dropped
// time bar reads it then) is exactly whether the store is taken from its device.
TEST(ChainOverlap, EachChainHoldsItsStoreUntilItEnds) {
    Stage stage(1, 2, QSize(400, 360));
    MsoSignals sig;
    TestDevice& first = stage.addDevice();
    TestDevice& second = stage.addDevice();
    first.write(sig);
    second.write(sig);
    stage.show();
    Stage::settle();
    const auto taken = [](TestDevice& d) {
        if (!StoreHandOver::tryTakeBoth(&d.h))
            return true;
        StoreHandOver::releaseAfterRead(&d.h);
        return false;
    };
    stage.publishCapture(first, sig);
    stage.publishCapture(second, sig);
    EXPECT_TRUE(stage.chain->holdsStore(&first.h));
    EXPECT_TRUE(stage.chain->holdsStore(&second.h));
    int checks = 0;
    for (QDeadlineTimer deadline(20'000); !deadline.hasExpired(); ++checks) {
        QCoreApplication::processEvents();
        const bool firstTaken = taken(first), secondTaken = taken(second);
        ASSERT_EQ(stage.chain->holdsStore(&first.h), firstTaken) << "check " << checks;
        ASSERT_EQ(stage.chain->holdsStore(&second.h), secondTaken) << "check " << checks;
        if (!firstTaken && !secondTaken)
            break;
        QThread::msleep(1);
    }
    EXPECT_EQ(stage.chain->storeHolder(), nullptr);
    EXPECT_EQ(stage.host.sink.jobsDone().size(), 4u); // two panes for each device
    EXPECT_TRUE(stage.host.errors.empty());
}

TEST_F(Chain, AnAbortStopsAfterThePaneBeingDrawn) {
    stage.host.sink.jobs.clear();
    stage.publishCapture(device(), sig);
    stage.chain->abortEvent().set(); // as the splitter does when it deletes a row during a chain
    ASSERT_TRUE(Stage::waitStoreBack(device()));
    EXPECT_EQ(stage.host.sink.jobsDone().size(), 1u);
    EXPECT_FALSE(stage.chain->abortEvent().wait(0)); // consumed
}

// A capture announced while another reader (a save, an auto-set) has taken the store's token: the
// chain cannot draw it, and tells the device at once that it may go on (Done), so that the device's
// next capture follows without the device waiting out its hand-over time. The token stays with the
// reader, which gives it back, and the device's next capture is drawn as usual.
TEST_F(Chain, ACaptureWhoseStoreAnotherReaderHoldsIsHandedBackAtOnce) {
    SharedMemControlHandle* h = &device().h;
    ASSERT_TRUE(StoreHandOver::takeForWrite(h, 0));
    device().write(sig);
    StoreHandOver::publish(h);
    ASSERT_TRUE(StoreHandOver::tryTakeForRead(h)); // the other reader, before the window's turn
    stage.host.sink.jobs.clear();
    stage.chain->OnDeviceNewData(0);
    EXPECT_FALSE(stage.chain->holdsStore(h));
    EXPECT_FALSE(stage.chain->busyEvent().wait(0));
    EXPECT_TRUE(StoreHandOver::waitReadDone(h, 0)) << "the device is left waiting for Done";
    EXPECT_FALSE(StoreHandOver::takeForWrite(h, 0)) << "the token is still the reader's";
    h->hExecEvent->set(); // the reader is done
    stage.settle();
    EXPECT_TRUE(stage.host.sink.jobsDone().empty());
    EXPECT_TRUE(stage.host.errors.empty());

    stage.publishCapture(device(), sig);
    ASSERT_TRUE(Stage::waitStoreBack(device()));
    EXPECT_EQ(stage.host.sink.jobsDone().size(), 4u);
}

// The same capture announced twice (an announcement that the device made before a stop and one of
// its next run reach the window together): the second finds the chain drawing it, and Done comes
// only once the last pane is drawn.
TEST_F(Chain, ACaptureAnnouncedAgainWhileItIsDrawnIsHandedBackWhenDrawn) {
    SharedMemControlHandle* h = &device().h;
    stage.host.sink.jobs.clear();
    h->hFreeMutex->lock(-1); // the first pane's job waits on its worker
    stage.publishCapture(device(), sig);
    ASSERT_TRUE(stage.chain->holdsStore(h));
    stage.chain->OnDeviceNewData(0);
    EXPECT_TRUE(stage.chain->holdsStore(h));
    EXPECT_FALSE(StoreHandOver::waitReadDone(h, 0)) << "handed back before it was drawn";
    h->hDoneEvent->reset(); // as the device left it
    h->hFreeMutex->unlock();
    ASSERT_TRUE(Stage::waitStoreBack(device()));
    EXPECT_EQ(stage.host.sink.jobsDone().size(), 4u);
    EXPECT_TRUE(stage.host.errors.empty());
}

TEST_F(Chain, DoneFoundSetWhenACaptureIsAnnouncedIsReported) {
    device().h.hDoneEvent->set(); // nobody may set it while the device waits
    stage.host.sink.jobs.clear();
    stage.chain->OnDeviceNewData(0);
    ASSERT_EQ(stage.host.errors.size(), 1u);
    EXPECT_EQ(stage.host.errors[0], "DoneEvent4");
    EXPECT_TRUE(device().h.hExecEvent->wait(0)); // given back
    device().h.hExecEvent->set();
    device().h.hDoneEvent->set();
}

TEST_F(Chain, AJobWhosePaneWasDeletedEndsTheChainAndGivesTheStoreBack) {
    stage.host.sink.jobs.clear();
    // Hold the device's mutex so that the first job waits on its worker, then delete its pane.
    device().h.hFreeMutex->lock(-1);
    stage.publishCapture(device(), sig);
    CY_WriterView* first = stage.host.panes[0][0];
    stage.host.panes[0][0] = nullptr;
    delete first;
    device().h.hFreeMutex->unlock();
    ASSERT_TRUE(Stage::waitStoreBack(device()));
    EXPECT_EQ(stage.host.sink.jobsDone().size(), 1u);
    EXPECT_FALSE(stage.chain->busyEvent().wait(0));
}

TEST_F(Chain, ASnapshotIsDrawnInGreyUnderTheLiveCapture) {
    // The snapshot: the same signals shifted by half a clock period.
    auto snapshot = std::make_unique<ValueChangeStore>();
    ValueChangeStore* live = device().h.pSharedMem;
    device().h.pSharedMem = snapshot.get();
    MsoSignals other = sig;
    other.clockHalf = 5;
    device().write(other);
    device().h.pSharedMem = live;
    device().h.pSharedSaveMem = snapshot.get();
    device().h.bShowSnapshot = 1;
    device().h.bSnapshotValid = 1;

    // Whatever moment the pane is painted at, it shows both: each job that is reported done (the
    // pane's lock is free right after) has drawn the reference and the live capture.
    const QRgb grey = qRgb(150, 150, 150);
    const QRgb high = toQColor(device().label("LA_A0")->HighColor).rgb();
    std::mutex seenMutex;
    std::vector<std::pair<int, int>> seen; // grey and clock pixels of each job's picture
    stage.host.sink.onJobDone = [&](const RenderJobStruct& job) {
        const QImage& img = job.memoryDC->image();
        int g = 0, h = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                g += img.pixel(x, y) == grey ? 1 : 0;
                h += img.pixel(x, y) == high ? 1 : 0;
            }
        std::lock_guard lock(seenMutex);
        seen.emplace_back(g, h);
    };
    clearPanes();
    stage.host.sink.jobs.clear();
    stage.publishCapture(device(), sig);
    ASSERT_TRUE(Stage::waitStoreBack(device()));
    stage.host.sink.onJobDone = nullptr;
    for (const auto& [g, h] : seen) {
        EXPECT_GT(g, 50) << "the reference";
        EXPECT_GT(h, 0) << "the live capture";
    }
    const auto jobs = stage.host.sink.jobsDone();
    EXPECT_EQ(jobs.size(), 4u); // one per pane, each drawing both passes
    for (const auto& job : jobs)
        EXPECT_TRUE(job.reference);
    const QImage img = stage.bitmap(0, 0);
    int greyPixels = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            greyPixels += img.pixel(x, y) == grey ? 1 : 0;
    EXPECT_GT(greyPixels, 50);
    EXPECT_TRUE(showsClock(stage, 0, 0));
    device().h.pSharedSaveMem = nullptr;
    device().h.bShowSnapshot = device().h.bSnapshotValid = 0;
}

} // namespace
