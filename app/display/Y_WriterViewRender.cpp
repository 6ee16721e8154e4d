// The pane's side of the render pipeline: preparing a device's rows and labels, the render jobs
// handed to workers, and the inline render of every idle device.
#include "Y_WriterView.h"

#include "DisplayHost.h"
#include "HimetricPainter.h"
#include "InstrumentTreeCtrl.h"
#include "PaintContext.h"
#include "PersistenceFade.h"
#include "RenderJob.h"
#include "RenderProcedure.h"
#include "RenderWorkers.h"
#include "RowPainter.h"

#include "kernel/Event.h"
#include "kernel/Mutex.h"
#include "kit/SignalLabel.h"
#include "kit/WaitDispatch.h"
#include "messages/Messages.h"
#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <optional>

using namespace corvanta;

namespace {

bool hasSnapshot(const SharedMemControlHandle* d) {
    return d->bShowSnapshot && d->bSnapshotValid && d->pSharedSaveMem;
}

int paneFlagIndex(int row, int column) {
    return std::clamp(2 * column + row, 0, 3);
}

// Hands a job that ends without being run back to the main frame; a job the frame cannot get is
// freed here.
void postDone(RenderJobStruct* job) {
    if (!job->sink || !job->sink->post(job->mainWindow, WMU_RENDER_JOB_DONE, reinterpret_cast<WParam>(job), 0))
        delete job;
}

} // namespace

void CY_WriterView::prepareAnalogRow(MemoryBitmap& bitmap, SignalLabel& label, int device, int clear, bool white,
                                     bool black, const QRect& treeRect) {
    RenderJobStruct job;
    job.paneRow = m_paneRow;
    HimetricPainter dc(bitmap);
    PaintContext ctx{dc, job, m_paneRow, m_scale.HimetricWidth};
    const int persist = m_host->persistMode(device);
    const bool deep = bitmap.bytesPerPixel() > 1;

    RowBackground bg;
    bg.white = white;
    bg.black = black;
    bg.grid = m_host->viewSettings().GetShowGrid() != 0;
    bg.analogGrid = true;
    bg.gridPositions = &m_gridPositions;
    for (const VoltageCursorMark& c : m_host->voltageCursors(m_paneRow))
        if (c.signal == &label)
            bg.cursors.push_back(c);

    if (clear == 0 && label.Class == 1 && persist == 1) {
        if (deep) {
            const int top = m_rulerHeight + treeRect.top() - 1;
            const int bottom = std::min(m_rulerHeight + treeRect.bottom(), bitmap.height());
            QImage& image = bitmap.image();
            const COLORREF back = label.Selected ? label.SelectColor : label.BackColor;
            fadeBand(image.bits(), static_cast<int>(image.bytesPerLine()), bitmap.bytesPerPixel(), image.width(),
                     image.height(), top, bottom + 1, back, label.BusColor);
            bg.clear = false;
        }
    } else if (clear == 1 || persist == 0) {
        bg.clear = true;
    } else if (label.Class == 1 && deep) {
        bg.clear = false; // the traces accumulate
    }
    RowPainter::forLabel(label).paintBackground(ctx, label, bg);
    dc.painter().end();
    DrawCursorMarkers(bitmap, label);
}

void CY_WriterView::DrawCursorMarkers(MemoryBitmap& bitmap, SignalLabel& label) {
    if (!m_host)
        return;
    RenderJobStruct job;
    HimetricPainter dc(bitmap);
    PaintContext ctx{dc, job, m_paneRow, m_scale.HimetricWidth};
    RowBackground bg;
    for (const VoltageCursorMark& c : m_host->voltageCursors(m_paneRow))
        if (c.signal == &label)
            bg.cursors.push_back(c);
    CursorMarkerAccess access;
    access.image = [this](int index) { return m_host->voltageCursorImage(index); };
    access.setXOffset = [this](int index, int x) { m_host->setVoltageCursorXOffset(index, x); };
    RowPainter::forLabel(label).paintMarkers(ctx, label, bg, access);
}

