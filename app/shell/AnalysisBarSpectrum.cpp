// The spectrum page of the analysis bar: computing and drawing each shown channel, zoom, panning,
// the crosshair read-out, the channel chooser and printing.
#include "shell/AnalysisBar.h"

#include "controls/FlatButton.h"
#include "controls/SystemColors.h"
#include "display/ScrollCode.h"
#include "messages/Messages.h"
#include "settings/ViewSettings.h"
#include "shell/AnalysisHost.h"
#include "shell/ShellUi.h"
#include "shell/SingleCheckTreeCtrl.h"
#include "shell/UnitFormatter.h"
#include "text/ColorRefQt.h"
#include "text/Numbers.h"
#include "text/UnitText.h"

#include <QComboBox>
#include <QPaintDevice>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using namespace corvanta;
using corvanta::shell::loadText;

namespace {

// Formats through CUnitFormatter and drops the surrounding whitespace, so the axis labels and the
// crosshair read-out measure and place only the visible text.
QString frequencyText(double hertz) {
    return QString::fromStdString(CUnitFormatter::FormatFrequencyValue(hertz)).trimmed();
}

} // namespace

// ---- Bitmap and lock -----------------------------------------------------------------------------

bool CAnalysisBar::lockPlot(const char* tag) {
    // Waits at most LockWaitMs for the plot lock. On timeout the host shows its wait-error box
    // with the given tag, and the caller must skip its work without calling unlockPlot.
    if (m_plotLock.wait(LockWaitMs))
        return true;
    m_host->showWaitError(tag);
    return false;
}

void CAnalysisBar::recreatePlotBitmap() {
    if (!lockPlot("FFTMemoryDCFreeEvent3"))
        return;
    // Both sides are raised to at least 1 pixel, so a collapsed plot rectangle still gives a
    // non-null image. DrawDeviceSpectra checks for a null image before drawing.
    m_plot = QImage(std::max(m_plotRect.width(), 1), std::max(m_plotRect.height(), 1), QImage::Format_RGB32);
    m_plot.fill(toQColor(systemColor(SystemColor::ButtonHighlight)));
    unlockPlot();
}

void CAnalysisBar::fillPlotBackground(QPainter& dc, bool white) {
    // The rectangle is the image's own extent and not m_plotRect, because painting happens in
    // bitmap coordinates.
    const QRect all(0, 0, m_plot.width(), m_plot.height());
    dc.fillRect(all, white ? QColor(Qt::white) : toQColor(PlotBackground));
    dc.setPen(Qt::black);
    dc.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by one pixel, so the 1-pixel outline lands on the last row and
    // column instead of past the image edge.
    dc.drawRect(all.adjusted(0, 0, -1, -1));
}

// Collects everything that maps bins and values to pixels into one value. Drawing, ticks and
// crosshair read-outs then share the same zoom, scroll positions and unit.
SpectrumMapping CAnalysisBar::mapping() const {
    SpectrumMapping m;
    m.width = m_plot.width();
    m.height = m_plot.height();
    m.half = m_engine.half();
    m.sampleRate = m_sampleRate;
    m.frequencyZoom = m_zoom.frequency;
    m.valueZoom = m_zoom.value;
    m.firstBin = m_frequencyPosition;
    m.valuePosition = m_valueRange.position;
    m.valueMaximum = m_valueRange.maximum;
    // A combo box with no selection (index -1) counts as unit 0. Without a combo box the mapping
    // falls back to UnitRms.
    m.unit = m_unitCombo ? std::max(m_unitCombo->currentIndex(), 0) : UnitRms;
    return m;
}

// Answers true at the first shown channel on any device. The crosshair only appears when this is
// true.
bool CAnalysisBar::anyChannelShown() const {
    for (int d = 0; d < m_host->deviceCount(); ++d)
        for (int c = 0; c < m_host->spectrumChannelCount(d); ++c)
            if (m_host->spectrumShown(d, c))
                return true;
    return false;
}

// ---- Drawing -------------------------------------------------------------------------------------

