#pragma once
#include "text/ColorRef.h"

#include <QImage>
#include <QRect>

class QPainter;

// The pictures the bitmap slider and the drawn buttons are made of.

// A picture with its size taken once.
class CSizedBitmap {
public:
    CSizedBitmap() = default;
    explicit CSizedBitmap(const QImage& image) { Attach(image); }
    virtual ~CSizedBitmap() = default;

    void Attach(const QImage& image);
    bool IsNull() const { return m_image.isNull(); }
    const QImage& Image() const { return m_image; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

protected:
    QImage m_image;
    int m_width = 0;
    int m_height = 0;
};

// A picture drawn transparently: every pixel of its transparent colour is left out. The mask
// (1 where the picture is transparent) is built when it is loaded.
class CMaskedBitmap : public CSizedBitmap {
public:
    CMaskedBitmap() = default;
    // The transparent colour is the given one, or the picture's top-left pixel.
    bool Load(const QImage& image, corvanta::COLORREF transparent);
    bool LoadWithCornerColor(const QImage& image);

    // 1 where the picture is left out.
    const QImage& Mask() const { return m_mask; }
    corvanta::COLORREF TransparentColor() const { return m_transparent; }
    // The picture with the left-out pixels clear (alpha 0).
    const QImage& Picture() const { return m_picture; }
    // Draws the picture with its top-left corner at the point: only the pixels the mask keeps.
    void Draw(QPainter& dc, const QPoint& at) const;
    // Disabled: the picture's dark pixels once in the highlight colour one pixel right and down,
    // then in the shadow colour, over nothing else.
    void DrawEmbossed(QPainter& dc, const QPoint& at) const;

private:
    QImage m_mask;    // Format_Mono
    QImage m_picture; // ARGB with the left-out pixels clear
    corvanta::COLORREF m_transparent = 0;
};

// The slider's channel: the whole background of the slider (gradient and track picture or scale),
// drawn once at the size of the slider and copied on every paint.
class CSliderChannelBitmap : public CSizedBitmap {
public:
    // The gradient behind everything: from this colour at the top to the next at the bottom.
    static constexpr corvanta::COLORREF TopColor = 0x9B9B9B;
    static constexpr corvanta::COLORREF BottomColor = 0x503232;

    void Create(const QSize& size);
    QImage& Canvas() { return m_image; }
};
