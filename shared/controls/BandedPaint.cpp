/*
 * Paints a tall area in horizontal bands of rows, either by rerunning a paint callback on the
 * caller's painter under one band clip per run, or by painting each band into an image of its own
 * and copying the images once every band has proven opaque. The image path checks
 * copiesImagesAsTheyAre before painting anything and again in copyOpaqueBands, so a painter that
 * would change copied pixels gets nothing and a false result. copyOpaqueBands stacks the images
 * from the top, each below the summed heights of those before it, so it can replay what
 * paintOpaqueInBands handed out.
 */
#include "controls/BandedPaint.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvanta {

void paintInBands(QPainter& painter, const QRect& area, int bandRows, const std::function<void()>& paint) {
    if (bandRows <= 0 || area.height() <= bandRows) {
        paint();
        return;
    }
    // Far enough beyond any painted pixel, and small enough that a translated painter does not
    // overflow its integer coordinates.
    constexpr int Reach = 1 << 20;
    const int left = area.left() - Reach;
    const int right = area.right() + Reach;
    // With area rows 0 to 149 and 64-row bands the runs clip rows 0–63, 64–127 and 128–149; the
    // first clip starts Reach rows above row 0 and the last ends Reach rows below row 149.
    for (int top = area.top(); top <= area.bottom(); top += bandRows) {
        const int bottom = std::min(top + bandRows - 1, area.bottom());
        const int from = top == area.top() ? area.top() - Reach : top;
        const int to = bottom == area.bottom() ? area.bottom() + Reach : bottom;
        // Saving and restoring around each run makes every run start from the caller's state and
        // keeps one band's clip from narrowing the next.
        painter.save();
        painter.setClipRect(QRect(QPoint(left, from), QPoint(right, to)),
                            painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        paint();
        painter.restore();
    }
}

bool copiesImagesAsTheyAre(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !painter.device() ||
        painter.device()->devicePixelRatio() != 1.0 || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform& t = painter.deviceTransform();
    // Only a pure translation by whole pixels passes: a dx of 10.5 rounds to 11 and fails, so
    // copied pixels are never resampled.
    return t.type() <= QTransform::TxTranslate && t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy());
}

namespace {

// Reads each scan line as 32-bit pixels, which holds for the ARGB32 premultiplied copies passed
// in; any alpha below 255 makes the band unusable.
bool opaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(line, line + image.width(), [](QRgb p) { return qAlpha(p) == 255; }))
            return false;
    }
    return true;
}

} // namespace

bool paintOpaqueInBands(QPainter& painter, const QRect& area, int bandRows, const std::function<void(QPainter&)>& paint,
                        std::vector<QImage>* kept) {
    if (bandRows <= 0 || area.isEmpty() || !copiesImagesAsTheyAre(painter))
        return false;
    // One image is reused for every band; its height is the band height, or the whole area when
    // that is shorter.
    QImage band(area.width(), std::min(bandRows, area.height()), QImage::Format_ARGB32_Premultiplied);
    std::vector<QImage> bands;
    {
        QPainter dc(&band);
        for (int top = area.top(); top <= area.bottom(); top += bandRows) {
            dc.save();
            // Source composition writes the transparent fill as it is, so leftovers from the
            // previous band are wiped and cannot pass the opacity check.
            dc.setCompositionMode(QPainter::CompositionMode_Source);
            dc.fillRect(band.rect(), Qt::transparent);
            dc.restore();
            dc.save();
            dc.setPen(painter.pen());
            dc.setBrush(painter.brush());
            dc.setFont(painter.font());
            dc.setBackground(painter.background());
            dc.setBackgroundMode(painter.backgroundMode());
            dc.setRenderHints(painter.renderHints());
            dc.setLayoutDirection(painter.layoutDirection());
            // Shifts the band's top-left corner to the image origin: with area left 20 and band
            // top 64, logical point (20, 64) lands on image pixel (0, 0).
            dc.translate(-area.left(), -top);
            dc.setBrushOrigin(painter.brushOrigin());
            paint(dc);
            dc.restore();
            // The last band can be shorter than the image: 150 rows in 64-row bands leave 22 rows,
            // and only those are copied out.
            QImage drawn = band.copy(0, 0, band.width(), std::min(bandRows, area.bottom() + 1 - top));
            // Returning here leaves the caller's painter untouched, since nothing is drawn on it
            // before every band is done.
            if (!opaque(drawn))
                return false;
            bands.push_back(std::move(drawn));
        }
    }
    copyOpaqueBands(painter, area.topLeft(), bands);
    if (kept)
        *kept = std::move(bands);
    return true;
}

bool copyOpaqueBands(QPainter& painter, const QPoint& topLeft, const std::vector<QImage>& bands) {
    if (!copiesImagesAsTheyAre(painter))
        return false;
    int top = topLeft.y();
    for (const QImage& drawn : bands) {
        painter.drawImage(QPoint(topLeft.x(), top), drawn);
        top += drawn.height();
    }
    return true;
}

} // namespace corvanta
