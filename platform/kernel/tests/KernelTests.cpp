#include "kernel/KernelObjects.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

using namespace corvanta;

TEST(Event, AutoResetWakesExactlyOneWaiterPerSet)
{
    Event e(false, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (e.wait(5000))
                ++woken;
        });
    for (int n = 1; n <= 4; ++n) {
        e.set();
        while (woken.load() < n)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(woken.load(), n); // one set, one waiter
    }
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(e.wait(0));
}

TEST(Event, SettingASetEventDoesNotCountTwice)
{
    Event e(false, false);
    e.set();
    e.set();
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.wait(0));
}

TEST(Event, ManualResetStaysSetUntilReset)
{
    Event e(true, false);
    EXPECT_FALSE(e.wait(0));
    e.set();
    EXPECT_TRUE(e.wait(0));
    EXPECT_TRUE(e.wait(10));
    e.reset();
    EXPECT_FALSE(e.wait(0));
    EXPECT_FALSE(e.wait(5)); // times out
}

TEST(Event, WaitAnyReturnsTheSignalledOneAndConsumesOnlyIt)
{
    Event stop(false, false), reconfig(false, false);
    EXPECT_EQ(Event::waitAny({&stop, &reconfig}, 0), -1);
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        reconfig.set();
    });
    EXPECT_EQ(Event::waitAny({&stop, &reconfig}, 2000), 1);
    t.join();
    stop.set();
    reconfig.set();
    EXPECT_EQ(Event::waitAny({&stop, &reconfig}, 0), 0);
    EXPECT_TRUE(reconfig.wait(0)); // still set: only the first was consumed
    EXPECT_EQ(Event::waitAny({&stop, &reconfig}, 5), -1);
}

TEST(Event, SetRacingAReturningWaitAnyNeverTouchesTheGoneWaiter)
{
    // A waitAny keeps its waiter on its stack; set() from another thread must be done with it
    // before waitAny returns (a sanitizer build shows the use after return otherwise).
    Event a(false, false), b(true, false);
    std::atomic<bool> done{false};
    std::thread setter([&] {
        while (!done.load())
            a.set();
    });
    for (int i = 0; i < 20000; ++i)
        Event::waitAny({&b, &a}, 1);
    done = true;
    setter.join();
    SUCCEED();
}

TEST(Mutex, RecursiveAndTimed)
{
    Mutex m;
    ASSERT_TRUE(m.lock());
    ASSERT_TRUE(m.lock(0)); // recursive
    std::atomic<bool> other{true};
    std::thread t([&] { other = m.lock(10); });
    t.join();
    EXPECT_FALSE(other.load());
    m.unlock();
    m.unlock();
    std::thread t2([&] {
        other = m.lock(0);
        if (other)
            m.unlock();
    });
    t2.join();
    EXPECT_TRUE(other.load());
}

TEST(KernelObjects, OpenFindsLivingObjectsAndNamesVanishAfterLastClose)
{
    bool existed = true;
    auto a = KernelObjects::createEvent("TestPrefix0Exec", false, false, &existed);
    ASSERT_TRUE(a);
    EXPECT_FALSE(existed);
    auto b = KernelObjects::createEvent("TestPrefix0Exec", true, true, &existed);
    EXPECT_TRUE(existed);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_FALSE(a->isManualReset()); // the first creation decides
    EXPECT_EQ(KernelObjects::openEvent("TestPrefix0Exec").get(), a.get());
    EXPECT_FALSE(KernelObjects::openMutex("TestPrefix0Exec")); // wrong kind
    EXPECT_FALSE(KernelObjects::createMutex("TestPrefix0Exec")); // name taken by another kind
    a.reset();
    EXPECT_TRUE(KernelObjects::exists("TestPrefix0Exec"));
    b.reset();
    EXPECT_FALSE(KernelObjects::exists("TestPrefix0Exec"));
    EXPECT_FALSE(KernelObjects::openEvent("TestPrefix0Exec"));
    EXPECT_TRUE(KernelObjects::createMutex("TestPrefix0Exec")); // free again
}

TEST(KernelObjects, MappingsAreZeroFilledAndSharedByName)
{
    bool existed = true;
    auto m = KernelObjects::createMapping("TestMapSharedMem", 1 << 20, &existed);
    ASSERT_TRUE(m);
    EXPECT_FALSE(existed);
    const auto* bytes = static_cast<const unsigned char*>(m->data());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[(1 << 20) - 1], 0);
    std::memset(m->data(), 0x5A, 16);
    auto again = KernelObjects::createMapping("TestMapSharedMem", 1024, &existed);
    ASSERT_TRUE(again);
    EXPECT_TRUE(existed);
    EXPECT_EQ(static_cast<const unsigned char*>(again->data())[15], 0x5A);
    EXPECT_FALSE(KernelObjects::createMapping("TestMapSharedMem", 2 << 20)); // larger than what exists
    EXPECT_FALSE(KernelObjects::createMapping("TestMapZero", 0));
}

TEST(KernelObjects, AMappingOfAnyContentsTakesTheMemoryOfOneThatWentAndAZeroedOneNever)
{
    constexpr std::size_t bytes = 3 << 20;
    void* first = nullptr;
    {
        auto m = KernelObjects::createMapping("TestMapAny0", bytes, nullptr, SharedMapping::Contents::Any);
        ASSERT_TRUE(m);
        first = m->data();
        std::memset(first, 0x5A, bytes);
    }
    // The memory of the one that went, pages in place, for the next of its size and kind.
    auto zeroed = KernelObjects::createMapping("TestMapZeroed1", bytes);
    ASSERT_TRUE(zeroed);
    EXPECT_NE(zeroed->data(), first);
    EXPECT_EQ(static_cast<const unsigned char*>(zeroed->data())[bytes - 1], 0);
    auto any = KernelObjects::createMapping("TestMapAny1", bytes, nullptr, SharedMapping::Contents::Any);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->data(), first);
}

// A large block of a size that ends inside a page (a store's) leaves no memory mapped after it when
// it goes: a document opened again and again makes a store for each of its devices each time.
TEST(KernelObjects, ALargeMappingOfAnySizeLeavesNoMappingBehind)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto mapped = [&](std::uintptr_t at) {
        unsigned char resident = 0;
        return mincore(reinterpret_cast<void*>(at), page, &resident) == 0;
    };
    for (const std::size_t bytes :
         {(std::size_t{5} << 20) + 88, (std::size_t{17} << 20) + 4000, std::size_t{3} << 20}) {
        SCOPED_TRACE(bytes);
        std::uintptr_t after = 0; // the first page after the block
        {
            SharedMapping m(bytes);
            ASSERT_NE(m.data(), nullptr);
            static_cast<unsigned char*>(m.data())[bytes - 1] = 1;
            after = (reinterpret_cast<std::uintptr_t>(m.data()) + bytes + page - 1) & ~(page - 1);
            EXPECT_FALSE(mapped(after));
        }
        EXPECT_FALSE(mapped(after));
        EXPECT_FALSE(mapped(after - page));
    }
}
