#include "RenderProcedure.h"

#include "BusRowPainter.h"
#include "HeldLevels.h"
#include "HimetricPainter.h"
#include "LevelRowPainter.h"
#include "PaintContext.h"
#include "RenderJob.h"
#include "RowPainter.h"
#include "SourceTable.h"
#include "StoreSpan.h"

#include "kernel/Event.h"
#include "kernel/Mutex.h"
#include "kit/SignalLabel.h"
#include "messages/Messages.h"
#include "store/SharedMemControlHandle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvanta {
namespace {

// a - b as a double, exact whenever the difference fits 64 bits.
double timeDiff(std::int64_t a, std::int64_t b) {
    std::int64_t d;
    if (!__builtin_sub_overflow(a, b, &d))
        return static_cast<double>(d);
    return static_cast<double>(a) - static_cast<double>(b);
}

std::int64_t widthOf(std::int64_t to, std::int64_t from) {
    std::int64_t d;
    if (__builtin_sub_overflow(to, from, &d))
        return to > from ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return d;
}

// The state of every label as of time record k, as replaying records 0..k in order leaves it: each
// label's level at k and the time of the record that began that level; no level (255) for a label
// without a value up to k; each bus's member bits, and as its time the latest time at which one of
// its members began its level.
void replayTo(const ValueChangeStore& s, std::int64_t k, const SourceTable& table) {
    const std::vector<std::int32_t>& sources = table.sources();
    HeldLevels held(sources.size());
    held.walkBack(
        s, k, [&table](std::int32_t source) { return table.ordinal(source); }, HeldLevels::Depth::Began);

    std::vector<std::int64_t> busTime(table.busCount(), std::numeric_limits<std::int64_t>::min());
    std::vector<SignalLabel*> buses(table.busCount(), nullptr);
    for (std::size_t o = 0; o < sources.size(); ++o) {
        for (const SourceTable::Entry& e : table.find(sources[o])) {
            if (!held.known(o)) {
                // No value yet: no level, whatever an earlier render left, so its first value is
                // a change.
                e.label->CurrentLevel = NoLevel;
                e.label->CurrentTime = 0;
                continue;
            }
            e.label->CurrentLevel = held.level(o);
            e.label->CurrentTime = held.began(o);
            if (e.bus) {
                if (e.busBit)
                    *e.busBit = static_cast<char>(held.level(o));
                buses[e.busOrdinal] = e.bus;
                busTime[e.busOrdinal] = std::max(busTime[e.busOrdinal], held.began(o));
            }
        }
    }
    for (std::size_t b = 0; b < buses.size(); ++b)
        if (buses[b])
            buses[b]->CurrentTime = busTime[b];
}

// NextChangeTime for several sources at once: one forward scan from `index` that stops when every
// asked source has been found. `next` holds, by the source's place in the table's sources(),
// NotAsked or Asked; an asked source gets the time of the first record that leaves `held` (its
// level, by the same place), or the capture's end when there is none.
constexpr std::int64_t NotAsked = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Asked = NotAsked + 1;

void nextChangeTimes(const ValueChangeStore& s, std::int64_t index, std::int64_t timeCount, const SourceTable& table,
                     const std::vector<std::uint8_t>& held, std::vector<std::int64_t>& next, std::size_t asked) {
    // The scan may run to the capture's end: with a dense table, one bit per source (small enough
    // to stay in the cache) tells the values of sources still asked from the rest, so the table
    // itself is read only for those.
    std::vector<std::uint64_t> bits;
    const std::uint64_t slotCount = table.slotCount();
    if (table.dense()) {
        bits.assign(static_cast<std::size_t>((slotCount + 63) / 64), 0);
        for (std::size_t o = 0; o < next.size(); ++o)
            if (next[o] == Asked) {
                const auto i = static_cast<std::uint64_t>(table.sources()[o] - table.minSource());
                bits[i >> 6] |= std::uint64_t{1} << (i & 63);
            }
    }
    const auto bitOf = [&table](std::int32_t source) {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(source) - table.minSource());
    };
    const auto placeOf = [&](std::int32_t source) -> std::int64_t {
        if (!bits.empty()) {
            const std::uint64_t i = bitOf(source);
            if (i >= slotCount || !((bits[i >> 6] >> (i & 63)) & 1))
                return -1;
        }
        const std::int64_t ordinal = table.ordinal(source);
        return ordinal >= 0 && next[static_cast<std::size_t>(ordinal)] == Asked ? ordinal : -1;
    };
    std::size_t remaining = asked;
    scanChanges(s, index, timeCount, placeOf, held.data(), [&](std::size_t place, std::int64_t r) {
        if (!bits.empty()) {
            const std::uint64_t i = bitOf(table.sources()[place]);
            bits[i >> 6] &= ~(std::uint64_t{1} << (i & 63));
        }
        next[place] = s.ChangeTime[r];
        return --remaining == 0;
    });
    for (std::int64_t& t : next)
        if (t == Asked)
            t = s.ChangeTime[timeCount];
}

