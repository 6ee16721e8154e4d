#include "kernel/Event.h"
#include "kernel/Mutex.h"

#include <benchmark/benchmark.h>

#include <mutex>

// The device mutex is taken once per pane render and per capture: it must cost what a plain
// mutex costs.
static void BM_MutexLockUnlock(benchmark::State& state)
{
    corvanta::Mutex m;
    for (auto _ : state) {
        m.lock();
        m.unlock();
    }
}
BENCHMARK(BM_MutexLockUnlock);

static void BM_MutexLockUnlockStdBaseline(benchmark::State& state)
{
    std::recursive_mutex m;
    for (auto _ : state) {
        m.lock();
        m.unlock();
    }
}
BENCHMARK(BM_MutexLockUnlockStdBaseline);

static void BM_EventSetWaitZero(benchmark::State& state)
{
    corvanta::Event e(false, false);
    for (auto _ : state) {
        e.set();
        benchmark::DoNotOptimize(e.wait(0));
    }
}
BENCHMARK(BM_EventSetWaitZero);