bool CY_WriterView::PrepareDeviceRows(MemoryBitmap* bitmap, int device, int clear, int print, int doIt,
                                      std::unordered_map<const SignalLabel*, std::size_t>* starts) {
    if (!doIt)
        return true;
    CInstrumentTreeCtrl* tree = GetPaneTree();
    if (!tree || tree->model().empty() || !m_host)
        return false;
    if (!tree->hLabelLock.wait(-1)) {
        m_host->showWaitError("ShowTreeItemEvent1");
        return false;
    }
    SharedMemControlHandle* d = m_host->device(device);
    if (d && d->hFreeMutex) {
        const CViewSettings& settings = m_host->viewSettings();
        const bool white = print && settings.print.whiteBackground;
        const bool black = print && settings.print.blackInk;
        RowBackground bg;
        bg.white = white;
        bg.black = black;
        bg.grid = settings.GetShowGrid() != 0;
        bg.gridPositions = &m_gridPositions;
        RenderJobStruct job;
        std::optional<HimetricPainter> dc; // the rows' painter, ended before an analog row paints itself
        bool first = true;

        // The labels are the device's: they are written under its Free mutex, held once for the whole
        // walk rather than taken again for each item. Every label of the device has its bus
        // membership and bit order as the tree gives them (documents and readouts read them): the
        // tree's layout writes them, and this walk writes them again for every item when items
        // were added, removed or moved since. Only the labels of the top-level items on screen are
        // drawn: those alone are made ready for the render (their rows cleared, their render state
        // reset, their facts kept for its source table). A file of many thousand signals shows a
        // few dozen of them.
        MutexLocker hold(*d->hFreeMutex);
        const int row = m_paneRow == 1 ? 1 : 0;
        m_sourceTable->startFacts(row);
        const SignalTree& model = tree->model();
        const SignalTree::TopLevelRun run = model.shownRun();
        const SignalTree::TopLevelRun walk =
            model.membershipCurrent() ? run : SignalTree::TopLevelRun{0, model.topLevel().size()};
        bool inRun = false;
        SignalLabel* lastBus = nullptr;
        const auto prepare = [&](TreeItem* item, SignalTree::MemberCount& siblings) {
            SignalLabel* label = item->label;
            if (!label || label->DeviceIndex != device)
                return;
            if (first && d->pSharedMem)
                d->pSharedMem->ReadTimeIndex = 0;
            first = false;
            model.writeMembership(item, siblings);
            if (!inRun)
                return;
            if (item->record.onScreen && bitmap) {
                label->DenseRun = 0;
                label->EnvelopeX.clear();
                label->EnvelopeUpper.clear();
                label->EnvelopeLower.clear();
                if (label->Type == 2) {
                    dc.reset();
                    QRect rect;
                    tree->GetItemRect(item, &rect);
                    prepareAnalogRow(*bitmap, *label, device, clear, white, black, rect);
                } else {
                    if (!dc)
                        dc.emplace(*bitmap);
                    PaintContext ctx{*dc, job, m_paneRow, m_scale.HimetricWidth};
                    RowPainter::forLabel(*label).paintBackground(ctx, *label, bg);
                    if (!white && !black)
                        m_rowsLeftToRender.erase(label);
                }
            }
            ResetLabelForRender(*label, m_scale.XOffset);
            if (starts)
                (*starts)[label] = 0;
            if (!item->children.empty())
                label->BusValueText.reserve(item->children.size()); // one place per member that follows
            else if (label->IsBusMember && label->BitIndex >= 0 && label->pBus)
                label->pBus->BusValueText.push_back(' '); // blanks only: the front or the end alike
            m_sourceTable->addFacts(SourceTable::factsOf(*label, row));
        };
        // The members of `parent`. The labels lie far apart in memory: those a few items on are
        // asked for while this one is prepared.
        const auto prepareMembers = [&](const auto& self, const TreeItem* parent) -> void {
            SignalTree::MemberCount members = SignalTree::membersOf(parent, lastBus);
            if (parent->label && parent->label->DeviceIndex == device)
                lastBus = parent->label;
            const auto& list = parent->children;
            for (std::size_t i = 0; i < list.size(); ++i) {
                SignalTree::fetchAhead(list, i, SignalTree::RowFetch::Membership);
                TreeItem* item = list[i].get();
                prepare(item, members);
                if (!item->children.empty())
                    self(self, item);
            }
        };
        const auto& top = model.topLevel();
        SignalTree::MemberCount topLevel;
        for (std::size_t i = walk.begin; i < walk.end; ++i) {
            SignalTree::fetchAhead(top, i, SignalTree::RowFetch::Membership);
            inRun = i >= run.begin && i < run.end;
            TreeItem* item = top[i].get();
            prepare(item, topLevel);
            if (!item->children.empty())
                prepareMembers(prepareMembers, item);
        }
        if (starts)
            for (auto& [label, bits] : *starts)
                bits = label->BusValueText.size();
    }
    tree->hLabelLock.set();
    return true;
}

