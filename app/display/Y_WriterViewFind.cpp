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
#include "store/StoreHandOver.h"

using namespace corvanta;
using corvanta::finder::ViewFind;

namespace {

constexpr int IdFindNext = 32791;
constexpr int IdFindPrevious = 32792;
constexpr int IdPatternFinder = 32873;
constexpr unsigned IdsWaitFailed = 61447;
constexpr unsigned IdsNothingFound = 61449;
constexpr unsigned IdsCheckASignal = 61458;
constexpr unsigned IdsNoDevice = 61465;

// The match of the settings' find kind on the first checked signal; false when there is none, the
// store is busy or empty, or fewer matches than the repeat count follow.
bool findOnSignal(SharedMemControlHandle& device, const SignalLabel& label, const CViewSettings& settings, bool forward,
                  std::int64_t centre, std::int64_t& found) {
    ViewFind::Query query;
    query.kind = settings.GetFindType();
    query.compare = settings.GetFindCompare();
    query.width = settings.GetFindWidthTimeValue();
    query.busBits = settings.GetFindBusValueBits();
    query.repeat = settings.GetFindEdgeAmount();
    MutexLocker free(*device.hFreeMutex);
    if (!free.locked() || !StoreHandOver::tryTakeBoth(&device))
        return false;
    const bool result = ViewFind(device, label).find(forward, query, centre, found);
    StoreHandOver::releaseAfterRead(&device);
    return result;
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
    if (settings.GetFindType() == ViewFind::PatternFile) {
        CFennickDLLApp finder;
        finder.SetLanguageIndex(m_host->languageIndex());
        if (finder.LoadPatentFindFile(settings.GetFindFilePath())) {
            std::int64_t from = centre;
            matched = forward ? finder.FindPatent(1, &from, &found) != 0
                              : finder.FindPatentBefore(centre, &from, &found) != 0;
        }
    } else {
        int index = -1;
        const SignalLabel* label = firstCheckedSignal(&index);
        SharedMemControlHandle* device = label ? m_host->device(index) : nullptr;
        if (!device) {
            if (forward)
                m_host->showInfoBox(IdsCheckASignal);
        } else if (device->hFreeMutex) {
            matched = findOnSignal(*device, *label, settings, forward, centre, found);
        }
    }
    m_gate->set();
    if (!matched) {
        m_host->showInfoBox(IdsNothingFound);
        return;
    }
    // The match in the middle of the pane.
    applyScale([found](ViewScale& s) { s.StartPosition = saturatingSub(found, s.HalfSpan); });
    UpdateScrollBar();
    ReShow(1);
}
