#pragma once
#include <QRect>

#include <functional>
#include <vector>

class QImage;
class QPainter;

namespace corvanta {

// Qt's raster engine hands a single blend of 96 spans or more (one span per scan line of a tall
// line or fill, several per line of an antialiased shape) to the application's thread pool and
// waits for it; waking the pool threads costs far more than such a fill. Painting a tall area in
// bands gives each blend only the spans of one band, with the same pixels.

// Bands of this height keep the scan lines of plain lines, rectangles and gradients below that
// threshold.
constexpr int BandRows = 64;

// Runs `paint` once for each band of at most `bandRows` rows of `area`, from the top, with the
// painter clipped to the band (intersected with any clip it has). The first band reaches up and
// the last one down without bound, and every band sideways, so whatever `paint` draws outside
// `area` is drawn once, as without bands. Each run starts from the painter's state at the call.
// An area of `bandRows` rows or less is painted by one run without a clip of its own.
// `paint` must not replace the clip (Qt::ReplaceClip, setClipping(false)): what it draws then is
// drawn once per band. Wide antialiased lines drawn with drawLine may differ in the last bit of
// their edge pixels, as Qt cuts them at the clip in floating point.
void paintInBands(QPainter& painter, const QRect& area, int bandRows, const std::function<void()>& paint);

// Paints `area` in bands of at most `bandRows` rows as above, but each band into an image of its
// own with `paint` (in the painter's logical coordinates, on a painter with the same pen, brush,
// font and hints), and copies the images to the painter when every band is done. An image's edge
// bounds whatever `paint` draws, also after it replaced the clip (as some styles do). The pixels
// are the same as without bands where `paint` covers every pixel of `area` opaquely and draws
// nothing outside it, on a raster painter at one device pixel per unit with a whole-pixel
// translation, full opacity and source-over composition. False, with nothing painted, where that
// does not hold: the caller then paints without bands.
// There are no bands of columns: where a band's edge cuts the horizontal edges of an outline (a
// rectangle drawn with a cosmetic pen), Qt's line stroker draws its corners differently.
// With `kept`, the band images, from the top, are handed out there when the call paints them.
bool paintOpaqueInBands(QPainter& painter, const QRect& area, int bandRows, const std::function<void(QPainter&)>& paint,
                        std::vector<QImage>* kept = nullptr);

// Whether copying an image through the painter puts its pixels there unchanged: a raster painter
// at one device pixel per unit, with a whole-pixel translation, full opacity and source-over
// composition.
bool copiesImagesAsTheyAre(const QPainter& painter);

// Copies band images that paintOpaqueInBands handed out to the painter again, the first with its
// top left corner at `topLeft`: the pixels of painting them again. False, with nothing painted,
// where paintOpaqueInBands would not paint on this painter (it would not copy its images as they
// are).
bool copyOpaqueBands(QPainter& painter, const QPoint& topLeft, const std::vector<QImage>& bands);

} // namespace corvanta
