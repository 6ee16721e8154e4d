// The pane's background painters: the whole background with its row bands, the row bands of one
// device, and the time ruler.
#include "Y_WriterView.h"

#include "DisplayHost.h"
#include "HimetricPainter.h"
#include "InstrumentTreeCtrl.h"
#include "PaintContext.h"
#include "RenderJob.h"
#include "RowPainter.h"
#include "TreeItemWalk.h"

#include "kernel/Event.h"
#include "kit/SignalLabel.h"
#include "settings/ViewSettings.h"
#include "text/ColorRefQt.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using namespace corvanta;

namespace {

// The background of a row as the full background draws it (no markers).
RowBackground backgroundFor(const SignalLabel& label, const CViewSettings& settings, const std::vector<int>& grid,
                            const std::vector<VoltageCursorMark>& cursors) {
    RowBackground bg;
    bg.clear = true;
    bg.grid = settings.GetShowGrid() != 0;
    bg.analogGrid = label.Type == 2 && label.Class == 1;
    bg.gridPositions = &grid;
    if (bg.analogGrid) // only the analog grid draws the cursor lines
        for (const VoltageCursorMark& c : cursors)
            if (c.signal == &label)
                bg.cursors.push_back(c);
    return bg;
}

struct DrawnRows {
    bool any = false;
    int lowest = 0; // the lowest row bottom drawn (units)
};

// Draws the background of every row on screen of the device (every device when negative), in the
// tree's order. A row that `leave` takes is not drawn: the render draws its background.
DrawnRows drawOnScreenRows(const SignalTree& tree, int device, PaintContext& ctx, const CViewSettings& settings,
                           const std::vector<int>& grid, const std::vector<VoltageCursorMark>& cursors,
                           const std::function<bool(const SignalLabel&)>& leave = {}) {
    DrawnRows drawn;
    forEachItemOfShownRun(tree, [&](TreeItem* item) {
        SignalLabel* label = item->label;
        if (!label || !item->record.onScreen || (device >= 0 && label->DeviceIndex != device))
            return;
        if (!leave || !leave(*label))
            RowPainter::forLabel(*label).paintBackground(ctx, *label, backgroundFor(*label, settings, grid, cursors));
        const int bottom = label->RowBottom[ctx.row];
        drawn.lowest = drawn.any ? std::min(drawn.lowest, bottom) : bottom;
        drawn.any = true;
    });
    return drawn;
}

// "%-.9f" with the trailing zeros and a trailing point removed.
std::string rulerNumber(double value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 9);
    std::string s(buf, ec == std::errc() ? end : buf);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return s;
}

} // namespace

// What the ruler was last drawn from and what it drew: the pixels of the strip it covers, its
// division lines and its labels.
struct CY_WriterView::RulerMemo {
    struct Key {
        int x0 = 0;
        int y0 = 0;
        ViewScale scale; // the fields the ruler is drawn from; the others stay zero
        COLORREF back = 0;
        COLORREF scaleColor = 0;
        COLORREF text = 0;
        std::int64_t multiplier = 0;
        int prefix = 0;
        QFont font;
        QSize size;
        QImage::Format format = QImage::Format_Invalid;
        double dpiX = 0;
        double dpiY = 0;
        bool operator==(const Key& o) const {
            return x0 == o.x0 && y0 == o.y0 && scale.HimetricWidth == o.scale.HimetricWidth &&
                   scale.StartPosition == o.scale.StartPosition && scale.TimePerDiv == o.scale.TimePerDiv &&
                   scale.UnitsPerDiv == o.scale.UnitsPerDiv && scale.CentreX == o.scale.CentreX && back == o.back &&
                   scaleColor == o.scaleColor && text == o.text && multiplier == o.multiplier && prefix == o.prefix &&
                   font == o.font && size == o.size && format == o.format && dpiX == o.dpiX && dpiY == o.dpiY;
        }
    };