void finish(RenderJobStruct* job) {
    // Keep the lock alive past its set: the main frame frees the job once the lock is free.
    std::shared_ptr<Event> lock = job->memoryDcLock;
    if (job->postDone) {
        const bool posted =
            job->sink && job->sink->post(job->mainWindow, WMU_RENDER_JOB_DONE, reinterpret_cast<WParam>(job), 0);
        if (!posted)
            delete job;
    }
    if (lock)
        lock->set();
}

void drawCapture(RenderJobStruct& job, const ValueChangeStore& s, std::int64_t timeCount, int row);

} // namespace

std::int64_t NextChangeTime(const ValueChangeStore* store, std::int64_t index, const SignalLabel* label) {
    if (!store)
        return 0;
    const std::int64_t count = store->readableTimeCount();
    if (!label)
        return store->ChangeTime[count];
    const std::int32_t source = label->Source;
    const std::uint8_t held = label->CurrentLevel;
    const std::int64_t r = firstChange(
        *store, index, count, [source](std::int32_t id) -> std::int64_t { return id == source ? 0 : -1; }, &held);
    return store->ChangeTime[r];
}

void ResetLabelForRender(SignalLabel& label, int lastX) {
    label.LastX = lastX;
    label.CurrentTime = 0;
    label.CurrentLevel = NoLevel;
    label.BusValueText.clear();
    label.FirstSegment = 1;
}

namespace {

// One pass of a job: one store drawn into the pane.
void drawPass(RenderJobStruct& job) {
    const ViewScale& v = job.scale;
    ValueChangeStore* store = job.store;
    SharedMemControlHandle* device = job.device;
    MemoryBitmap* bitmap = job.memoryDC.get();

    // Only a bitmap that lies inside the pane's extent is drawn into.
    const bool clipInside = bitmap && bitmap->himetricWidth() >= 1 && bitmap->himetricWidth() <= v.HimetricWidth &&
                            bitmap->himetricHeight() >= 1 && bitmap->himetricHeight() <= v.HimetricHeight;
    const std::int64_t timeCount = store ? store->readableTimeCount() : 0;
    if (!clipInside || timeCount == 0 || !device || !device->hFreeMutex)
        return;
    std::shared_ptr<Mutex> freeMutex = device->hFreeMutex;
    if (!freeMutex->lock(-1))
        return;
    const ValueChangeStore& s = *store;
    const int row = job.paneRow == 1 ? 1 : 0;

    if (v.StartPosition >= s.ChangeTime[timeCount]) // the pane lies after the capture's end
        store->ReadTimeIndex = timeCount - 1;
    else
        drawCapture(job, s, timeCount, row);
    freeMutex->unlock();
}

// Between the reference pass and the live pass: the labels start again, as the pane's preparation
// left them.
void restartLabels(const RenderJobStruct& job) {
    SharedMemControlHandle* device = job.device;
    if (!device || !device->hFreeMutex || job.liveStarts.empty())
        return;
    std::shared_ptr<Mutex> freeMutex = device->hFreeMutex;
    if (!freeMutex->lock(-1))
        return;
    for (SignalLabel* label : device->SignalLabelArray) {
        const auto start = label ? job.liveStarts.find(label) : job.liveStarts.end();
        if (start == job.liveStarts.end())
            continue;
        ResetLabelForRender(*label, job.scale.XOffset);
        label->BusValueText.assign(start->second, ' ');
    }
    freeMutex->unlock();
}

} // namespace