bool CAnalysisBar::DrawDeviceSpectra(int device, bool printing, bool whiteBackground) {
    if (m_plot.isNull())
        return false;
    bool drawn = false;
    // Each shown channel takes the lock on its own. If one wait times out, only that channel is
    // skipped and the loop goes on with the rest.
    for (int c = 0; c < m_host->spectrumChannelCount(device); ++c) {
        if (!m_host->spectrumShown(device, c))
            continue;
        if (!lockPlot("FFTemortDCFreeEvent0"))
            continue;
        QPainter dc(&m_plot);
        dc.setFont(m_client->font());
        // Folds the two flags into one mode: 0 for the screen, 1 for printing on the plot
        // background, 2 for printing on white. For example, printing=true with
        // whiteBackground=false gives 1.
        drawChannelSpectrum(dc, device, c, printing && whiteBackground ? 2 : printing ? 1 : 0);
        dc.end();
        unlockPlot();
        drawn = true;
    }
    return drawn;
}

void CAnalysisBar::drawChannelSpectrum(QPainter& dc, int device, int channel, int printMode) {
    const bool printing = printMode != 0;
    const bool white = printMode == 2;
    const int windowChoice = m_windowCombo->currentIndex();
    const int unit = std::max(m_unitCombo->currentIndex(), 0);
    bool computed = false;
    SpectrumExtremes extremes;
    // The host runs this reader only while the device is not writing its capture. A null or empty
    // block leaves computed false and the extremes at their defaults.
    const bool read = m_host->readSpectrumInput(device, channel, [&](const double* block, int length) {
        if (!block || length <= 0)
            return;
        extremes = m_engine.ComputeChannel(block, length, windowChoice, unit, [this, device, channel](double level) {
            return m_host->levelToVolts(device, channel, level);
        });
        // The engine can still end up empty after computing, so the curve is drawn only when it
        // holds data.
        computed = m_engine.size() > 0;
    });
    if (!read)
        return; // the device is writing a capture: the last picture stays
    // The background is cleared before the computed check, so a readable channel with no data
    // leaves a blank framed plot rather than the previous curve.
    fillPlotBackground(dc, white);
    if (!computed)
        return;
    // Stored for mapping(), which the crosshair read-out also uses between redraws.
    m_sampleRate = m_host->deviceSampleRate(device);

    // The frequency bar covers the bins; a new length keeps the position within them.
    const std::int64_t half = m_engine.half();
    if (half != m_frequencyMaximum) {
        m_frequencyMaximum = half;
        // For example, a position of 3000 with a new half of 2048 becomes 2048. applyHorizontalBar
        // then clamps it again against the bar's range.
        m_frequencyPosition = std::min(m_frequencyPosition, half);
    }
    applyHorizontalBar();
    // Returns whether the vertical bar is needed. The one-shot rescale request set by zoom, unit
    // or chooser changes is used here and then cleared.
    const bool needed = UpdateValueRange(m_valueRange, unit, extremes, m_zoom.value, m_plot.height(), m_rescale);
    m_rescale = false;
    applyVerticalBar(needed);

    // Taken only after both bars are applied, so the curve uses the clamped scroll positions.
    const SpectrumMapping m = mapping();
    const PrintSettings& print = m_host->viewSettings().print;
    const bool black = printing && print.blackInk;
    drawAxes(dc, m, device, channel, black, white);
    // Black ink replaces the channel's own colour only when printing.
    QPen curve(black ? QColor(Qt::black) : toQColor(m_host->spectrumColor(device, channel)));
    curve.setWidth(1);
    dc.setPen(curve);
    dc.setRenderHint(QPainter::Antialiasing, false);
    // Every segment comes from the engine's magnitudes mapped through the same mapping the axes
    // used.
    for (const SpectrumLine& l : SpectrumCurveLines(m_engine.magnitudes(), m))
        dc.drawLine(QLineF(l.x1, l.y1, l.x2, l.y2));
}