bool CY_WriterView::PrepareDeviceLabels(int device) {
    return PrepareDeviceRows(nullptr, device, 0, 0, 1);
}

void CY_WriterView::fillJobDevice(RenderJobStruct& job, int device) const {
    const int channels = std::min(m_host->analogChannelCount(device), 2);
    for (int i = 0; i < channels; ++i) {
        job.softAmplifier[i] = m_host->softAmplifier(device, i);
        job.dcOffset[i] = m_host->dcOffset(device, i);
        job.lastDcOffset[i] = static_cast<int>(m_host->lastDcOffset(device, i));
    }
}

void CY_WriterView::fillJobPrint(RenderJobStruct& job, bool print) const {
    const CViewSettings& settings = m_host->viewSettings();
    job.memoryDC = m_bitmap;
    job.view = const_cast<CY_WriterView*>(this);
    job.viewGuard = const_cast<CY_WriterView*>(this);
    job.paneRow = m_paneRow;
    job.scale = m_scale;
    job.whiteBackground = print && settings.print.whiteBackground;
    job.jobColour = print ? RGB(0, 0, 0) : RGB(150, 150, 150);
    job.blackInk = print && settings.print.blackInk;
    job.memoryDcLock = m_lock;
    job.sourceTable = m_sourceTable;
    job.sink = m_host->messageSink();
    job.mainWindow = m_host->mainWindow();
    job.formatTime = [host = m_host](std::int64_t p) { return host->formatTime(p); };
    job.gridPositions = m_gridPositions;
    job.showGrid = settings.GetShowGrid();
}

void CY_WriterView::fillLivePass(RenderJobStruct& pass, int device, bool print) const {
    SharedMemControlHandle* d = m_host->device(device);
    pass.device = d;
    pass.singleColour = print && m_host->viewSettings().print.blackInk;
    pass.referencePass = 0;
    pass.store = d ? d->pSharedMem : nullptr;
    fillJobDevice(pass, device);
    pass.sampleStep = pass.store ? pass.store->TimeBase * m_scale.UnitsPerPosition : 0.0;
    pass.drawLineMode = m_host->drawLineMode(device);
}

void CY_WriterView::fillReferencePass(RenderJobStruct& job, int device, bool print) const {
    SharedMemControlHandle* d = m_host->device(device);
    job.device = d;
    job.singleColour = 1;
    job.referencePass = 1;
    job.store = d ? d->pSharedSaveMem : nullptr;
    job.sampleStep = job.store ? job.store->TimeBase * m_scale.UnitsPerPosition : 0.0;
    job.drawLineMode = m_host->drawLineMode(device);
    job.livePass = std::make_unique<RenderJobStruct>();
    fillJobPrint(*job.livePass, print);
    fillLivePass(*job.livePass, device, print);
}

