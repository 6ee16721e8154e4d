// How long the window stands still during work on its thread with the four simulated instruments
// attached: the longest gap between two ticks of a 5 ms timer of the window's thread (counter
// "longest_gap_ms"; the time reported is the work's own), each beside the longest gap over as long
// a time without that work (the Baseline of the same name). The program runs in this process
// (offscreen, a profile of its own, the program of BenchProgram.h); the instruments are plugged
// into its bus and listed by Find Instruments at the start of each benchmark, and removed at its
// end. Every step takes the user's path: the toolbar's commands, File > Save As, File > Open, the
// memory list of the mixed-signal instrument's page.
// - BM_StopAllTimerGap: Stop All with the four instruments running, the mixed-signal one at 2M
//   samples, from the press until every instrument has stopped and watches its Run key again.
//   Baseline: the instruments running, no Stop All, for as long as a Stop All took.
// - BM_SaveWhileRunningTimerGap: File > Save As while the four instruments run at their defaults.
//   Baseline: the same instruments running, no save, for as long as a save took.
// - BM_OpenDocumentWithInstrumentsTimerGap: File > Open of a document of the four instruments
//   while they are attached (every device taken down and made again, each instrument opened and
//   powered). Baseline: the instruments attached and stopped, for as long as an open took.
// - BM_First2MCaptureShown: from Run All to the mixed-signal instrument's first capture of 2M
//   samples drawn (its time is the figure; "longest_gap_ms" the window's meanwhile). Baseline: the
//   same at the smallest memory.
// Each fails when the work does not end as the user expects it to (every instrument stopped, the
// file written, the devices listed again, a capture drawn).
#include "BenchProgram.h"
#include "TimerGapWatch.h"

#include "device/Vemora_MApp.h"
#include "kit/InstrumentModule.h"
#include "pages/CMSO_NORMAL.h"
#include "store/SharedMemControlHandle.h"
#include "usb/sim/Instrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include "core/Kivaro.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace corvanta;
using corvanta::bench::BenchProgram;
using corvanta::bench::program;
using corvanta::bench::TimerGapWatch;
namespace cmd = corvanta::shell::cmd;

constexpr int Devices = 4;
constexpr int GiveUpMs = 60000;