void CAnalysisBar::drawAxes(QPainter& dc, const SpectrumMapping& m, int device, int channel, bool blackInk,
                            bool whiteBackground) {
    QPen axis(blackInk ? QColor(Qt::black) : toQColor(AxisColour));
    axis.setWidth(1);
    axis.setCapStyle(Qt::FlatCap);
    axis.setJoinStyle(Qt::MiterJoin);
    const QColor labelBackground = whiteBackground ? QColor(Qt::white) : toQColor(PlotBackground);
    const QFontMetrics metrics(dc.font());
    const int right = m.drawRight();
    // drawText needs a black pen, so the helper puts the axis pen back afterwards. Later tick
    // lines keep their colour.
    const auto label = [&](const QRect& box, const QString& text) {
        dc.fillRect(box, labelBackground);
        dc.setPen(Qt::black);
        dc.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        dc.setPen(axis);
    };

    // Frequency axis: labels where they do not run into the one before, cut at the right edge.
    dc.setPen(axis);
    const int axisY = m.frequencyAxisY();
    dc.drawLine(SpectrumBinsLeft, axisY, right, axisY);
    // Starts at -1, so the first major tick at x >= 0 always gets a label. For example, a label at
    // x=40 that is 30 pixels wide sets labelEnd to 70. A major tick at 65 then stays unlabelled,
    // while one at 80 is labelled.
    int labelEnd = -1;
    for (const SpectrumTick& t : FrequencyAxisTicks(m)) {
        const int x = static_cast<int>(t.position);
        dc.drawLine(x, t.from, x, t.to);
        if (!t.major || x <= labelEnd)
            continue;
        const QString text = frequencyText(m.frequencyOfBins(t.value));
        QRect box(x, axisY + 5, metrics.horizontalAdvance(text), metrics.height());
        // Truncates the box at the drawing's right edge. The clip below stops the text itself from
        // spilling past it.
        box.setRight(std::min(box.right(), right));
        dc.save();
        dc.setClipRect(QRect(0, 0, right, m.height));
        label(box, text);
        dc.restore();
        dc.setPen(axis);
        // Uses the full text width even when the box was cut, so the next label keeps clear of the
        // whole text.
        labelEnd = x + metrics.horizontalAdvance(text);
    }

    // Value axis: labels at the left edge, centred on their tick, below the plot top and clear
    // of the one before.
    dc.drawLine(SpectrumValueAxisX, 1, SpectrumValueAxisX, m.baseLine());
    QRect last;
    for (const SpectrumTick& t : ValueAxisTicks(m)) {
        const int y = static_cast<int>(t.position);
        dc.drawLine(t.from, y, t.to, y);
        if (!t.major)
            continue;
        QString text;
        if (m.unit == UnitDbvRms) {
            text = QString::fromStdString(text::formatFixed(t.value, 2, 1));
        } else {
            // The tick value is divided by m.half before the host turns it into volts for this
            // channel. When half is zero the label reads 0.
            const double volts = m.half ? m_host->differenceToVolts(device, channel, t.value / m.half) : 0.0;
            text = QString::fromStdString(
                text::formatFixed(volts, std::fabs(volts) >= 1.0 ? 2 : 1, std::fabs(volts) >= 1.0 ? 2 : 4));
        }
        QRect box(1, 0, metrics.horizontalAdvance(text), metrics.height());
        // Centres the label on its tick. A label near the top is moved down to y=0 instead of
        // being cut off.
        box.moveTop(std::max(y - metrics.height() / 2, 0));
        // Only drawn labels update last, so a skipped label never blocks the next one.
        if (!last.isNull() && box.intersects(last))
            continue;
        label(box, text);
        last = box;
    }
}

