// The snapshot mapping and its copy, taken in turn with the writer and the renderer of the store.
#include "kit/ModuleHost.h"
#include "kit/Snapshot.h"

#include "kernel/KernelObjects.h"
#include "messages/Messages.h"
#include "messages/RecordingMessageSink.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace corvanta;
namespace HandOver = corvanta::StoreHandOver;

namespace {

const MessageTarget kPage{reinterpret_cast<const void*>(0x3000)};

// Waits (a few milliseconds at a time, five seconds at most) until the copy has ended.
bool ended(const snapshot::SnapshotCopy& copy) {
    for (int i = 0; i < 5000 && !copy.finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return copy.finished;
}

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        h = std::make_unique<SharedMemControlHandle>();
        ASSERT_EQ(InitialSharedMemCtrlHandle(h.get(), "TestSnap7_", "snap", "Snap7", 0), 1);
        ASSERT_EQ(CreateDeviceFileMapping(h.get()), 1);
        ModuleHost::setMessageSink(&sink, MessageTarget{});
    }
    void TearDown() override {
        ModuleHost::setMessageSink(nullptr, MessageTarget{});
        if (h)
            CloseSharedMemCtrlHandle(h.get());
    }

    // A capture of `records` instants with two changes each, all carrying tag.
    void writeCapture(int records, int tag) {
        beginStoreCapture(h.get(), 10.0, true);
        for (int i = 0; i < records; ++i) {
            storeAppendTime(h.get(), tag * 1000 + i);
            storeAppendValue(h.get(), tag, '1');
            storeAppendValue(h.get(), tag + 1, '0');
        }
        endStoreCapture(h.get(), tag * 1000 + records);
    }

    RecordingMessageSink sink;
    std::unique_ptr<SharedMemControlHandle> h;
};

} // namespace

TEST_F(SnapshotTest, TheMappingIsMadeEmptyAndGoesWithTheControlBlock) {
    const std::string name = "TestSnap7_SharedSaveMem";
    EXPECT_FALSE(KernelObjects::exists(name));
    ASSERT_EQ(snapshot::CreateSharedSaveMem(h.get()), 1);
    ASSERT_NE(h->pSharedSaveMem, nullptr);
    EXPECT_TRUE(KernelObjects::exists(name));
    EXPECT_EQ(h->pSharedSaveMem->TimeCount, 0);
    EXPECT_EQ(h->pSharedSaveMem->FirstValueIndex[0], 0);
    CloseSharedMemCtrlHandle(h.get());
    EXPECT_EQ(h->pSharedSaveMem, nullptr);
    EXPECT_FALSE(KernelObjects::exists(name)) << "removing the device frees the snapshot";
    h.reset();
}

TEST_F(SnapshotTest, TheCopyTakesTheUsedPartOnly) {
    ASSERT_EQ(snapshot::CreateSharedSaveMem(h.get()), 1);
    ValueChangeStore& snap = *h->pSharedSaveMem;
    snap.ValueSourceId[4] = 99; // beyond what the copy may touch
    snap.ValueWriteCount = 77;

    writeCapture(2, 5);
    snapshot::copyCapture(*h->pSharedMem, snap);
    EXPECT_EQ(snap.TimeCount, 2);
    EXPECT_EQ(snap.EndTime, 5002);
    EXPECT_EQ(snap.TimeBase, 10.0);
    EXPECT_EQ(snap.ChangeTime[1], 5001);
    EXPECT_EQ(snap.FirstValueIndex[2], 4) << "the closing entry";
    EXPECT_EQ(snap.ValueSourceId[3], 6);
    EXPECT_EQ(snap.ValueSourceId[4], 99);
    EXPECT_EQ(snap.ValueWriteCount, 77) << "the write counters are not the copy's";

    // An empty capture copies its one closing entry and no value.
    writeCapture(0, 8);
    snapshot::copyCapture(*h->pSharedMem, snap);
    EXPECT_EQ(snap.TimeCount, 0);
    EXPECT_EQ(snap.FirstValueIndex[0], 0);
    EXPECT_EQ(snap.ValueSourceId[0], 5);
}

// Asked for before the capture was drawn, the copy waits; once the renderer is done it copies that
// capture, tells the page and gives the store back.
TEST_F(SnapshotTest, TheCopyWaitsForADrawnCaptureAndGivesTheStoreBack) {
    ASSERT_EQ(snapshot::CreateSharedSaveMem(h.get()), 1);
    HandOver::makeFree(h.get());
    ASSERT_TRUE(HandOver::takeForWrite(h.get(), 0));
    writeCapture(3, 2);
    HandOver::publish(h.get()); // announced, not drawn yet

    auto copy = snapshot::startCopy(h.get(), kPage);
    ASSERT_NE(copy, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(copy->copied);
    EXPECT_EQ(sink.count(WMU_SNAPSHOT_SAVED), 0u);

    ASSERT_TRUE(HandOver::tryTakeForRead(h.get())); // the renderer draws it
    HandOver::releaseAfterRead(h.get());
    ASSERT_TRUE(ended(*copy));
    EXPECT_TRUE(copy->copied);
    EXPECT_EQ(h->pSharedSaveMem->TimeCount, 3);
    EXPECT_EQ(h->pSharedSaveMem->ValueSourceId[0], 2);
    const auto saved = sink.messages(WMU_SNAPSHOT_SAVED);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].target, kPage);
    EXPECT_TRUE(HandOver::tryTakeBoth(h.get())) << "both events came back";
    HandOver::releaseAfterRead(h.get());
}

// A copy still waiting when its page goes away ends without copying; the device may be removed
// under it, as it holds its own shares of what it waits on.
TEST_F(SnapshotTest, AnAbandonedCopyEndsWithoutCopyingAfterTheDeviceWentAway) {
    ASSERT_EQ(snapshot::CreateSharedSaveMem(h.get()), 1);
    auto copy = snapshot::startCopy(h.get(), kPage); // nothing was ever made free: it waits
    ASSERT_NE(copy, nullptr);
    CloseSharedMemCtrlHandle(h.get());
    h.reset();
    copy->abandoned = true;
    ASSERT_TRUE(ended(*copy));
    EXPECT_FALSE(copy->copied);
    EXPECT_EQ(sink.count(WMU_SNAPSHOT_SAVED), 0u);
    EXPECT_FALSE(KernelObjects::exists("TestSnap7_SharedSaveMem"));
}