// The event loop, as the program's own runs it between the user's commands, until the condition
// holds (false after GiveUpMs).
bool loopUntil(const std::function<bool()>& condition, int giveUpMs = GiveUpMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > giveUpMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
// The event loop for ms milliseconds.
void loopFor(qint64 ms) {
    QElapsedTimer clock;
    clock.start();
    loopUntil([&] { return clock.elapsed() >= ms; });
}

InstrumentModule* moduleOf(int device) {
    SharedMemControlHandle* h = GetDevicePtr(device);
    return h ? dynamic_cast<InstrumentModule*>(h->pDeviceApp) : nullptr;
}

// The four instruments plugged in and listed for one benchmark, taken away at its end.
class AttachedInstruments {
public:
    explicit AttachedInstruments(benchmark::State& state) : m_state(state), m_program(program()) {
        if (!m_program.started()) {
            state.SkipWithError("the program did not start");
            return;
        }
        m_program.removeDevices();
        const auto& bus = m_program.app.GetInstrumentBus();
        if (!bus || !usbsim::attachInstruments(*bus, usbsim::parseInstrumentSetting("mso,dso,la,fg")).empty()) {
            state.SkipWithError("the simulated instruments could not be plugged in");
            return;
        }
        // Find Instruments looks at the process's bus: a benchmark before this one that left its
        // own bus there would have the program find that bus's instruments.
        if (usbsim::SimBus::current() != bus) {
            state.SkipWithError("the process's simulated bus is not the program's: a benchmark before left its own");
            return;
        }
        const int requests = m_program.frame()->findDevicesRequests();
        m_program.frame()->OnCommand(cmd::FindDevices);
        if (!loopUntil([] { return GetTotalDeviceSize() == Devices; }) || !msoPage()) {
            fail(whatFindInstrumentsFound(m_program.frame()->findDevicesRequests() - requests));
            return;
        }
        m_ok = true;
    }
    ~AttachedInstruments() {
        if (m_program.started()) {
            m_program.frame()->OnCommand(cmd::StopAll);
            loopUntil(stoppedAndWatching);
            m_program.removeDevices();
            if (const auto& bus = m_program.app.GetInstrumentBus())
                for (const auto& instrument : bus->instruments())
                    bus->unplug(*instrument);
        }
    }
    bool ok() const { return m_ok; }
    CMainFrame* frame() const { return m_program.frame(); }
    BenchProgram& programOf() const { return m_program; }

    // The mixed-signal instrument's memory chosen in its page's list, as the user chooses it: the
    // entry of that text, or the first (the smallest) for an empty one.
    bool chooseMsoMemory(const QString& entry) {
        CScopeNormalPage* page = msoPage();
        auto* list = page ? qobject_cast<QComboBox*>(page->GetDlgItem(CScopeNormalPage::IDC_MEMORY)) : nullptr;
        const int index = !list ? -1 : entry.isEmpty() ? 0 : list->findText(entry);
        if (index < 0 || index >= list->count())
            return fail("the memory list has no entry " + entry.toStdString());
        list->setCurrentIndex(index);
        Q_EMIT list->activated(index);
        return true;
    }
    // Run All, then until every instrument runs and has had `captures` more captures drawn.
    bool runAll(int captures = 2) {
        std::vector<int> before;
        for (int d = 0; d < Devices; ++d)
            before.push_back(frame()->newDataMessages(d));
        frame()->OnCommand(cmd::RunAll);
        return loopUntil([&] {
                   for (int d = 0; d < Devices; ++d)
                       if (!moduleOf(d) || !moduleOf(d)->GetThisDeviceRunStatus() ||
                           frame()->newDataMessages(d) < before[static_cast<std::size_t>(d)] + captures)
                           return false;
                   return true;
               }) ||
               fail("Run All did not bring a capture of every instrument");
    }
    // Stop All pressed, then until every instrument has stopped and watches its Run key again; the
    // time it took.
    bool stopAll(qint64* ms = nullptr) {
        QElapsedTimer clock;
        clock.start();
        frame()->OnCommand(cmd::StopAll);
        if (!loopUntil(stoppedAndWatching))
            return fail("Stop All did not stop every instrument");
        if (ms)
            *ms = clock.elapsed();
        return true;
    }
    bool fail(const std::string& why) {
        m_state.SkipWithError(why.c_str());
        m_ok = false;
        return false;
    }

    static bool stoppedAndWatching() {
        for (int d = 0; d < GetTotalDeviceSize(); ++d) {
            InstrumentModule* module = moduleOf(d);
            if (module && (module->GetThisDeviceRunStatus() || module->GetThisDeviceReadExtKeyRunStatus() != 1))
                return false;
        }
        return true;
    }

private:
    // What the set-up found instead of the four instruments and the mixed-signal page, for its
    // error: "Find Instruments listed 5 devices: MSO0, DSO0, LA0, FG0, FILE0".
    static std::string whatFindInstrumentsFound(int handledRequests) {
        if (handledRequests == 0)
            return "Find Instruments was not handled within " + std::to_string(GiveUpMs / 1000) + " s";
        std::string names;
        for (int d = 0; d < GetTotalDeviceSize(); ++d)
            if (const SharedMemControlHandle* h = GetDevicePtr(d))
                names += (names.empty() ? "" : ", ") + h->strSketchName;
        std::string found = "Find Instruments listed " + std::to_string(GetTotalDeviceSize()) +
                            (GetTotalDeviceSize() == 1 ? " device" : " devices");
        if (!names.empty())
            found += ": " + names;
        if (GetTotalDeviceSize() == Devices && !msoPage())
            found += ", and no mixed-signal page was made";
        return found;
    }
    static CScopeNormalPage* msoPage() {
        for (int d = 0; d < GetTotalDeviceSize(); ++d)
            if (auto* mso = dynamic_cast<CVemora_MApp*>(GetDevicePtr(d)->pDeviceApp))
                return mso->NormalPage();
        return nullptr;
    }

    benchmark::State& m_state;
    BenchProgram& m_program;
    bool m_ok = false;
};

// The longest gap of the iterations, and the work's time of each iteration.
struct Gaps {
    qint64 longest = 0;
    void add(benchmark::State& state, const TimerGapWatch& watch, qint64 ms) {
        longest = std::max(longest, watch.longest());
        state.SetIterationTime(static_cast<double>(ms) / 1000.0);
    }
    void report(benchmark::State& state) const {
        state.counters["longest_gap_ms"] = benchmark::Counter(static_cast<double>(longest));
    }
};

// Each iteration: `prepare` (outside the watch; false ends the run), then the longest timer gap
// while `work` runs (it gives its own time in *ms, and false when it failed, which ends the run).
template <class Prepare, class Work> void gapsDuring(benchmark::State& state, Prepare prepare, Work work) {
    TimerGapWatch watch;
    Gaps gaps;
    for (auto _ : state) {
        if (!prepare())
            return;
        qint64 ms = 0;
        watch.begin();
        const bool done = work(&ms);
        watch.end();
        if (!done)
            return;
        gaps.add(state, watch, ms);
    }
    gaps.report(state);
}

template <class Work> void gapsDuring(benchmark::State& state, Work work) {
    gapsDuring(state, [] { return true; }, work);
}

// The baseline of gapsDuring: `work` runs untimed to learn how long it takes, then the window's
// loop runs as long without it.
template <class Work> void gapsWithout(benchmark::State& state, Work work) {
    TimerGapWatch watch;
    Gaps gaps;
    for (auto _ : state) {
        state.PauseTiming();
        qint64 ms = 0;
        if (!work(&ms))
            return;
        state.ResumeTiming();
        watch.begin();
        loopFor(ms);
        watch.end();
        gaps.add(state, watch, ms);
    }
    gaps.report(state);
}

void BM_StopAllTimerGap(benchmark::State& state) {
    AttachedInstruments instruments(state);
    if (!instruments.ok() || !instruments.chooseMsoMemory(QStringLiteral("2M")))
        return;
    gapsDuring(
        state, [&] { return instruments.runAll(); }, [&](qint64* ms) { return instruments.stopAll(ms); });
}

void BM_StopAllTimerGapBaseline(benchmark::State& state) {
    AttachedInstruments instruments(state);
    if (!instruments.ok() || !instruments.chooseMsoMemory(QStringLiteral("2M")))
        return;
    TimerGapWatch watch;
    Gaps gaps;
    for (auto _ : state) {
        state.PauseTiming();
        qint64 ms = 0;
        if (!instruments.runAll() || !instruments.stopAll(&ms) || !instruments.runAll())
            return;
        state.ResumeTiming();
        watch.begin();
        loopFor(ms);
        watch.end();
        gaps.add(state, watch, ms);
        state.PauseTiming();
        if (!instruments.stopAll())
            return;
        state.ResumeTiming();
    }
    gaps.report(state);
}

// File > Save As of the running instruments' document: its time.
bool saveAs(AttachedInstruments& instruments, const std::string& path, qint64* ms) {
    QFile::remove(QString::fromStdString(path));
    QElapsedTimer clock;
    clock.start();
    if (!instruments.programOf().saveAs(path))
        return instruments.fail("File > Save As wrote no document");
    *ms = clock.elapsed();
    instruments.programOf().app.documentModified = 0;
    return true;
}

void BM_SaveWhileRunningTimerGap(benchmark::State& state) {
    AttachedInstruments instruments(state);
    if (!instruments.ok() || !instruments.chooseMsoMemory(QString()) || !instruments.runAll())
        return;
    const std::string path = instruments.programOf().pathOf("running.ywv");
    gapsDuring(state, [&](qint64* ms) { return saveAs(instruments, path, ms); });
}

void BM_SaveWhileRunningTimerGapBaseline(benchmark::State& state) {
    AttachedInstruments instruments(state);
    if (!instruments.ok() || !instruments.chooseMsoMemory(QString()) || !instruments.runAll())
        return;
    const std::string path = instruments.programOf().pathOf("running.ywv");
    gapsWithout(state, [&](qint64* ms) { return saveAs(instruments, path, ms); });
}

// The document of the four instruments' captures, saved once they are stopped.
std::string fourInstrumentDocument(AttachedInstruments& instruments) {
    const std::string path = instruments.programOf().pathOf("all-four.ywv");
    qint64 ms = 0;
    if (!instruments.runAll() || !instruments.stopAll() || !saveAs(instruments, path, &ms))
        return {};
    return path;
}

// File > Open of the document: its time; false unless the four devices are listed again.
bool openDocument(AttachedInstruments& instruments, const std::string& path, qint64* ms) {
    QElapsedTimer clock;
    clock.start();
    if (!instruments.programOf().open(path) || GetTotalDeviceSize() != Devices)
        return instruments.fail("File > Open did not list the four devices again");
    *ms = clock.elapsed();
    instruments.programOf().app.documentModified = 0;
    return true;
}

void BM_OpenDocumentWithInstrumentsTimerGap(benchmark::State& state) {
    AttachedInstruments instruments(state);
    if (!instruments.ok() || !instruments.chooseMsoMemory(QString()))
        return;
    const std::string path = fourInstrumentDocument(instruments);
    if (!path.empty())
        gapsDuring(state, [&](qint64* ms) { return openDocument(instruments, path, ms); });
}

void BM_OpenDocumentWithInstrumentsTimerGapBaseline(benchmark::State& state) {
    AttachedInstruments instruments(state);
    if (!instruments.ok() || !instruments.chooseMsoMemory(QString()))
        return;
    const std::string path = fourInstrumentDocument(instruments);
    if (!path.empty())
        gapsWithout(state, [&](qint64* ms) { return openDocument(instruments, path, ms); });
}

// From Run All until the mixed-signal instrument's first capture is drawn (announced to the window
// and its render chain over), at the memory chosen.
void firstCaptureShown(benchmark::State& state, const QString& memory) {
    AttachedInstruments instruments(state);
    if (!instruments.ok() || !instruments.chooseMsoMemory(memory))
        return;
    int msoIndex = -1;
    for (int d = 0; d < Devices; ++d)
        if (dynamic_cast<CVemora_MApp*>(GetDevicePtr(d)->pDeviceApp))
            msoIndex = d;
    CMainFrame* frame = instruments.frame();
    SharedMemControlHandle* mso = GetDevicePtr(msoIndex);
    TimerGapWatch watch;
    Gaps gaps;
    for (auto _ : state) {
        const int before = frame->newDataMessages(msoIndex);
        QElapsedTimer clock;
        clock.start();
        watch.begin();
        frame->OnCommand(cmd::RunAll);
        const bool shown = loopUntil(
            [&] { return frame->newDataMessages(msoIndex) > before && !frame->renderChain().holdsStore(mso); });
        watch.end();
        const qint64 ms = clock.elapsed();
        if (!shown) {
            instruments.fail("no capture of the mixed-signal instrument was drawn");
            return;
        }
        gaps.add(state, watch, ms);
        state.PauseTiming();
        if (!instruments.stopAll())
            return;
        state.ResumeTiming();
    }
    gaps.report(state);
}

void BM_First2MCaptureShown(benchmark::State& state) {
    firstCaptureShown(state, QStringLiteral("2M"));
}
void BM_First2MCaptureShownBaseline(benchmark::State& state) {
    firstCaptureShown(state, QString());
}

BENCHMARK(BM_StopAllTimerGap)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopAllTimerGapBaseline)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWhileRunningTimerGap)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWhileRunningTimerGapBaseline)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDocumentWithInstrumentsTimerGap)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDocumentWithInstrumentsTimerGapBaseline)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_First2MCaptureShown)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_First2MCaptureShownBaseline)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