void CAnalysisBar::paintSpectrumPage(QPainter& dc) {
    if (m_plotDirty) {
        // Cleared before redrawing, so a later change during this paint marks the plot dirty
        // again.
        m_plotDirty = false;
        bool drawn = false;
        for (int d = 0; d < m_host->deviceCount(); ++d)
            drawn |= DrawDeviceSpectra(d);
        // No channel shown (any more): an empty plot, not the last one drawn.
        if (!drawn)
            recreatePlotBitmap();
    }
    if (!lockPlot("FFTMemoryDCFreeEvent1"))
        return;
    // Blits under the lock, so the bitmap is not replaced or drawn into while it is copied.
    dc.drawImage(m_plotRect.topLeft(), m_plot);
    unlockPlot();
    if (!m_crosshair)
        return;
    // The crosshair over the page area, inverted against the picture, and the read-outs at the
    // plot's top right corner.
    dc.save();
    dc.setClipRect(m_pageArea);
    // XOR drawing inverts the pixels under the lines, so the crosshair stays visible on both light
    // and dark parts of the picture.
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc.setPen(toQColor(CrosshairColour));
    dc.drawLine(m_pageArea.left(), m_crosshairPoint.y(), m_pageArea.right(), m_crosshairPoint.y());
    dc.drawLine(m_crosshairPoint.x(), m_pageArea.top(), m_crosshairPoint.x(), m_pageArea.bottom());
    // Normal compositing comes back before the read-outs, so their background box and text are not
    // inverted.
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QFontMetrics metrics(dc.font());
    int top = m_plotRect.top() + 1;
    // The read-outs stack downward from the top right corner. An empty one is skipped, so the next
    // moves up into its place.
    for (const QString& text : {m_frequencyText, m_valueText}) {
        if (text.isEmpty())
            continue;
        QRect box(0, top, metrics.horizontalAdvance(text), metrics.height());
        box.moveRight(m_plotRect.right() - 1);
        dc.fillRect(box, toQColor(PlotBackground));
        dc.setPen(toQColor(ReadoutColour));
        dc.drawText(box, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
        top += metrics.height();
    }
    dc.restore();
}

// ---- Crosshair -----------------------------------------------------------------------------------

void CAnalysisBar::OnPointerMove(const QPoint& point) {
    // The crosshair needs the spectrum page, a point inside the page area, no open chooser and at
    // least one shown channel. Any other case hides it.
    const bool inside = page() == SpectrumPage && m_pageArea.contains(point) && !m_chooser && anyChannelShown();
    if (!inside) {
        OnPointerLeave();
        return;
    }
    m_crosshair = true;
    m_crosshairPoint = point;
    updateReadouts();
    // Only the page area is repainted, because the crosshair and read-outs stay inside it.
    m_client->update(m_pageArea);
}

void CAnalysisBar::OnPointerLeave() {
    // Returns early when nothing is shown, so repeated leave events cause no repaint.
    if (!m_crosshair)
        return;
    m_crosshair = false;
    m_client->update(m_pageArea);
}

void CAnalysisBar::updateReadouts() {
    const SpectrumMapping m = mapping();
    // Converts from client coordinates to bitmap coordinates, which is what the mapping works in.
    const int x = m_crosshairPoint.x() - m_plotRect.left();
    const int y = m_crosshairPoint.y() - m_plotRect.top();
    m_frequencyText = frequencyText(m.frequencyAtX(x));
    // The value of the first shown channel.
    m_valueText.clear();
    for (int d = 0; d < m_host->deviceCount() && m_valueText.isEmpty(); ++d)
        for (int c = 0; c < m_host->spectrumChannelCount(d); ++c) {
            if (!m_host->spectrumShown(d, c))
                continue;
            // The position on the value axis does not depend on the channel. Only the volts
            // conversion below does, which is why a channel is needed at all.
            const double readout = m.readoutAtY(y);
            std::string text;
            if (m.unit == UnitDbvRms) {
                // dBV read-outs get a "dB" suffix. Other units go through FormatVoltsText with the
                // first shown channel's conversion.
                text = text::formatFixed(readout, 0, 2);
                text += "dB";
            } else
                FormatVoltsText(m_host->differenceToVolts(d, c, readout), text);
            m_valueText = QString::fromStdString(text);
            // Ends the channel loop. The outer loop then stops because the text is no longer
            // empty.
            break;
        }
}

// ---- Zoom, unit, scroll bars -------------------------------------------------------------------

void CAnalysisBar::updateZoomButtons() {
    // The zoom limits depend on the current axis, so both buttons are re-evaluated after any zoom
    // or axis change.
    m_zoomInButton->setEnabled(m_zoom.canZoomIn());
    m_zoomOutButton->setEnabled(m_zoom.canZoomOut());
}

void CAnalysisBar::OnZoomAxisToggle() {
    // Zoom in and zoom out then act on the other axis.
    m_zoom.axis = m_zoom.axis == SpectrumZoom::ValueAxis ? SpectrumZoom::FrequencyAxis : SpectrumZoom::ValueAxis;
    m_zoomAxisButton->setText(loadText(m_zoom.axis == SpectrumZoom::ValueAxis ? IdsValueAxis : IdsFrequencyAxis));
    updateZoomButtons();
}

// Scales the range and position of the zoomed axis by the same factor, so the scrolled-to place
// keeps its share of the range.
void CAnalysisBar::scaleScrollRange(double factor) {
    if (m_zoom.axis == SpectrumZoom::ValueAxis) {
        m_valueRange.minimum = ScaleByZoom(m_valueRange.minimum, factor);
        m_valueRange.maximum = ScaleByZoom(m_valueRange.maximum, factor);
        m_valueRange.position = ScaleByZoom(m_valueRange.position, factor);
        // Keeps the vertical bar's current visibility. The redraw decides again through
        // UpdateValueRange.
        applyVerticalBar(!m_vBar->isHidden());
    } else {
        m_frequencyMaximum = ScaleByZoom(m_frequencyMaximum, factor);
        m_frequencyPosition = ScaleByZoom(m_frequencyPosition, factor);
        applyHorizontalBar();
    }
}

void CAnalysisBar::OnZoomIn() {
    // The zoom change runs under the plot lock, so it cannot land between a channel's draw and its
    // unlock.
    if (!lockPlot("FFTMemoryDCFreeEvent3"))
        return;
    const double factor = m_zoom.zoomIn();
    // A factor of 1.0 means the zoom was already at its limit, so the scroll ranges stay as they
    // are.
    if (factor != 1.0)
        scaleScrollRange(factor);
    updateZoomButtons();
    // Asks the next draw to recompute the value range for the new zoom.
    m_rescale = true;
    unlockPlot();
    // The plot is marked dirty only after unlocking, because the repaint it triggers takes the
    // lock itself.
    m_plotDirty = true;
    m_client->update();
}

void CAnalysisBar::OnZoomOut() {
    if (!lockPlot(m_zoom.axis == SpectrumZoom::ValueAxis ? "FFTMemoryDCFreeEvent4" : "FFTMemoryDCFreeEvent3"))
        return;
    const double factor = m_zoom.zoomOut();
    if (factor != 1.0)
        scaleScrollRange(factor);
    updateZoomButtons();
    m_rescale = true;
    unlockPlot();
    m_plotDirty = true;
    m_client->update();
}

void CAnalysisBar::OnUnitChanged() {
    // The bar starts over: at 0 dB in dBV, at the base line otherwise. The plot follows at the
    // next refresh.
    m_valueRange.position = m_unitCombo->currentIndex() == UnitDbvRms ? 0 : m_valueRange.maximum;
    // Reapplies the bar with the position reset, without changing whether the bar is shown.
    applyVerticalBar(!m_vBar->isHidden());
    m_rescale = true;
}

void CAnalysisBar::applyHorizontalBar() {
    // The upper bound is raised to at least 0, so a negative maximum still gives std::clamp a
    // valid range, with low not above high.
    m_frequencyPosition =
        std::clamp<std::int64_t>(m_frequencyPosition, 0, std::max<std::int64_t>(m_frequencyMaximum, 0));
    m_hRange = ScrollRange64::make(0, m_frequencyMaximum, m_frequencyPosition, 1);
    // Blocks the bar's signals, so setting its range and value does not feed back into the scroll
    // handlers.
    const QSignalBlocker block(m_hBar);
    m_hBar->setRange(m_hRange.minimum, m_hRange.maximum);
    m_hBar->setPageStep(1);
    m_hBar->setValue(m_hRange.position);
    // Shown while the bins do not all fit into the plot at the frequency zoom.
    const double shownBins = (m_plot.width() - SpectrumBinsLeft) / m_zoom.frequency;
    const bool show = page() == SpectrumPage && m_frequencyMaximum > 0 && shownBins < m_frequencyMaximum;
    m_hBar->setEnabled(show);
    m_hBar->setVisible(show);
}

void CAnalysisBar::applyVerticalBar(bool needed) {
    // Keeps the scroll range that scrollBy later uses to turn thumb positions back into value
    // positions.
    m_vRange = ScrollRange64::make(m_valueRange.minimum, m_valueRange.maximum, m_valueRange.position, 1);
    const QSignalBlocker block(m_vBar);
    m_vBar->setRange(m_vRange.minimum, m_vRange.maximum);
    m_vBar->setPageStep(1);
    m_vBar->setValue(m_vRange.position);
    // The bar is shown only on the spectrum page, and only when the caller says the values
    // overflow the plot.
    const bool show = page() == SpectrumPage && needed;
    m_vBar->setEnabled(show);
    m_vBar->setVisible(show);
}

void CAnalysisBar::OnHScroll(int code, int thumb) {
    if (page() != SpectrumPage)
        return;
    scrollBy(true, code, thumb);
}

void CAnalysisBar::OnVScroll(int code, int thumb) {
    if (page() != SpectrumPage) {
        // The measurement page scrolls by rows.
        const int current = m_vBar->value();
        int next = current;
        if (code == SB_LINEUP || code == SB_PAGEUP)
            next = std::max(current - 1, 0);
        else if (code == SB_LINEDOWN || code == SB_PAGEDOWN)
            next = std::min(current + 1, m_vBar->maximum());
        else if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION)
            next = std::clamp(thumb, 0, m_vBar->maximum());
        const QSignalBlocker block(m_vBar);
        // Both the slider and the value are set under the blocker, so a dragged thumb and the
        // value agree without re-entering this handler.
        m_vBar->setSliderPosition(next);
        m_vBar->setValue(next);
        m_client->update(m_pageArea);
        return;
    }
    scrollBy(false, code, thumb);
}