    // The values a screen ruler is drawn from; none when the painter would move or clip it.
    static std::optional<Key> keyOf(const CY_WriterView& view, HimetricPainter& dc, int x0, int y0) {
        QPainter& p = dc.painter();
        if (dc.singleColour() || p.hasClipping() || p.deviceTransform().type() != QTransform::TxNone)
            return std::nullopt;
        const CViewSettings& settings = view.m_host->viewSettings();
        Key k;
        k.x0 = x0;
        k.y0 = y0;
        k.scale.HimetricWidth = view.m_scale.HimetricWidth;
        k.scale.StartPosition = view.m_scale.StartPosition;
        k.scale.TimePerDiv = view.m_scale.TimePerDiv;
        k.scale.UnitsPerDiv = view.m_scale.UnitsPerDiv;
        k.scale.CentreX = view.m_scale.CentreX;
        k.back = settings.timeBarBkColor;
        k.scaleColor = settings.timeBarScaleColor;
        k.text = settings.timeBarTextColor;
        settings.GetTimeUnit(k.multiplier, k.prefix);
        k.font = p.font();
        const QImage& image = dc.bitmap().image();
        k.size = image.size();
        k.format = image.format();
        k.dpiX = dc.bitmap().dpiX();
        k.dpiY = dc.bitmap().dpiY();
        return k;
    }

    // The height of the strip of full bitmap width that holds every pixel of the ruler just drawn
    // (its fill, ticks, centre mark and labels with room for their glyphs); 0 when something of it
    // may lie outside the strip.
    static int stripHeight(HimetricPainter& dc, const Key& k, bool labelsDrawn) {
        const QImage& image = dc.bitmap().image();
        const int strip = std::min(dc.py(-1200), image.height());
        if (strip <= 0 || dc.px(k.scale.HimetricWidth) < image.width())
            return 0;
        const int tickTop = dc.py(k.y0 + 200);
        if (tickTop < 0 || dc.py(k.y0 - 200) >= strip || tickTop + 5 > strip || dc.py(k.y0 + 50) >= strip)
            return 0;
        if (labelsDrawn) {
            const int text = dc.painter().fontMetrics().height();
            if (dc.py(-50) < 0 || dc.py(-50) + text + text / 2 > strip)
                return 0;
        }
        return strip;
    }

