#pragma once
#include "kit/pages/SliderBitmaps.h"

#include <QSlider>

// The slider of the control pages: a picture of a thumb moved over a channel picture drawn once at
// the slider's size (a gradient with a track picture, or a drawn scale). The thumb's centre runs
// from 13 pixels after the start to 14 pixels before the end of the slider.
//
// The mouse drags the thumb (a press beside it steps a page towards the press); the keys step it as
// any slider's do. The end of a change, by the mouse letting go or by a key, is released(): the
// notification the pages act on. While dragging, a tooltip can show the position.
class CBitmapSlider : public QSlider {
    Q_OBJECT
public:
    // SetBitmaps flags.
    static constexpr unsigned CentreInClient = 0x1;
    static constexpr unsigned CentreInThumbHeight = 0x2;
    static constexpr unsigned HorizontalScale = 0x4;
    static constexpr unsigned OffsetX = 0x8;
    static constexpr unsigned Tooltip = 0x10;
    static constexpr unsigned TooltipFollowsThumb = 0x20;
    static constexpr unsigned CentreInThumbWidth = 0x40;
    static constexpr unsigned VerticalScale = 0x80;
    static constexpr unsigned OffsetY = 0x100;
    // Where the thumb's centre travels: from ThumbInset to (length - ThumbInset - 1).
    static constexpr int ThumbInset = 13;
    static constexpr corvanta::COLORREF ScaleColor = 0x0000FF;

    explicit CBitmapSlider(QWidget* parent = nullptr);
    explicit CBitmapSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~CBitmapSlider() override;

    // The pictures from the current language bundle (channel id 0: the channel is drawn); the
    // thumbs' transparent colour is their top-left pixel. False when the thumb cannot be loaded
    // (the slider then paints only its channel).
    bool SetBitmaps(unsigned int channelId, unsigned int thumbId, unsigned int pressedThumbId, unsigned int flags);
    // The same with pictures at hand (a null channel picture: drawn).
    bool SetBitmapImages(const QImage& channel, const QImage& thumb, const QImage& pressedThumb, unsigned int flags);
    void SetSliderPos(int position);

    // The tooltip's text while dragging: the position by default.
    virtual QString GetTooltipText() const;

    // Where the thumb is drawn for the current position.
    QRect ThumbRect() const;
    // The position a point along the slider stands for (the thumb's centre put there).
    int PositionAt(const QPoint& point) const;
    const CSliderChannelBitmap& ChannelBitmap() const { return m_channel; }
    QRect ClientRect() const { return m_client; }
    bool IsDragging() const { return m_dragging; }
    unsigned int Flags() const { return m_flags; }

Q_SIGNALS:
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void buildChannel();
    void drawScale(QImage& picture);
    void showTooltip();

    CMaskedBitmap m_thumb;
    CMaskedBitmap m_pressedThumb;
    CSliderChannelBitmap m_channel;
    bool m_mouseDown = false;
    bool m_dragging = false;
    bool m_vertical = false;
    bool m_tooltip = false;
    bool m_tooltipFollows = false;
    QRect m_client;
    unsigned int m_flags = 0;
    QImage m_track; // the channel picture as given (null: drawn)
    int m_grabOffset = 0;
};