void CAnalysisBar::scrollBy(bool horizontal, int code, int thumb) {
    // Lines are a tenth of the shown extent, pages all of it (at least one step).
    const std::int64_t extent = horizontal ? m_plot.width() - SpectrumBinsLeft : m_plot.height() - SpectrumBaseRaise;
    const std::int64_t line = std::max<std::int64_t>(extent / 10, 1);
    const std::int64_t pageStep = std::max<std::int64_t>(extent, 1);
    std::int64_t& position = horizontal ? m_frequencyPosition : m_valueRange.position;
    const std::int64_t low = horizontal ? 0 : m_valueRange.minimum;
    // Horizontal positions run from 0 to the bin maximum. Vertical ones follow the value range
    // that UpdateValueRange keeps.
    const std::int64_t high = horizontal ? m_frequencyMaximum : m_valueRange.maximum;
    switch (code) {
    case SB_LINEUP:
        position -= line;
        break;
    case SB_LINEDOWN:
        position += line;
        break;
    case SB_PAGEUP:
        position -= pageStep;
        break;
    case SB_PAGEDOWN:
        position += pageStep;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // Uses the range last applied to that bar, so the thumb value maps back into the 64-bit
        // position.
        position = (horizontal ? m_hRange : m_vRange).positionOf(thumb);
        break;
    case SB_TOP:
        position = low;
        break;
    case SB_BOTTOM:
        position = high;
        break;
    default:
        break;
    }
    // The lower bound is taken as min(low, high), so even an inverted range satisfies std::clamp.
    position = std::clamp(position, std::min(low, high), high);
    if (horizontal)
        applyHorizontalBar();
    else
        applyVerticalBar(!m_vBar->isHidden());
    // Any scroll code, including one not handled above, redraws the plot from the clamped
    // position.
    m_plotDirty = true;
    m_client->update();
}

