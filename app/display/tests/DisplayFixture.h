#pragma once
// Test fixtures of the waveform display: a mixed-signal device whose store is filled through the
// module kit's writers with known signals, a host standing in for the main frame (device list,
// splitter, tree bar, message route), and a stage that lays out trees and panes in a window.
// Header-only: the render benchmark uses it too.
#include "display/DisplayHost.h"
#include "display/Himetric.h"
#include "display/InstrumentTreeCtrl.h"
#include "display/RenderChain.h"
#include "display/RenderJob.h"
#include "display/Y_WriterView.h"

#include "kit/MixedSignalSet.h"
#include "kit/SignalList.h"
#include "kit/StoreWriter.h"
#include "messages/Messages.h"
#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvanta::test {

// Saves a picture to $CORVANTA_SCREENS_DIR/<name> (nothing when it is not set).
inline void saveScreen(const QImage& image, const char* name) {
    const QByteArray dir = qgetenv("CORVANTA_SCREENS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromUtf8(dir));
    image.save(QString::fromUtf8(dir) + "/" + name);
}

// A HIMETRIC position in pixels of the screen resolution (y upwards in units, downwards in pixels).
inline int px(double x) {
    return static_cast<int>(std::floor(x * Himetric::dpiX() / 2540.0 + 0.5));
}
inline int py(double y) {
    return static_cast<int>(std::floor(-y * Himetric::dpiY() / 2540.0 + 0.5));
}

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "display_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* instance = [] {
        auto* a = new QApplication(argc, argv);
        corvanta::Himetric::setDpi(96, 96);
        return a;
    }();
    return *instance;
}

// The units helper's "%9.5f%cs" for the 1 ns time unit.
inline std::string formatTimeNs(std::int64_t position) {
    double t = static_cast<double>(position);
    int prefix = 1;
    double a = std::fabs(t);
    if (a >= 1000)
        while (prefix < 4 && a >= 1000) {
            a *= 0.001;
            ++prefix;
        }
    const char letters[] = {'p', 'n', 'u', 'm', ' '};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%9.5f%cs", t < 0 ? -a : a, letters[prefix]);
    return buf;
}

// The known signals of a capture, per sample i (time (i - samples / 2) x step, so the trigger lies
// near time 0): pod A bit 0 a clock toggling every `clockHalf` samples; pod A bits 1-8 zero; pod B
// a 9-bit counter stepping every `countEvery` samples; the analog channel a sine around `centre`
// with `amplitude` codes and a period of `sinePeriod` samples.
struct MsoSignals {
    int samples = 2048;
    std::int64_t step = 100; // ns
    int clockHalf = 8;
    int countEvery = 64;
    double sinePeriod = 256.0;
    int amplitude = 300;
    int centre = 512;
    // When above 0, source n is also written unchanged at every sample i with (i + n) a multiple
    // of it, as dump tools and per-sample writers write a level again: records then mix such
    // values with changes, and some hold nothing else.
    int rewriteEvery = 0;

    std::int64_t timeOf(int i) const { return (static_cast<std::int64_t>(i) - samples / 2) * step; }
    int clock(int i) const { return (i / clockHalf) % 2; }
    int count(int i) const { return (i / countEvery) & 0x1FF; }
    int code(int i) const {
        const double v = centre + amplitude * std::sin(2 * M_PI * i / sinePeriod);
        return std::clamp(static_cast<int>(std::lround(v)), 0, 1023);
    }
    // The level of a source (0-27) at sample i.
    int level(int source, int i) const {
        if (source == 0)
            return clock(i);
        if (source < 9)
            return 0;
        if (source < 18)
            return (count(i) >> (source - 9)) & 1;
        return (code(i) >> (source - 18)) & 1;
    }
};

// The units helper's "%9.5f%cHz" of the inverse of a period in nanoseconds.
inline std::string formatFrequencyNs(double period) {
    if (period == 0)
        return "Hz";
    double f = 1e9 / period;
    int prefix = 0;
    while (prefix < 4 && f >= 1000) {
        f *= 0.001;
        ++prefix;
    }
    const char letters[] = {' ', 'K', 'M', 'G', 'T'};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%9.5f%cHz", f, letters[prefix]);
    return buf;
}