bool CY_WriterView::StartRenderJob(int device, int firstPass) {
    // A device set being changed may hold half-read devices: the pane keeps what it shows.
    if (corvanta::deviceSetChanging())
        return false;
    if (!m_gate->wait(-1)) {
        if (m_host)
            m_host->showWaitError("ShowLogicWaveEvent4");
        return false;
    }
    if (!m_host || device < 0 || device >= m_host->deviceCount()) {
        m_gate->set();
        return false;
    }
    if (!LockMemoryDC()) {
        m_host->showWaitError("MemoryDCFreeEvent");
        m_gate->set();
        return false;
    }
    auto* job = new RenderJobStruct;
    fillJobPrint(*job, false);
    job->device = m_host->device(device);
    job->postDone = 1;
    SharedMemControlHandle* d = job->device;

    int row = 0, column = 0;
    paneRowColumn(&row, &column);
    const int flag = d ? d->PaneFlag[paneFlagIndex(row, column)] : 0;
    const bool reference = firstPass == 1 && d && hasSnapshot(d);
    if (!d || !m_bitmap ||
        !PrepareDeviceRows(m_bitmap.get(), device, flag, 0, firstPass, reference ? &job->liveStarts : nullptr)) {
        postDone(job);
        UnlockMemoryDC();
        m_gate->set();
        return true;
    }
    d->PaneFlag[paneFlagIndex(row, column)] = 0;

    if (firstPass == 0)
        PrepareDeviceLabels(device);
    // With a snapshot, the reference and the live pass run as one job: the pane's lock stays taken
    // from the cleared rows to the live traces, so the pane is never shown with the reference
    // alone.
    if (reference)
        fillReferencePass(*job, device, false);
    else
        fillLivePass(*job, device, false);

    // The lock stays taken: the worker gives it back as its last action.
    if (!startRenderWorker([job] { RenderProcedure(job); })) {
        postDone(job);
        UnlockMemoryDC();
    }
    m_gate->set();
    return true;
}

void CY_WriterView::runInline(RenderJobStruct& job) {
    // The render procedure frees a chain job it cannot report; an inline job never posts.
    job.postDone = 0;
    RenderProcedure(&job);
}

void CY_WriterView::RedrawIfLeftOut(SharedMemControlHandle* device) {
    int row = 0, column = 0;
    if (!device || !isVisible() || !paneRowColumn(&row, &column))
        return;
    int& leftOut = device->PaneFlag[paneFlagIndex(row, column)];
    if (!leftOut)
        return;
    leftOut = 0; // set again if the device has taken its store back meanwhile: its next chain draws it
    ReShow(1);
}

bool CY_WriterView::inlineRenderExpected(int device) const {
    const SharedMemControlHandle* d = m_host ? m_host->device(device) : nullptr;
    if (!d || !d->hExecEvent || !d->hDoneEvent || !d->hFreeMutex)
        return false;
    int row = 0, column = 0;
    paneRowColumn(&row, &column);
    return d->PaneFlag[paneFlagIndex(row, column)] == 0;
}

void CY_WriterView::RenderAllInline(bool print) {
    if (corvanta::deviceSetChanging())
        return;
    if (!m_gate->wait(-1)) {
        if (m_host)
            m_host->showWaitError("ShowLogicWaveEvent5");
        return;
    }
    if (!m_host) {
        m_gate->set();
        return;
    }
    int row = 0, column = 0;
    paneRowColumn(&row, &column);
    const int flagIndex = paneFlagIndex(row, column);
    for (int i = 0; i < m_host->deviceCount(); ++i) {
        SharedMemControlHandle* d = m_host->device(i);
        if (!d || !d->hExecEvent || !d->hDoneEvent)
            continue;
        if (!StoreHandOver::tryTakeBoth(d)) {
            d->PaneFlag[flagIndex] = 1; // drawn by the next chain, which then clears the rows
            continue;
        }
        if (!LockMemoryDC()) {
            m_host->showWaitError("MemoryDCFreeEvent4");
            StoreHandOver::releaseAfterRead(d);
            continue;
        }
        RenderJobStruct job;
        fillJobPrint(job, print);
        job.device = d;
        job.postDone = 0;
        job.referencePass = 0;
        const bool reference = hasSnapshot(d);
        if (!m_bitmap || !PrepareDeviceRows(m_bitmap.get(), i, 1, print, 1, reference ? &job.liveStarts : nullptr)) {
            UnlockMemoryDC();
            StoreHandOver::releaseAfterRead(d);
            continue;
        }
        if (reference)
            fillReferencePass(job, i, print);
        else
            fillLivePass(job, i, print);
        // Nothing runs between the preparation and the render: the facts it gathered hold.
        job.tableFromPreparation = 1;
        if (job.livePass)
            job.livePass->tableFromPreparation = 1;
        runInline(job);
        StoreHandOver::releaseAfterRead(d);
    }
    m_gate->set();
}
