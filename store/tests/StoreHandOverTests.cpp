#include "StoreChecks.h"

#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace HandOver = corvanta::StoreHandOver;
using namespace std::chrono_literals;

namespace {

struct HandOverFixture : ::testing::Test {
    SharedMemControlHandle h;
    void SetUp() override {
        ASSERT_EQ(InitialSharedMemCtrlHandle(&h, "TervalonAppSpecificMSO70", "hand-over", "MSO70", 0), 1);
        ASSERT_EQ(CreateDeviceFileMapping(&h), 1);
    }
    void TearDown() override { CloseSharedMemCtrlHandle(&h); }
};

// Counts the holders of the store; any second holder is a violation.
struct Ownership {
    std::atomic<int> holders{0};
    std::atomic<int> violations{0};
    void take() {
        if (holders.fetch_add(1) != 0)
            ++violations;
    }
    void give() { holders.fetch_sub(1); }
};

constexpr std::int64_t RecordsPerCapture = 300;

// Capture k: RecordsPerCapture instants, each with three changes that all carry k.
void writeCapture(SharedMemControlHandle* h, int k) {
    corvanta::beginStoreCapture(h, 1.0, true);
    for (std::int64_t i = 0; i < RecordsPerCapture; ++i) {
        corvanta::storeAppendTime(h, std::int64_t(k) * 1'000'000 + i);
        for (int n = 0; n < 3; ++n)
            corvanta::storeAppendValue(h, k, std::uint8_t('a' + k % 26));
    }
    corvanta::endStoreCapture(h, std::int64_t(k) * 1'000'000 + RecordsPerCapture);
}

// True when the store holds one whole capture and nothing of another.
bool captureIsWhole(const ValueChangeStore& s) {
    if (!corvanta::testing::storeInvariantsHold(s) || s.TimeCount != RecordsPerCapture ||
        s.ValueCount != 3 * RecordsPerCapture)
        return false;
    const std::int32_t k = s.ValueSourceId[0];
    for (std::int64_t v = 0; v < s.ValueCount; ++v)
        if (s.ValueSourceId[v] != k || s.ValueLevel[v] != std::uint8_t('a' + k % 26))
            return false;
    return s.ChangeTime[0] == std::int64_t(k) * 1'000'000 && s.EndTime == s.ChangeTime[0] + RecordsPerCapture;
}

} // namespace

TEST_F(HandOverFixture, NothingIsFreeUntilTheDeviceMakesItFree) {
    EXPECT_FALSE(HandOver::tryTakeForRead(&h));
    EXPECT_FALSE(HandOver::takeForWrite(&h, 1));
    HandOver::makeFree(&h);
    EXPECT_TRUE(HandOver::tryTakeBoth(&h));
    EXPECT_FALSE(HandOver::tryTakeForRead(&h));
    HandOver::releaseAfterRead(&h);
    EXPECT_TRUE(HandOver::takeForWrite(&h, 0));
}

// A reader that is slower than the writer's patience keeps the store: the writer's timed-out wait
// must not free it for anyone else.
TEST_F(HandOverFixture, ATimedOutWaitNeverHandsTheTokenOutTwice) {
    HandOver::makeFree(&h);
    ASSERT_TRUE(HandOver::takeForWrite(&h, 0));
    writeCapture(&h, 1);
    HandOver::publish(&h);
    ASSERT_TRUE(HandOver::tryTakeForRead(&h)); // the frame takes it and draws slowly

    EXPECT_FALSE(HandOver::waitReadDone(&h, 5));
    EXPECT_FALSE(HandOver::tryTakeForRead(&h)) << "a second reader got the store";
    EXPECT_FALSE(HandOver::tryTakeBoth(&h)) << "the finder got the store";
    EXPECT_FALSE(HandOver::takeForWrite(&h, 5)) << "the writer got the store while it is read";
    EXPECT_TRUE(captureIsWhole(*h.pSharedMem));

    HandOver::releaseAfterRead(&h);
    EXPECT_TRUE(HandOver::takeForWrite(&h, 100));
}