// A mixed-signal device: control block, kernel objects, store and the mixed-signal signal set
// (pods A and B with nine bits each and the ten-bit analog bus: 31 labels).
class TestDevice {
public:
    explicit TestDevice(int index, const std::string& sketch = "MSO") {
        static std::atomic<int> serial{0};
        const std::string prefix = "DisplayTest" + std::to_string(serial++) + "_";
        InitialSharedMemCtrlHandle(&h, prefix, "Mixed Signal " + std::to_string(index), sketch + std::to_string(index),
                                   index);
        CreateDeviceFileMapping(&h);
        SignalLabelDefaults d;
        d.Wave_BK_Color = RGB(0, 0, 0);
        d.Wave_SEL_Color = RGB(40, 40, 90);
        analog = addMixedSignalSet(&h, d, "LA", "DSO");
        for (SignalLabel* l : h.SignalLabelArray) {
            l->DeviceIndex = index;
            l->RowHeight[0] = l->RowHeight[1] = l->Class == 1 && l->IsBus ? 160 : 27;
        }
        StoreHandOver::makeFree(&h);
    }
    ~TestDevice() {
        RemoveAllSignalProbe(&h);
        CloseSharedMemCtrlHandle(&h);
    }
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    SignalLabel* label(const std::string& name) const {
        for (SignalLabel* l : h.SignalLabelArray)
            if (l->Name == name)
                return l;
        return nullptr;
    }

    // Writes a capture as the mixed-signal module converts one: per sample, each source whose
    // level changed is written (the time record once, at the first value of the instant), and the
    // levels the signals' rewriteEvery writes again.
    void write(const MsoSignals& s) {
        beginStoreCapture(&h, static_cast<double>(s.step), true);
        StoreWriter w(&h);
        int last[28];
        std::fill(std::begin(last), std::end(last), 99);
        for (int i = 0; i < s.samples; ++i) {
            bool timed = false;
            for (int src = 0; src < 28; ++src) {
                const int lv = s.level(src, i);
                if (lv == last[src] && !(s.rewriteEvery > 0 && (i + src) % s.rewriteEvery == 0))
                    continue;
                if (!timed && !w.time(s.timeOf(i)))
                    break;
                timed = true;
                if (!w.value(src, static_cast<std::uint8_t>('0' + lv)))
                    break;
                last[src] = lv;
            }
        }
        endStoreCapture(&h, s.timeOf(s.samples));
    }

    // One instant of a capture written by hand: its time and its values as (source, level).
    struct Instant {
        std::int64_t time;
        std::vector<std::pair<int, char>> values;
    };
    // Writes the instants as they stand, values that write a level again included, as a file
    // device reads them from a file; the capture ends at `end`.
    void writeInstants(const std::vector<Instant>& instants, std::int64_t end) {
        beginStoreCapture(&h, 1.0, true);
        {
            StoreWriter w(&h);
            for (const Instant& instant : instants) {
                w.time(instant.time);
                for (const auto& [source, level] : instant.values)
                    w.value(source, static_cast<std::uint8_t>(level));
            }
        }
        endStoreCapture(&h, end);
    }

    // Fills the store to the last value slot (2,621,440 value records) with a busy capture: a
    // counter on pod A (bit 0 a clock), random data on pod B and a noisy sine on the analog
    // channel, one sample every `step` ns. The last instant gets only the changes that still fit.
    void writeFull(std::int64_t step = 10) {
        beginStoreCapture(&h, static_cast<double>(step), true);
        StoreWriter w(&h);
        int last[28];
        std::fill(std::begin(last), std::end(last), 99);
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        std::int64_t values = 0, times = 0, t = 0;
        for (int i = 0;; ++i) {
            t = static_cast<std::int64_t>(i) * step;
            int changes[28];
            int n = 0;
            int level[28];
            level[0] = i & 1;
            for (int b = 1; b < 9; ++b)
                level[b] = (i >> b) & 1;
            for (int b = 0; b < 9; ++b)
                level[9 + b] = (next() % 10) < 8 ? 1 - (last[9 + b] == 1) : (last[9 + b] == 1);
            const int code = std::clamp(
                static_cast<int>(512 + 400 * std::sin(i / 900.0) + static_cast<int>(next() % 9) - 4), 0, 1023);
            for (int b = 0; b < 10; ++b)
                level[18 + b] = (code >> b) & 1;
            for (int src = 0; src < 28; ++src)
                if (level[src] != last[src])
                    changes[n++] = src;
            if (n == 0)
                continue;
            if (times >= ValueChangeStore::MaxTimeRecords)
                break;
            const std::int64_t room = ValueChangeStore::ValueSlots - values;
            if (room <= 0)
                break;
            w.time(t);
            ++times;
            for (int c = 0; c < n && c < room; ++c) {
                w.value(changes[c], static_cast<std::uint8_t>('0' + level[changes[c]]));
                last[changes[c]] = level[changes[c]];
                ++values;
            }
        }
        endStoreCapture(&h, t);
    }

