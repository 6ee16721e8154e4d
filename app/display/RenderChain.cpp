#include "RenderChain.h"

#include "DisplayHost.h"
#include "RenderJob.h"
#include "Y_WriterView.h"

#include "messages/Messages.h"
#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <algorithm>

namespace corvanta {

RenderChain::RenderChain(DisplayHost* host) : m_host(host) {}

bool RenderChain::nextPane(int rows, int columns, int row, int column, int* nextRow, int* nextColumn) {
    if (row == rows - 1 && column == columns - 1)
        return false;
    int r = row, c = column;
    if (row == 0 && column == 0) {
        if (columns == 2) {
            c = 1;
        } else if (rows == 2) {
            r = 1;
        } else {
            return false;
        }
    } else if (row == 0 && column == 1) {
        if (rows < 2)
            return false;
        r = 1;
        c = 0;
    } else if (row == 1 && column == 0) {
        if (columns < 2)
            return false;
        c = 1;
    } else {
        return false;
    }
    *nextRow = r;
    *nextColumn = c;
    return true;
}

bool RenderChain::holdsStore(const SharedMemControlHandle* device) const {
    return device && std::find(m_held.begin(), m_held.end(), device) != m_held.end();
}

void RenderChain::giveBack(SharedMemControlHandle* device) {
    if (!device)
        return;
    m_held.erase(std::remove(m_held.begin(), m_held.end(), device), m_held.end());
    StoreHandOver::releaseAfterRead(device);
}

void RenderChain::endChain(SharedMemControlHandle* device) {
    giveBack(device);
    m_busy.reset();
    // A pane redrawn inline while the chain held the store (a zoom, a resize) lacks the device; if
    // the chain had drawn that pane already nothing else would draw it there again: a stopped
    // device announces no next capture.
    if (device && m_host)
        for (int r = 0; r < m_host->splitterRows(); ++r)
            for (int c = 0; c < m_host->splitterColumns(); ++c)
                if (CY_WriterView* pane = m_host->pane(r, c))
                    pane->RedrawIfLeftOut(device);
}

void RenderChain::abandon(SharedMemControlHandle* device) {
    if (holdsStore(device))
        giveBack(device);
    m_busy.reset();
}

void RenderChain::OnDeviceNewData(int device) {
    m_busy.set();
    SharedMemControlHandle* d = m_host ? m_host->device(device) : nullptr;
    if (!d || !d->hExecEvent || !d->hDoneEvent) {
        m_busy.reset();
        return;
    }
    m_host->viewSettings().PutTimeBarTime(0, d->FirstTimeBarPos);
    if (!StoreHandOver::tryTakeForRead(d)) {
        // A chain of this device draws this very capture (it was announced again): it hands the
        // capture back once it is drawn.
        if (holdsStore(d))
            return;
        // Another reader (a save, an auto-set) took the token after the capture was announced: the
        // capture is not drawn here, and the device must not wait out its time for it.
        StoreHandOver::handBackUnread(d);
        m_busy.reset();
        return;
    }
    if (d->hDoneEvent->wait(0)) {
        // Nobody may set Done while the device waits for it.
        m_host->showWaitError("DoneEvent4");
        d->hExecEvent->set();
        m_busy.reset();
        return;
    }
    m_held.push_back(d);
    m_host->setDocumentModified();
    if (MessageSink* sink = m_host->messageSink())
        sink->post(m_host->analysisBar(), WMU_ANALYSIS_REFRESH, static_cast<WParam>(device), 0);
    CY_WriterView* first = m_host->pane(0, 0);
    if (!first || !first->isVisible()) {
        endChain(d);
        return;
    }
    // The first pane's time-bar measurements of this device, now, while the chain holds its store
    // (a posted request could arrive after the chain gave the store back to the device).
    first->MeasureDevice(d);
    if (!first->StartRenderJob(device, 1))
        endChain(d);
}

void RenderChain::OnRenderJobDone(RenderJobStruct* job) {
    if (!job)
        return;
    // The worker has let go of the pane once its lock is free.
    if (job->memoryDcLock && job->memoryDcLock->wait(-1))
        job->memoryDcLock->set();
    SharedMemControlHandle* d = job->device;
    CY_WriterView* view = job->viewGuard ? job->view : nullptr;

    if (m_abort.wait(0) || !view || !m_host) {
        // A splitter row or column went away during the chain (or this job's pane did).
        giveBack(d);
        m_busy.reset();
        delete job;
        return;
    }
    view->ReShow(0);
    int row = 0, column = 0, nextRow = 0, nextColumn = 0;
    CY_WriterView* next = nullptr;
    if (view->paneRowColumn(&row, &column) &&
        nextPane(m_host->splitterRows(), m_host->splitterColumns(), row, column, &nextRow, &nextColumn))
        next = m_host->pane(nextRow, nextColumn);
    if (!(next && next->isVisible() && d && next->StartRenderJob(d->DeviceIndex, 1)))
        endChain(d);
    delete job;
}

} // namespace corvanta