// ---- Channel chooser -----------------------------------------------------------------------------

CSingleCheckTreeCtrl* CAnalysisBar::channelChooser() const {
    // Null when no chooser is open or m_chooser holds some other widget.
    return qobject_cast<CSingleCheckTreeCtrl*>(m_chooser.data());
}

void CAnalysisBar::OpenChannelChooser() {
    // The button takes no focus, so the open chooser has not ended: the button closes it, and
    // the ticks count as with any end but Escape.
    if (channelChooser()) {
        OnChooserEnd();
        return;
    }
    // Hides the crosshair first, because OnPointerMove ignores the page while the chooser is open.
    OnPointerLeave();
    auto* tree = new CSingleCheckTreeCtrl(m_client);
    tree->setObjectName(QString::number(ChooserTreeId));
    tree->setRootIsDecorated(true);
    tree->setFrameShape(QFrame::Box);
    for (int d = 0; d < m_host->deviceCount(); ++d) {
        const std::string sketch = m_host->deviceSketchName(d);
        const int channels = m_host->spectrumChannelCount(d);
        // Devices without channels or without a sketch name get no entry.
        if (channels <= 0 || sketch.empty())
            continue;
        auto* top = new QTreeWidgetItem(tree, {QString::fromStdString(sketch)});
        // The device index is stored on the item, because skipped devices make the row number
        // differ from it.
        top->setData(0, Qt::UserRole, d);
        for (int c = 0; c < channels; ++c) {
            const std::string name = m_host->spectrumChannelName(d, c);
            if (name.empty())
                continue;
            auto* item = new QTreeWidgetItem(top, {QString::fromStdString(name)});
            // The channel index is stored on the item for the same reason: channels without a name
            // are left out.
            item->setData(0, Qt::UserRole, c);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, m_host->spectrumShown(d, c) ? Qt::Checked : Qt::Unchecked);
        }
        top->setExpanded(true);
    }
    // Below the button, twice its width and five of its heights; wider when the names need it.
    const QRect button = m_chooserButton->geometry();
    // Column width plus the frame on both sides and 4 pixels. For example, an 80x20 button gives a
    // 160x100 tree unless the names need more than 160.
    const int names = static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0) + 2 * tree->frameWidth() + 4;
    tree->setGeometry(button.left(), button.bottom() + 1, std::max(2 * button.width(), names), 5 * button.height());
    // The tree's end notification is the only message acted on here. Every way of ending the
    // chooser goes through OnChooserEnd.
    connect(tree, &CSingleCheckTreeCtrl::ownerMessage, this, [this](QWidget*, unsigned message, quintptr, qintptr) {
        if (message == WMU_INPLACE_EDIT_END)
            OnChooserEnd();
    });
    m_chooser = tree;
    tree->show();
    tree->raise();
    tree->setFocus();
}