    SharedMemControlHandle h;
    SignalLabel* analog = nullptr;
};

class TestHost;

// The main frame's message route: posted messages are queued to the user-interface thread; the
// render chain's job-done message goes to the chain, every message is recorded.
class QueuedSink : public MessageSink {
public:
    struct Posted {
        const void* target;
        unsigned message;
        WParam w;
        LParam l;
    };
    bool post(MessageTarget target, unsigned int message, WParam w, LParam l) override {
        {
            std::lock_guard lock(m_mutex);
            if (closed)
                return false;
            posted.push_back({target.handle(), message, w, l});
            if (message == WMU_RENDER_JOB_DONE) {
                const auto* job = reinterpret_cast<const RenderJobStruct*>(w);
                jobs.push_back({job->view, job->referencePass != 0});
                if (onJobDone)
                    onJobDone(*job);
            }
        }
        for (QObject* window : windows)
            if (window == target.handle())
                QMetaObject::invokeMethod(window, "windowMessage", Qt::QueuedConnection, Q_ARG(uint, message),
                                          Q_ARG(qulonglong, static_cast<qulonglong>(w)),
                                          Q_ARG(qlonglong, static_cast<qlonglong>(l)));
        QMetaObject::invokeMethod(
            &app(),
            [this, message, w] {
                if (message == WMU_RENDER_JOB_DONE) {
                    if (chain)
                        chain->OnRenderJobDone(reinterpret_cast<RenderJobStruct*>(w));
                    else
                        delete reinterpret_cast<RenderJobStruct*>(w);
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    std::intptr_t send(MessageTarget, unsigned int, WParam, LParam) override { return 0; }
    int count(unsigned message) const {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const Posted& p : posted)
            n += p.message == message ? 1 : 0;
        return n;
    }

    // The pane and pass of every job reported done, in order.
    struct Job {
        const CY_WriterView* view;
        bool reference;
    };
    std::vector<Job> jobsDone() const {
        std::lock_guard lock(m_mutex);
        return jobs;
    }

    RenderChain* chain = nullptr;
    // Called on the worker as it reports a job done, while it still holds the pane's lock: the
    // pane's picture as a paint after the job would show it.
    std::function<void(const RenderJobStruct&)> onJobDone;
    // Windows (panes) that receive the messages posted to them, as the program's route delivers.
    std::vector<QObject*> windows;
    bool closed = false;
    std::vector<Posted> posted;
    std::vector<Job> jobs;

private:
    mutable std::mutex m_mutex;
};

class TestHost : public DisplayHost {
public:
    TestHost() { app(); }

    int deviceCount() const override { return static_cast<int>(devices.size()); }
    SharedMemControlHandle* device(int i) const override {
        return i >= 0 && i < deviceCount() ? &devices[static_cast<std::size_t>(i)]->h : nullptr;
    }
    int analogChannelCount(int) const override { return 1; }
    double softAmplifier(int, int) const override { return amplifier; }
    int dcOffset(int, int) const override { return dcOffsetValue; }
    unsigned lastDcOffset(int, int) const override { return static_cast<unsigned>(lastDcOffsetValue); }
    int persistMode(int) const override { return persist; }
    int drawLineMode(int) const override { return drawLine; }
    CViewSettings& viewSettings() override { return settings; }
    std::string formatTime(std::int64_t p) const override { return formatTimeNs(p); }
    std::string formatFrequency(double period) const override { return formatFrequencyNs(period); }
    void showWaitError(const std::string& tag) override { errors.push_back(tag); }
    void showMessage(const std::string& text) override { errors.push_back(text); }
    void setDocumentModified() override { ++modified; }
    MessageSink* messageSink() const override { return const_cast<QueuedSink*>(&sink); }
    MessageTarget mainWindow() const override { return MessageTarget(this); }
    int splitterRows() const override { return rows; }
    int splitterColumns() const override { return columns; }
    CY_WriterView* pane(int r, int c) const override {
        return r >= 0 && r < rows && c >= 0 && c < columns ? panes[r][c] : nullptr;
    }
    CInstrumentTreeCtrl* paneTree(int r) const override { return r >= 0 && r < 2 ? trees[r] : nullptr; }
    // The tree bar's client area, where the panes place their trees (none: they stay put).
    QRect treeBarClientRect() const override { return treeBar; }
    std::vector<VoltageCursorMark> voltageCursors(int) const override { return cursors; }
    bool setVoltageCursorPixel(int row, int index, int y) override {
        cursorDrops.push_back({row, index, y});
        return true;
    }
    std::string loadString(unsigned id) const override { return "entry " + std::to_string(id); }
    void runSelectedSignalsSheet(QWidget*) override { sheets.push_back(ID_PROPERTY_SHEET); }
    bool runViewPropertySheet(QWidget*) override {
        sheets.push_back(ID_VIEW_SETTINGS);
        return true;
    }
    SignalLabel* addBus(int d, const std::string& name) override {
        SharedMemControlHandle* h = device(d);
        return h ? AddBus(h, 1, 0, 4, name, SignalLabelDefaults{}) : nullptr;
    }
    void showInfoBox(unsigned id) override { boxes.push_back(id); }
    void showInputError(unsigned id) override { boxes.push_back(id); }
    void beep() override { ++beeps; }
    bool askMeasurement(int& device, int& channel, int& first, int& second, int& type) override {
        if (!measurementAnswer)
            return false;
        device = measurementAnswer->device;
        channel = measurementAnswer->channel;
        first = measurementAnswer->firstBar;
        second = measurementAnswer->secondBar;
        type = measurementAnswer->type;
        return true;
    }

    std::vector<std::unique_ptr<TestDevice>> devices;
    CViewSettings settings;
    QueuedSink sink;
    CY_WriterView* panes[2][2] = {};
    CInstrumentTreeCtrl* trees[2] = {};
    int rows = 1;
    int columns = 1;
    int dcOffsetValue = 512;
    int lastDcOffsetValue = 512;
    double amplifier = 1.0;
    int drawLine = 0;
    int persist = 0;
    int modified = 0;
    std::vector<VoltageCursorMark> cursors;
    struct CursorDrop {
        int row, index, y;
    };
    std::vector<CursorDrop> cursorDrops;
    // The Bar Status dialog's answer to the add-measurement command (none: cancelled).
    struct MeasurementAnswer {
        int device, channel, firstBar, secondBar, type;
    };
    std::optional<MeasurementAnswer> measurementAnswer;
    std::vector<std::string> errors;
    std::vector<unsigned> sheets; // the property sheets the panes and trees opened
    std::vector<unsigned> boxes;  // information and input-error boxes by string id
    int beeps = 0;
    QRect treeBar;
};

// A window with the signal trees at the left and rows x columns panes beside them. Each tree
// starts one ruler height below the top of its panes, so its rows lie beside the pane rows.
class Stage {
public:
    Stage(int rows, int columns, QSize paneSize, int treeWidth = 180) {
        host.rows = rows;
        host.columns = columns;
        window = std::make_unique<QWidget>();
        window->setStyleSheet(QString());
        const int ruler = Himetric::yToPixels(1200);
        window->resize(treeWidth + columns * paneSize.width(), rows * paneSize.height());
        for (int r = 0; r < rows; ++r) {
            auto* tree = new CInstrumentTreeCtrl(&host, window.get());
            host.trees[r] = tree;
            tree->setGeometry(0, r * paneSize.height() + ruler, treeWidth, paneSize.height() - ruler);
            tree->UpdateTreeIndex();
            for (int c = 0; c < columns; ++c) {
                auto* pane = new CY_WriterView(&host, window.get());
                host.panes[r][c] = pane;
                pane->setGeometry(treeWidth + c * paneSize.width(), r * paneSize.height(), paneSize.width(),
                                  paneSize.height());
            }
        }
        chain = std::make_unique<RenderChain>(&host);
        host.sink.chain = chain.get();
    }
    ~Stage() {
        settle();
        host.sink.chain = nullptr;
        window.reset();
        settle();
    }

    TestDevice& addDevice() {
        host.devices.push_back(std::make_unique<TestDevice>(host.deviceCount()));
        return *host.devices.back();
    }

    // Shows the window, runs every pane's initial update, expands the named buses and lets the
    // trees paint (which lays out the rows and re-renders the panes).
    void show(const std::vector<std::string>& expand = {"LAPOD A"}) {
        window->show();
        settle();
        for (int r = 0; r < host.rows; ++r)
            for (int c = 0; c < host.columns; ++c)
                host.panes[r][c]->OnInitialUpdate();
        for (int r = 0; r < host.rows; ++r)
            for (const auto& item : host.trees[r]->model().topLevel())
                if (item->label && std::find(expand.begin(), expand.end(), item->label->Name) != expand.end())
                    item->expanded = true;
        repaintTrees();
    }

    void repaintTrees() {
        for (int r = 0; r < host.rows; ++r)
            host.trees[r]->repaint();
        settle();
    }

    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    CY_WriterView& pane(int r = 0, int c = 0) { return *host.panes[r][c]; }

    // Hands a capture to the store as the acquisition thread does (token, write, publish) and
    // announces it to the render chain.
    void publishCapture(TestDevice& d, const MsoSignals& s) {
        StoreHandOver::takeForWrite(&d.h, 1000);
        d.write(s);
        StoreHandOver::publish(&d.h);
        chain->OnDeviceNewData(d.h.DeviceIndex);
    }
    // Runs the event loop until the device's store has been given back (Done and Exec set), at
    // most twenty seconds, however slowly the machine runs. True when it was.
    static bool waitStoreBack(TestDevice& d) {
        for (QDeadlineTimer deadline(20'000); !deadline.hasExpired();) {
            QCoreApplication::processEvents();
            if (StoreHandOver::tryTakeBoth(&d.h)) {
                StoreHandOver::releaseAfterRead(&d.h);
                return true;
            }
            QThread::msleep(1);
        }
        return false;
    }
    CInstrumentTreeCtrl& tree(int r = 0) { return *host.trees[r]; }

    // The pane's memory bitmap (a copy taken under its lock).
    QImage bitmap(int r = 0, int c = 0) {
        CY_WriterView& p = pane(r, c);
        p.LockMemoryDC();
        QImage copy = p.memoryBitmap() ? p.memoryBitmap()->image().copy() : QImage();
        p.UnlockMemoryDC();
        return copy;
    }

    QImage grabWindow() {
        settle();
        return window->grab().toImage();
    }

    TestHost host;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<RenderChain> chain;
};

// A job as the pane makes one for its device, without the pane's source table.
inline RenderJobStruct plainJob(Stage& stage, TestDevice& d) {
    CY_WriterView& pane = stage.pane();
    RenderJobStruct job;
    job.memoryDC = pane.memoryBitmap();
    job.scale = pane.viewScale();
    job.paneRow = pane.paneRow();
    job.device = &d.h;
    job.store = d.h.pSharedMem;
    job.lastDcOffset[0] = stage.host.lastDcOffsetValue;
    job.dcOffset[0] = stage.host.dcOffsetValue;
    job.softAmplifier[0] = stage.host.amplifier;
    job.sampleStep = d.h.pSharedMem->TimeBase * job.scale.UnitsPerPosition;
    job.drawLineMode = stage.host.drawLine;
    job.formatTime = formatTimeNs;
    return job;
}

} // namespace corvanta::test
