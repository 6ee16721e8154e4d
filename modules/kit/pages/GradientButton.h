#pragma once
#include "text/ColorRef.h"

#include <QImage>
#include <QPushButton>

// The drawn button of the control pages, in one of twelve looks (its kind): flat, push, push shown
// only under the mouse, with a drop-down arrow, split (an arrow part at the right), toggle, check
// box, radio button or hyperlink. It behaves as a push button (clicked() on a click); kinds 7 to 10
// keep a checked state that a click changes before clicked() is emitted: toggles and check boxes
// flip, a radio button only becomes checked.
//
// Optionally a picture at the left (drawn transparently; embossed when disabled), the text beside
// it in one of three styles, a focus rectangle and the frame of a default button.
class CGradientButton : public QPushButton {
    Q_OBJECT
public:
    enum Kind : int {
        KindFlat = 0,
        KindPush = 1,
        KindHoverPush = 2,
        KindArrow = 3,
        KindHoverArrow = 4,
        KindSplit = 5,
        KindHoverSplit = 6,
        KindToggle = 7,
        KindHoverToggle = 8,
        KindCheckBox = 9,
        KindRadio = 10,
        KindHyperlink = 11,
    };
    enum TextStyle : int { TextNone = 0, TextLeft = 1, TextCentred = 2, TextWrapped = 3 };
    enum FocusStyle : int { FocusNone = 0, FocusRect = 1, FocusRectAndDefault = 2 };

    static constexpr corvanta::COLORREF HyperlinkColor = 0xE00000;
    static constexpr corvanta::COLORREF DefaultTransparentColor = 0xFF00FF;
    // The drop-down part of a split button: where a press counts, and what is drawn pressed.
    static constexpr int SplitHitWidth = 18;
    static constexpr int SplitDrawWidth = 14;

    explicit CGradientButton(QWidget* parent = nullptr);
    explicit CGradientButton(const QString& text, QWidget* parent = nullptr);
    ~CGradientButton() override;

    // Every call first clears the look flags; a kind above 11 then changes nothing else (no
    // repaint). Every kind but the toggles (7, 8) clears the checked state.
    void SetButtonKind(int kind);
    int GetButtonKind() const { return m_kind; }
    // Every call first stops the text from being drawn; a style above 3 then keeps the stored
    // style and does not repaint.
    void SetTextStyle(int style);
    int GetTextStyle() const { return m_textStyle; }
    void SetFocusStyle(int style);
    int GetFocusStyle() const { return m_focusStyle; }
    // The picture from the current language bundle by id (0: none); pixels of the transparent
    // colour are left out. A picture that cannot be loaded is not drawn.
    void SetBitmap(unsigned int resourceId, corvanta::COLORREF transparent = DefaultTransparentColor);
    // The same with a picture at hand.
    void SetBitmapImage(const QImage& image, corvanta::COLORREF transparent = DefaultTransparentColor);
    unsigned int GetBitmapId() const { return m_bitmapId; }
    // Kinds 7 to 10 only: stores and repaints.
    void SetChecked(bool checked);
    bool IsChecked() const { return m_checked; }
    void SetTextColor(corvanta::COLORREF colour);

    // The look flags of the kind, and the drawing state.
    bool isFlat() const { return m_flatLook; }
    bool isHoverTracked() const { return m_hoverTracked; }
    bool hasArrow() const { return m_arrow; }
    bool isSplit() const { return m_split; }
    bool isHyperlink() const { return m_hyperlink; }
    bool isMouseInside() const { return m_mouseInside; }
    bool isDropDownPressed() const { return m_dropDownPressed; }
    bool isDefaultButton() const { return m_defaultButton; }
    void SetDefaultButton(bool on);
    bool isTextShown() const { return m_textShown; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyClickToCheckState();
    void drawBackground(QPainter& dc, bool pressed);
    int drawBitmap(QPainter& dc, bool pressed);
    int drawMark(QPainter& dc, int left, bool pressed);
    void drawArrow(QPainter& dc, bool pressed);
    QRect drawText(QPainter& dc, int left, bool pressed);

    int m_kind = KindPush;
    int m_textStyle = TextCentred;
    int m_focusStyle = FocusNone;
    corvanta::COLORREF m_textColor = 0;
    bool m_mouseInside = false;
    unsigned int m_bitmapId = 0;
    bool m_textCentred = false;
    bool m_textWrapped = false;
    bool m_checked = false;
    bool m_textShown = false;
    bool m_arrow = false;
    bool m_split = false;
    bool m_dropDownPressed = false;
    bool m_flatLook = false;
    bool m_hoverTracked = false;
    bool m_hyperlink = false;
    corvanta::COLORREF m_transparent = DefaultTransparentColor;
    bool m_defaultButton = false;
    QImage m_bitmap; // with the transparent colour made transparent
};
