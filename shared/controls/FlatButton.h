#pragma once
#include "text/ColorRef.h"

#include <QImage>
#include <QPushButton>

namespace corvanta {
class ImageList;
}

// The owner-drawn push button of the dialogs and bars: clipped to a rectangle with rounded
// corners, a white-to-grey gradient face, a thin two-pen outline, an inner frame that shows the
// focus (blue) or the hovering mouse (orange), and a face that is either the caption or an image
// of an image list whose index is the caption. It behaves as an ordinary push button: a click
// emits clicked(), and it can be enabled, disabled, shown and hidden.
class CFlatButton : public QPushButton {
    Q_OBJECT
public:
    // Face modes.
    static constexpr int FaceCaption = 0;
    static constexpr int FaceImage = 2;

    // Pen colours of the outline and the inner frames.
    static constexpr corvanta::COLORREF OutlineColor = 0x808080;
    static constexpr corvanta::COLORREF FocusColor = 0xFF8000; // blue
    static constexpr corvanta::COLORREF HoverColor = 0x0080FF; // orange
    // The face runs from white at the top to this colour at the bottom.
    static constexpr corvanta::COLORREF FaceBottomColor = 0xB4A0A0;

    explicit CFlatButton(QWidget* parent = nullptr);
    explicit CFlatButton(const QString& caption, QWidget* parent = nullptr);
    ~CFlatButton() override;

    // 0 (the default) draws the caption; 2 draws image number atoi(caption) of the image list;
    // any other mode draws only the frame.
    void setFaceMode(int mode);
    int faceMode() const { return m_faceMode; }
    // Not owned; the owner keeps it alive while the button shows it.
    void setImageList(const corvanta::ImageList* list);
    const corvanta::ImageList* imageList() const { return m_imageList; }

    // The mouse rests on the button.
    bool isHovered() const { return m_hover; }
    // What the last paint showed: focus, and focus or pressed or default.
    bool lastDrawnFocused() const { return m_focused; }
    bool lastDrawnEmphasised() const { return m_emphasised; }
    // The client-sized gradient face; null until the button has a non-empty size.
    bool hasFaceBitmap() const { return !m_faceBitmap.isNull(); }
    const QImage& faceBitmap() const { return m_faceBitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    // Draws the whole button into the painter's rectangle.
    virtual void DrawItem(QPainter& dc, const QRect& rect);

private:
    void createFace();
    void drawCaption(QPainter& dc, QRect rect, bool enabled);

    bool m_hover = false;
    bool m_tracking = false;
    bool m_focused = false;
    bool m_emphasised = false;
    QImage m_faceBitmap;
    int m_faceMode = FaceCaption;
    const corvanta::ImageList* m_imageList = nullptr;
};