void CAnalysisBar::OnChooserEnd() {
    CSingleCheckTreeCtrl* tree = channelChooser();
    if (!tree)
        return;
    // Ticks are written back only when something changed and the chooser was not left with Escape.
    if (tree->GetChanged() && tree->GetExitKey() != CSingleCheckTreeCtrl::ExitEscape) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* top = tree->topLevelItem(i);
            const int device = top->data(0, Qt::UserRole).toInt();
            for (int k = 0; k < top->childCount(); ++k) {
                const QTreeWidgetItem* item = top->child(k);
                // Every listed channel is written as 1 or 0, not just the ones whose tick changed.
                m_host->setSpectrumShown(device, item->data(0, Qt::UserRole).toInt(),
                                         item->checkState(0) == Qt::Checked ? 1 : 0);
            }
        }
        m_rescale = true;
    }
    // Cleared first, so a re-entrant call finds no chooser and returns.
    m_chooser = nullptr;
    tree->hide();
    // Destruction waits for the event loop, because this can run from the tree's own signal.
    tree->deleteLater();
    m_plotDirty = true;
    m_client->update();
}

// ---- Printing ------------------------------------------------------------------------------------

void CAnalysisBar::PrintSpectrum(QPainter& printer, int pageNumber) {
    const PrintSettings& print = m_host->viewSettings().print;
    for (int d = 0; d < m_host->deviceCount(); ++d)
        DrawDeviceSpectra(d, true, print.whiteBackground != 0);
    if (!lockPlot("FFTMemoryDCFreeEvent1"))
        return;
    QPaintDevice* page = printer.device();
    // Converts millimetre margins to device pixels. For example, at 600 dpi one millimetre is
    // about 23.6 pixels, so a 10 mm margin is 236 pixels. Without a paint device the factor is 1
    // and the page size is 0.
    const double mmX = page ? page->logicalDpiX() / 25.4 : 1.0;
    const double mmY = page ? page->logicalDpiY() / 25.4 : 1.0;
    const int width = page ? page->width() : 0;
    const int height = page ? page->height() : 0;
    const CViewSettings& settings = m_host->viewSettings();
    const int left = static_cast<int>(print.leftMargin * mmX);
    const int right = width - static_cast<int>(print.rightMargin * mmX);
    int top = static_cast<int>(print.topMargin * mmY);
    int bottom = height - static_cast<int>(print.bottomMargin * mmY);
    printer.save();
    printer.setPen(Qt::black);
    // The header moves the top of the printable area down to where it ends.
    top = settings.DrawHeaderFooter(true, printer, left, top, right);
    const int footer = settings.GetHeaderFooterExtent(false, printer).height();
    const int number = settings.GetPageNumberExtent(printer, pageNumber).height();
    // Room for the footer and the page number is kept at the bottom.
    bottom -= footer + number;
    QRect area(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
    if (print.keepProportions && !m_plot.isNull() && area.width() > 0 && area.height() > 0) {
        // For example, an 800x400 plot in a 2000x1500 area becomes 2000x1000, anchored at the
        // area's top left.
        const QSize fitted = m_plot.size().scaled(area.size(), Qt::KeepAspectRatio);
        area = QRect(area.left(), area.top(), fitted.width(), fitted.height());
    }
    if (!area.isEmpty())
        printer.drawImage(area, m_plot);
    // The page number sits right below the image. The footer goes at the reserved bottom, after
    // the page number's height.
    settings.DrawPageNumber(printer, pageNumber, left, area.bottom() + 1, right);
    settings.DrawHeaderFooter(false, printer, left, bottom + number, right);
    printer.restore();
    unlockPlot();
    // The bitmap holds the paper's colours now: the screen draws it again.
    m_plotDirty = true;
}