    struct Drawing {
        Key key;
        QImage pixels;
        std::vector<int> grid;
        std::vector<std::pair<int, int>> labels;
    };
    // The drawing of these values, made the latest; null when there is none.
    const Drawing* find(const Key& key) {
        for (std::size_t i = 0; i < drawings.size(); ++i)
            if (drawings[i].key == key) {
                std::rotate(drawings.begin(), drawings.begin() + static_cast<std::ptrdiff_t>(i),
                            drawings.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return &drawings.front();
            }
        return nullptr;
    }
    void keep(Drawing&& drawing) {
        if (drawings.size() == kKept)
            drawings.pop_back();
        drawings.insert(drawings.begin(), std::move(drawing));
    }

    // The last two drawings, the latest first: a pane that gains a scroll bar and loses it again
    // draws its ruler at two widths in turn.
    static constexpr std::size_t kKept = 2;
    std::vector<Drawing> drawings;
};

void CY_WriterView::DrawBackground(bool print) {
    m_rowsLeftToRender.clear();
    drawBackground(print, false);
}

void CY_WriterView::drawBackgroundAndRuler(bool print, bool leaveRows) {
    m_rowsLeftToRender.clear();
    if (!LockMemoryDC()) {
        if (m_host)
            m_host->showWaitError("ReShow");
        return;
    }
    drawBackground(print, leaveRows);
    if (m_bitmap) {
        HimetricPainter dc(*m_bitmap);
        DrawRuler(dc, m_scale.XOffset, -800, print);
    }
    UnlockMemoryDC();
}

void CY_WriterView::drawBackground(bool print, bool leaveRows) {
    if (!m_bitmap || !m_host)
        return;
    const CViewSettings& settings = m_host->viewSettings();
    HimetricPainter dc(*m_bitmap);
    const int width = m_bitmap->himetricWidth();
    const int height = m_bitmap->himetricHeight();
    if (print && settings.print.whiteBackground) {
        dc.setPixelPen(RGB(0, 0, 0), 1);
        dc.rectangle(0, 0, width, -height, RGB(255, 255, 255));
        return;
    }
    dc.fillRect(0, 0, m_scale.HimetricWidth, -1200, settings.timeBarBkColor);
    dc.setPen(fromQColor(QApplication::palette().color(QPalette::Dark)), 10);
    dc.line(0, -950, width, -950);

    RenderJobStruct job;
    PaintContext ctx{dc, job, m_paneRow, m_scale.HimetricWidth};
    DrawnRows rows;
    CInstrumentTreeCtrl* tree = GetPaneTree();
    if (tree && !tree->model().empty()) {
        if (!tree->hLabelLock.wait(-1)) {
            m_host->showWaitError("ShowTreeItemEvent1");
        } else {
            // A logic row wholly below the ruler's band, of a device the render is expected to
            // draw, is cleared by the render's preparation of the rows (after the ruler, whose
            // labels may reach into the rows): the band and grid drawn here would be painted over.
            std::vector<char> expected;
            if (leaveRows)
                for (int d = 0; d < m_host->deviceCount(); ++d)
                    expected.push_back(inlineRenderExpected(d) ? 1 : 0);
            const auto leave = [&](const SignalLabel& label) {
                const int device = label.DeviceIndex;
                if (label.Type == 2 || label.RowTop[m_paneRow] > -1200 || device < 0 ||
                    device >= static_cast<int>(expected.size()) || !expected[static_cast<std::size_t>(device)])
                    return false;
                m_rowsLeftToRender.insert(&label);
                return true;
            };
            rows = drawOnScreenRows(tree->model(), -1, ctx, settings, m_gridPositions,
                                    m_host->voltageCursors(m_paneRow),
                                    leaveRows ? std::function<bool(const SignalLabel&)>(leave) : nullptr);
            tree->hLabelLock.set();
        }
    }
    if (rows.any) {
        if (rows.lowest > -height)
            dc.fillRect(0, rows.lowest, m_scale.HimetricWidth, -height, settings.viewBkColor);
    } else {
        dc.fillRect(0, -1200, width, -height, settings.viewBkColor);
    }
}

void CY_WriterView::DrawRowBackgrounds(int device) {
    if (!m_bitmap || !m_host || device < 0)
        return;
    CInstrumentTreeCtrl* tree = GetPaneTree();
    if (!tree || tree->model().empty())
        return;
    if (!tree->hLabelLock.wait(-1)) {
        m_host->showWaitError("ShowTreeItemEvent1");
        return;
    }
    HimetricPainter dc(*m_bitmap);
    RenderJobStruct job;
    PaintContext ctx{dc, job, m_paneRow, m_scale.HimetricWidth};
    drawOnScreenRows(tree->model(), device, ctx, m_host->viewSettings(), m_gridPositions,
                     m_host->voltageCursors(m_paneRow));
    tree->hLabelLock.set();
}

void CY_WriterView::DrawRuler(HimetricPainter& dc, int x0, int y0, bool print) {
    m_gridPositions.clear();
    m_rulerLabels.clear();
    if (!m_host)
        return;
    // The labels' glyphs cost more than the rest of the pane's background: a ruler that would be
    // drawn the same again is copied back from one of its last drawings.
    std::optional<RulerMemo::Key> key;
    if (!print)
        key = RulerMemo::keyOf(*this, dc, x0, y0);
    if (const RulerMemo::Drawing* last = key && m_rulerMemo ? m_rulerMemo->find(*key) : nullptr) {
        QPainter& p = dc.painter();
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, last->pixels);
        p.restore();
        m_gridPositions = last->grid;
        m_rulerLabels = last->labels;
        return;
    }
    const auto draw = [&] {
        const CViewSettings& settings = m_host->viewSettings();
        const int width = m_scale.HimetricWidth;
        COLORREF textBackground = settings.timeBarBkColor;
        if (print && settings.print.whiteBackground) {
            dc.setPixelPen(RGB(0, 0, 0), 1);
            dc.rectangle(0, 0, width, -1200, RGB(255, 255, 255));
            textBackground = RGB(255, 255, 255);
        } else {
            dc.fillRect(0, 0, width, -1200, settings.timeBarBkColor);
        }
        const bool black = print && settings.print.blackInk;
        const COLORREF scaleColor = black ? RGB(0, 0, 0) : settings.timeBarScaleColor;
        const COLORREF textColor = black ? RGB(0, 0, 0) : settings.timeBarTextColor;
        dc.setPen(scaleColor, 1);
        dc.line(x0, y0 + 50, x0 + width, y0 + 50);

        // The start time and the division time in the time unit's prefix; the ruler starts at the
        // division boundary at or before the left edge.
        std::int64_t multiplier = 1;
        int prefix = 1;
        settings.GetTimeUnit(multiplier, prefix);
        const double u = static_cast<double>(multiplier);
        double s = u * static_cast<double>(m_scale.StartPosition);
        double d = u * static_cast<double>(m_scale.TimePerDiv);
        const int unitsPerDiv = m_scale.UnitsPerDiv;
        if (d <= 0 || unitsPerDiv <= 0)
            return;
        const double si = std::trunc(s);
        const double di = std::trunc(d) > 0 ? std::trunc(d) : d;
        double back = 0; // how far the boundary lies before the left edge, in time
        if (si >= 0) {
            back = std::fmod(si, di);
        } else {
            const double r = std::fmod(-si, di);
            back = r == 0 ? 0 : di - r;
        }
        s -= back;
        double x = x0 - back / d * unitsPerDiv;

        const int step = unitsPerDiv / 10;
        if (step <= 0)
            return;
        int letter = prefix >= 1 && prefix <= 4 ? prefix : 0;
        int divisionsMade = 0;
        double labelEnd = -std::numeric_limits<double>::infinity();
        const int gap = dc.textWidth("  ");
        m_rulerLabels.clear();
        int tick = 0;
        while (x < width) {
            x += step;
            ++tick;
            if (tick % 10 != 0) {
                dc.line(x, y0 + 50, x, y0 - 100);
                continue;
            }
            dc.line(x, y0 + 200, x, y0 - 200);
            s += d;
            while (std::fabs(s) >= 1000 && divisionsMade < 4) {
                s /= 1000;
                d /= 1000;
                ++letter;
                ++divisionsMade;
            }
            static const char letters[] = {'p', 'n', 'u', 'm', ' ', 'k'};
            const char c = letters[std::clamp(letter, 0, 5)];
            const std::string text = rulerNumber(std::fabs(s) < 1e-12 ? 0.0 : s) + c + "s";
            // A label is left out rather than drawn against its neighbour: it needs a gap of two
            // spaces after the previous one.
            if (x >= labelEnd + gap) {
                dc.drawTextAt(x, -50, text, textColor, textBackground, true);
                const int w = dc.textWidth(text);
                labelEnd = x + w;
                m_rulerLabels.emplace_back(static_cast<int>(x), static_cast<int>(x) + w);
            }
            m_gridPositions.push_back(static_cast<int>(x));
        }
        // The centre mark, inverted over the ruler.
        QPainter& p = dc.painter();
        p.save();
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const int cx = dc.px(m_scale.CentreX);
        const int cy = dc.py(y0 + 200);
        p.fillRect(QRect(cx - 2, cy, 5, 5), Qt::white);
        p.restore();
    };
    draw();
    if (key) {
        const int stripHeight = RulerMemo::stripHeight(dc, *key, !m_rulerLabels.empty());
        if (stripHeight > 0) {
            if (!m_rulerMemo)
                m_rulerMemo = std::make_shared<RulerMemo>();
            m_rulerMemo->keep({*key, dc.bitmap().image().copy(0, 0, dc.bitmap().width(), stripHeight), m_gridPositions,
                               m_rulerLabels});
        }
    }
}
