/*
 * Checks the message table's fixed numbers and the 64-bit split helpers, then drives
 * RecordingMessageSink from one thread and from eight. kTable lists every named constant, so the
 * unused-slot check covers all of them and a failure names the constant.
 */
#include "messages/Messages.h"
#include "messages/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace corvanta;

namespace {

struct Row {
    const char* name;
    unsigned int value;
};

// The stringizing #name gives each row its constant's spelling, which the loop below prints when a
// constant lands on an unused number.
#define ROW(name)                                                                                                      \
    Row                                                                                                                \
    {                                                                                                                  \
#name, name                                                                                                    \
    }
const Row kTable[] = {
    ROW(WMU_DEVICE_NEW_DATA),
    ROW(WMU_DEVICE_SETTING_CHANGED),
    ROW(WMU_DEVICE_RUN_STARTED),
    ROW(WMU_DEVICE_TREE_SELCHANGED),
    ROW(WMU_RUN_ALL_DEVICES),
    ROW(WMU_STOP_ALL_DEVICES),
    ROW(WMU_FIND_DEVICES),
    ROW(WMU_REMOVE_DEVICE),
    ROW(WMU_VIEW_SET_FOCUS),
    ROW(WMU_SET_ZOOM_INDEX),
    ROW(WMU_TREE_LABEL_EDIT_DONE),
    ROW(WMU_INPLACE_EDIT_END),
    ROW(WMU_OUTPUT_BAR_REFRESH),
    ROW(WMU_DEVICE_MEASURE),
    ROW(WMU_REFRESH_MEASUREMENTS),
    ROW(WMU_RENDER_JOB_DONE),
    ROW(WMU_ANALYSIS_REFRESH),
    ROW(WMU_SIGNAL_TREES_REFRESH),
    ROW(WMU_ZOOM_ALL_TO_FIT),
    ROW(WMU_DELETE_SIGNAL_LABEL),
    ROW(WMU_SET_TIME_PER_DIV),
    ROW(WMU_STORE_MOUSE_POINT),
    ROW(WMU_DEVICE_CONNECT_STATUS),
    ROW(WMU_DEVICE_WORK_STATUS),
    ROW(WMU_SHOW_DEVICE_BAR),
    ROW(WMU_DEVICE_TABS_CHANGED),
    ROW(WMU_SHOW_KIVARO_BAR),
    ROW(WMU_SIGNAL_NAMES_CHANGED),
    ROW(WMU_DEVICE_NAME_CHANGED),
    ROW(WMU_LEVEL_CURSOR_MOVED),
    ROW(WMU_OFFSET_CURSOR_MOVED),
    ROW(WMU_SNAPSHOT_SAVED),
    ROW(WMU_FINDER_ITEM_CLICKED),
    ROW(WMU_LIST_EDIT_COMMITTED),
    ROW(WMU_PAGE_REFRESH),
    ROW(WMU_LIST_EDIT_ERROR),
    ROW(WMU_FC0_RESULT),
    ROW(WMU_FC1_RESULT),
    ROW(WMU_SINGLE_CAPTURE_DONE),
    ROW(WMU_PROGRESS_DISABLE_CANCEL),
    ROW(WMU_PROGRESS_END),
    ROW(WMU_PROGRESS_SETPOS),
    ROW(WMU_PROGRESS_SETTEXT),
    ROW(WMU_PROGRESS_CANCEL),
};
#undef ROW

} // namespace

TEST(Messages, FixedNumbersSharedValuesAndUnusedSlots)
{
    EXPECT_EQ(WM_USER, 0x400u);
    EXPECT_EQ(WMU_DEVICE_NEW_DATA, 0x464u);
    EXPECT_EQ(WMU_DEVICE_NAME_CHANGED, 0x48Cu);
    EXPECT_EQ(WMU_SET_TIME_PER_DIV, 0x480u);
    EXPECT_EQ(WMU_STORE_MOUSE_POINT, 0x480u);
    // Shared numbers are checked as equal pairs, not only as values, so moving one member of a
    // pair apart fails here.
    EXPECT_EQ(WMU_DELETE_SIGNAL_LABEL, WMU_SNAPSHOT_SAVED);
    EXPECT_EQ(WMU_SHOW_DEVICE_BAR, WMU_FC0_RESULT);
    EXPECT_EQ(WMU_OUTPUT_BAR_REFRESH, 0x474u); // also PSM_GETTABCONTROL
    EXPECT_EQ(WMU_FINDER_ITEM_CLICKED, 0x47Fu);
    EXPECT_EQ(WMU_PROGRESS_DISABLE_CANCEL, 0x8D2u);
    EXPECT_EQ(WMU_PROGRESS_CANCEL, 0x8D6u);
    // Messages.h lists these six numbers as carrying nothing; the loop checks that no table entry
    // takes one of them.
    const std::set<unsigned int> unused = {WM_USER + 108, WM_USER + 109, WM_USER + 111,
                                           WM_USER + 112, WM_USER + 123, WM_USER + 131};
    for (const Row& row : kTable)
        EXPECT_EQ(unused.count(row.value), 0u) << row.name;
}