int RenderProcedure(RenderJobStruct* job) {
    if (!job)
        return 0;
    drawPass(*job);
    if (job->livePass) {
        restartLabels(*job);
        drawPass(*job->livePass);
    }
    finish(job);
    return 0;
}

namespace {

void drawCapture(RenderJobStruct& job, const ValueChangeStore& s, std::int64_t timeCount, int row) {
    ValueChangeStore* store = job.store;
    SharedMemControlHandle* device = job.device;
    const ViewScale& v = job.scale;
    const std::int64_t v1 = v.StartPosition;
    const double v16 = v.UnitsPerPosition;
    const int v9 = v.HimetricWidth;
    SourceTable ownTable;
    SourceTable& table = job.sourceTable ? *job.sourceTable : ownTable;
    table.build(device->SignalLabelArray, row, job.tableFromPreparation != 0);

    // Replay to the left edge: k is the first record after which the next record's time reaches
    // the pane's start (times never decrease); record 0 is always replayed.
    const std::int64_t* begin = s.ChangeTime + 1;
    const std::int64_t* end = s.ChangeTime + timeCount + 1;
    std::int64_t k = (std::lower_bound(begin, end, v1) - begin);
    k = std::clamp<std::int64_t>(k, 0, timeCount - 1);
    replayTo(s, k, table);
    store->ReadTimeIndex = k;

    HimetricPainter dc(*job.memoryDC);
    dc.setSingleColour(job.singleColour != 0, job.jobColour);
    PaintContext ctx{dc, job, row, v9};

    // Starting state of every shown row.
    const double x0 = std::max(timeDiff(s.ChangeTime[k], v1) * v16, -static_cast<double>(v9));
    const std::vector<SignalLabel*>& shown = table.shown();
    for (SignalLabel* label : shown) {
        label->LastX = static_cast<int>(x0);
        label->PrevSampleX = static_cast<int>(x0);
        RowPainter::forLabel(*label).start(ctx, *label, x0);
    }

    // Every change inside the pane, and one beyond its right edge.
    static const LevelRowPainter levelPainter;
    const double cap = 2.0 * v9;
    const double limit = static_cast<double>(v9) + 80.0;
    store->ReadTimeIndex = k + 1;
    double x = x0;
    std::int64_t r = k + 1;
    bool firstRecord = true;
    // The table and the store as local arrays: the loop stores level bytes, and the compiler would
    // otherwise reload everything reached through a pointer after each of them.
    const bool dense = table.dense();
    const SourceTable::Slot* const slots = table.slots();
    const std::uint64_t slotCount = table.slotCount();
    const std::int64_t minSource = table.minSource();
    const SourceTable::Entry* const entryBase = table.entries();
    const std::int32_t* const sourceIds = s.ValueSourceId;
    const std::uint8_t* const levels = s.ValueLevel;
    const std::int64_t* const times = s.ChangeTime;
    while (x <= limit) {
        if (firstRecord) {
            x = std::min(timeDiff(times[r], v1) * v16, cap);
            firstRecord = false;
        } else {
            x += std::min(timeDiff(times[r], times[r - 1]) * v16, cap);
        }
        if (r >= timeCount)
            break;
        const std::int64_t t = times[r];
        const ValueSpan span = valuesOf(s, r);
        for (std::int64_t vi = span.first; vi < span.last; ++vi) {
            const SourceTable::Entry* first;
            const SourceTable::Entry* last;
            if (dense) {
                const std::uint64_t i =
                    static_cast<std::uint64_t>(static_cast<std::int64_t>(sourceIds[vi]) - minSource);
                if (i >= slotCount)
                    continue;
                first = entryBase + slots[i].begin;
                last = entryBase + slots[i].end;
            } else {
                const SourceTable::Range range = table.find(sourceIds[vi]);
                first = range.first;
                last = range.last;
            }
            const std::uint8_t level = levels[vi];
            for (const SourceTable::Entry* e = first; e != last; ++e) {
                SignalLabel& label = *e->label;
                if (!writesChange(label.CurrentLevel, level))
                    continue; // written again: the level, and the bus's value, go on
                if (e->onScreen && !LevelRowPainter::denseStep(label, row, x, label.CurrentLevel)) {
                    TraceSegment seg;
                    seg.x = x;
                    seg.width = widthOf(t, label.CurrentTime);
                    seg.level = label.CurrentLevel;
                    levelPainter.segment(ctx, label, seg);
                }
                label.CurrentLevel = level;
                label.CurrentTime = t;
                if (e->bus) {
                    SignalLabel& bus = *e->bus;
                    if (e->busOnScreen && bus.CurrentTime != t) {
                        if (bus.FirstSegment || !(e->logicBus && BusRowPainter::quiet(bus, x))) {
                            TraceSegment seg;
                            seg.x = x;
                            seg.first = bus.FirstSegment != 0;
                            e->busPainter->segment(ctx, bus, seg);
                        }
                        bus.FirstSegment = 0;
                    }
                    bus.CurrentTime = t;
                    if (e->busBit)
                        *e->busBit = static_cast<char>(level);
                }
            }
        }
        ++r;
    }

    // Closing segments. The width text of a plain signal's last level needs the time of the record
    // that ends it; it is looked up (in one scan for all of them) only where the text can be drawn.
    std::vector<std::int64_t> next; // by source place, when any is asked
    std::vector<std::uint8_t> held; // the level each asked source holds, by the same place
    std::size_t asked = 0;
    for (SignalLabel* label : shown) {
        if (label->IsBus || label->LastX == x || !(x - label->LastX > 100))
            continue;
        const std::int64_t ordinal = table.ordinal(label->Source);
        if (ordinal >= 0 && next.empty()) {
            next.assign(table.sources().size(), NotAsked);
            held.assign(table.sources().size(), 0);
        }
        if (ordinal >= 0 && next[static_cast<std::size_t>(ordinal)] == NotAsked) {
            next[static_cast<std::size_t>(ordinal)] = Asked;
            held[static_cast<std::size_t>(ordinal)] = label->CurrentLevel;
            ++asked;
        }
    }
    if (asked > 0)
        nextChangeTimes(s, r, timeCount, table, held, next, asked);
    for (SignalLabel* label : shown) {
        if (label->IsBus) {
            const bool analog = label->Type == 2 && label->Class == 1;
            if (!analog && label->Type == 1 && x == label->LastX)
                continue;
            TraceSegment seg;
            seg.x = x;
            seg.final = true;
            seg.first = analog ? false : label->FirstSegment != 0;
            RowPainter::forLabel(*label).segment(ctx, *label, seg);
            label->FirstSegment = 0;
        } else if (label->LastX != x) {
            TraceSegment seg;
            seg.x = x;
            seg.final = true;
            seg.level = label->CurrentLevel;
            const std::int64_t ordinal = table.ordinal(label->Source);
            const std::int64_t nextTime =
                ordinal < 0 || next.empty() ? NotAsked : next[static_cast<std::size_t>(ordinal)];
            seg.width = nextTime == NotAsked ? 0 : widthOf(nextTime, label->CurrentTime);
            levelPainter.segment(ctx, *label, seg);
        }
    }
}

} // namespace

} // namespace corvanta