TEST_F(HandOverFixture, TheFinderGivesBackWhatItTookWhenItCannotHaveBoth) {
    HandOver::makeFree(&h);
    ASSERT_TRUE(HandOver::takeForWrite(&h, 0));
    HandOver::publish(&h); // Done reset: a capture is announced and not drawn yet
    EXPECT_FALSE(HandOver::tryTakeBoth(&h));
    EXPECT_TRUE(HandOver::tryTakeForRead(&h)) << "the finder kept Exec";
    HandOver::releaseAfterRead(&h);
}

TEST_F(HandOverFixture, TheSnapshotCopyWaitsForTheDrawnCapture) {
    HandOver::makeFree(&h);
    ASSERT_TRUE(HandOver::takeForWrite(&h, 0));
    HandOver::publish(&h);
    EXPECT_FALSE(HandOver::takeForCopy(&h, 5)); // announced, not drawn
    EXPECT_TRUE(HandOver::tryTakeForRead(&h)) << "a failed copy kept the token";
    HandOver::releaseAfterRead(&h);
    EXPECT_TRUE(HandOver::waitReadDone(&h, 100)); // the writer sees the drawn capture
    EXPECT_TRUE(HandOver::takeForCopy(&h, 100));
    HandOver::releaseAfterRead(&h);
}

// The acquisition thread writes captures while the frame draws them (sometimes slower than the
// writer waits) and the finder and snapshot copies look in now and then. Nobody may ever share the
// store, and every reader must see one whole capture.
TEST_F(HandOverFixture, WriterAndReadersNeverShareTheStore) {
    constexpr int Captures = 1500;
    Ownership owner;
    std::atomic<int> announced{-1};
    std::atomic<bool> writerDone{false};
    std::atomic<int> torn{0}, framesDrawn{0}, finderLooks{0}, copies{0}, doneTimeouts{0};

    HandOver::makeFree(&h);

    std::thread writer([&] {
        for (int k = 0; k < Captures; ++k) {
            while (!HandOver::takeForWrite(&h, 20)) {
            }
            owner.take();
            writeCapture(&h, k);
            owner.give();
            HandOver::publish(&h);
            announced.store(k);
            if (!HandOver::waitReadDone(&h, 1))
                ++doneTimeouts;
        }
        writerDone = true;
    });

    std::thread frame([&] {
        int seen = -1;
        while (!writerDone) {
            const int k = announced.load();
            if (k == seen) {
                std::this_thread::yield();
                continue;
            }
            seen = k;
            if (!HandOver::tryTakeForRead(&h)) {
                HandOver::handBackUnread(&h); // skip this redraw; the writer goes on at once
                continue;
            }
            owner.take();
            if (!captureIsWhole(*h.pSharedMem))
                ++torn;
            if (++framesDrawn % 8 == 0)
                std::this_thread::sleep_for(3ms); // slower than the writer waits for Done
            owner.give();
            HandOver::releaseAfterRead(&h);
        }
    });

    std::thread finder([&] {
        while (!writerDone) {
            if (HandOver::tryTakeBoth(&h)) {
                owner.take();
                if (!captureIsWhole(*h.pSharedMem) && h.pSharedMem->TimeCount != 0)
                    ++torn;
                ++finderLooks;
                owner.give();
                HandOver::releaseAfterRead(&h);
            }
            std::this_thread::sleep_for(200us);
        }
    });

    std::thread snapshot([&] {
        while (!writerDone) {
            if (HandOver::takeForCopy(&h, 2)) {
                owner.take();
                if (!captureIsWhole(*h.pSharedMem) && h.pSharedMem->TimeCount != 0)
                    ++torn;
                ++copies;
                owner.give();
                HandOver::releaseAfterRead(&h);
            }
            std::this_thread::sleep_for(1ms);
        }
    });

    writer.join();
    frame.join();
    finder.join();
    snapshot.join();

    EXPECT_EQ(owner.violations.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(framesDrawn.load(), 0);
    EXPECT_GT(doneTimeouts.load(), 0) << "the slow-reader path was not exercised";
    RecordProperty("frames", framesDrawn.load());
    RecordProperty("finderLooks", finderLooks.load());
    RecordProperty("copies", copies.load());
    RecordProperty("doneTimeouts", doneTimeouts.load());
    // The store is free again at the end.
    EXPECT_TRUE(HandOver::takeForWrite(&h, 1000));
}