TEST(Messages, SixtyFourBitValuesTravelSplit)
{
    // wParam 1 and lParam 705032704 carry 5 000 000 000.
    EXPECT_EQ(joinWords64(1, 705032704), 5000000000ull);
    // 5 000 000 000 is 2^32 + 705032704, so the high half is 1 and the low half is 705032704.
    EXPECT_EQ(highWord64(5000000000ull), 1u);
    EXPECT_EQ(lowWord64(5000000000ull), 705032704);
    const std::uint64_t v = 0xFFFFFFFF80000001ull; // the low half has its top bit set
    // lowWord64 masks the low half to 32 bits, so its top bit does not leak into the high half and
    // the round trip gives v back.
    EXPECT_EQ(joinWords64(highWord64(v), lowWord64(v)), v);
    // Here the low half arrives sign-extended, as -2147483648; the cast to 32 bits drops the
    // extension, so the result is 0x80000000 with a zero high half.
    EXPECT_EQ(joinWords64(0, static_cast<LParam>(static_cast<std::int32_t>(0x80000000u))), 0x80000000ull);
}

TEST(RecordingMessageSink, RecordsPostsAndSendsInOrder)
{
    RecordingMessageSink sink;
    int frame = 0, page = 0;
    // The targets only need distinct addresses; nothing dereferences the handles.
    const MessageTarget mainFrame(&frame), statusPage(&page);
    EXPECT_FALSE(MessageTarget());
    EXPECT_TRUE(sink.post(mainFrame, WMU_SHOW_DEVICE_BAR, static_cast<WParam>(-1), 0));
    sink.setSendHandler(
        [](const RecordingMessageSink::Message& m) { return static_cast<std::intptr_t>(m.lParam * 2); });
    // The handler doubles lParam: 21 gives 42, showing send records first and then returns the
    // handler's answer.
    EXPECT_EQ(sink.send(statusPage, WMU_DEVICE_WORK_STATUS, 0x1234, 21), 42);
    const auto all = sink.messages();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].target, mainFrame);
    EXPECT_EQ(all[0].message, WMU_SHOW_DEVICE_BAR);
    EXPECT_EQ(static_cast<int>(all[0].wParam), -1); // "the selected device", not device 0
    EXPECT_FALSE(all[0].sent);
    EXPECT_TRUE(all[1].sent);
    EXPECT_EQ(all[1].target, statusPage);
    EXPECT_EQ(sink.count(WMU_DEVICE_WORK_STATUS), 1u);

    // While refusing, the post answers false and adds nothing, so the count stays at the two
    // earlier messages.
    sink.setRefusePosts(true);
    EXPECT_FALSE(sink.post(mainFrame, WMU_RENDER_JOB_DONE, 0, 0));
    EXPECT_EQ(sink.count(), 2u);
    sink.clear();
    EXPECT_EQ(sink.count(), 0u);
}

TEST(RecordingMessageSink, ThreadsPostConcurrently)
{
    RecordingMessageSink sink;
    std::vector<std::thread> threads;
    // Eight threads post 1000 messages each; lParam carries the thread index and wParam a sequence
    // number, so each thread's order can be checked afterwards.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&sink, t] {
            for (int i = 0; i < 1000; ++i)
                sink.post(MessageTarget(), WMU_DEVICE_NEW_DATA, static_cast<WParam>(i), t);
        });
    // Waiting before the joins checks that waitFor wakes on records made by other threads.
    EXPECT_TRUE(sink.waitFor(WMU_DEVICE_NEW_DATA, 8000));
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(sink.count(WMU_DEVICE_NEW_DATA), 8000u);
    // Each thread's messages keep their order.
    std::vector<WParam> next(8, 0);
    // next[t] is the next wParam expected from thread t; threads interleave, but the single lock
    // keeps each thread's pushes in its call order.
    for (const auto& m : sink.messages())
        EXPECT_EQ(m.wParam, next[static_cast<std::size_t>(m.lParam)]++);
    for (WParam n : next)
        EXPECT_EQ(n, 1000u);
    // No WMU_REMOVE_DEVICE was ever recorded, so the 10 ms wait runs out and answers false.
    EXPECT_FALSE(sink.waitFor(WMU_REMOVE_DEVICE, 1, std::chrono::milliseconds(10)));
}
