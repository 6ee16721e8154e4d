// CY_WriterView: find next, find previous and the pattern finder's dialog. What is searched comes
// from the find toolbar's settings; the search itself is engine code (finder/core/ViewFind, and the
// pattern finder for condition files).
#include "Y_WriterView.h"

#include "DisplayGate.h"
#include "DisplayHost.h"

#include "FennickDLLApp.h"
#include "core/ViewFind.h"
#include "kernel/Event.h"
#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"

using namespace corvanta;
using corvanta::finder::ViewFind;
namespace finder = corvanta::finder;

namespace {

constexpr int IdFindNext = 32791;
constexpr int IdFindPrevious = 32792;
constexpr int IdPatternFinder = 32873;
constexpr unsigned IdsWaitFailed = 61447;
constexpr unsigned IdsNothingFound = 61449;
constexpr unsigned IdsCheckASignal = 61458;
constexpr unsigned IdsNoDevice = 61465;
constexpr unsigned IdsInstrumentBusy = 61460; // "%s" the device's name

// The match of the settings' find kind on the first checked signal, the device's store held by
// the caller; false when there is none, the store is empty, or fewer matches than the repeat
// count follow.
bool findOnSignal(SharedMemControlHandle& device, const SignalLabel& label, const CViewSettings& settings, bool forward,
                  std::int64_t centre, std::int64_t& found) {
    ViewFind::Query query;
    query.kind = settings.GetFindType();
    query.compare = settings.GetFindCompare();
    query.width = settings.GetFindWidthTimeValue();
    query.busBits = settings.GetFindBusValueBits();
    query.repeat = settings.GetFindEdgeAmount();
    MutexLocker free(*device.hFreeMutex);
    return free.locked() && ViewFind(device, label).find(forward, query, centre, found);
}

} // namespace

void CY_WriterView::OnFindCommand(int id) {
    if (!m_host)
        return;
    if (id == IdPatternFinder) {
        if (m_host->deviceCount() == 0) {
            m_host->showInfoBox(IdsNoDevice);
            return;
        }
        CFennickDLLApp finder;
        finder.DoFennickDlg(m_host->languageIndex());
        return;
    }
    if (id != IdFindNext && id != IdFindPrevious)
        return;
    const bool forward = id == IdFindNext;
    if (!m_gate->wait(-1)) {
        m_host->showWaitError("ShowLogicWaveEvent5");
        m_host->showInfoBox(IdsNothingFound);
        return;
    }
    const CViewSettings& settings = m_host->viewSettings();
    const std::int64_t centre = m_scale.CentrePosition;
    std::int64_t found = 0;
    bool matched = false;
    // A running instrument's store is had between two of its captures: the search waits for it
    // (the window's messages flow meanwhile). One that cannot be had is told as busy, never as a
    // place where nothing exists.
    int busyDevice = -1;
    bool told = false; // a condition file that could not be searched: the finder said why
    if (settings.GetFindType() == ViewFind::PatternFile) {
        CFennickDLLApp finder;
        finder.SetLanguageIndex(m_host->languageIndex());
        finder::PatternSearch::Options options;
        options.storeWaitMs = DisplayHost::UserStoreWaitMs;
        options.heldForDrawing = [host = m_host](const SharedMemControlHandle* d) {
            return host->storeHeldForDrawing(d);
        };
        finder.SetSearchOptions(options);
        if (finder.LoadPatentFindFile(settings.GetFindFilePath())) {
            std::int64_t from = centre;
            matched = forward ? finder.FindPatent(1, &from, &found) != 0
                              : finder.FindPatentBefore(centre, &from, &found) != 0;
            if (finder.LastSearchResult() == finder::SearchResult::StoreBusy)
                busyDevice = finder.LastBusyDevice();
            told = finder.LastSearchCouldNotRun();
        }
    } else {
        int index = -1;
        const SignalLabel* label = firstCheckedSignal(&index);
        SharedMemControlHandle* device = label ? m_host->device(index) : nullptr;
        if (!device) {
            if (forward)
                m_host->showInfoBox(IdsCheckASignal);
        } else if (device->hFreeMutex) {
            const bool read = m_host->readDeviceStore(
                index,
                [&] {
                    int still = -1;
                    if (firstCheckedSignal(&still) == label && still == index)
                        matched = findOnSignal(*device, *label, settings, forward, centre, found);
                },
                DisplayHost::UserStoreWaitMs);
            if (!read)
                busyDevice = index;
        }
    }
    m_gate->set();
    // A find next never moves the pane back: a result at or before the centre is none.
    if (matched && forward && found <= centre)
        matched = false;
    if (busyDevice >= 0) {
        const SharedMemControlHandle* busy = m_host->device(busyDevice);
        std::string text = m_host->loadString(IdsInstrumentBusy);
        if (const auto at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, busy ? busy->strShowName : std::string());
        m_host->showMessage(text);
        return;
    }
    if (!matched) {
        if (!told)
            m_host->showInfoBox(IdsNothingFound);
        return;
    }
    // The match in the middle of the pane.
    applyScale([found](ViewScale& s) { s.StartPosition = saturatingSub(found, s.HalfSpan); });
    UpdateScrollBar();
    ReShow(1);
}
