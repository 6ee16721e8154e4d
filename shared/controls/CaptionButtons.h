#pragma once
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

class QPainter;
class QWidget;

// The two buttons a floating bar's caption carries: index 0 closes the bar (or restores a
// minimised frame), index 1 is the pin, a toggle. The object watches the frame's mouse and
// activation events; a click is reported by hitCapButton (index, new checked state), the signal in
// place of the registered window message named HitMessageName. The frame paints the buttons by
// calling PaintButtons after its caption.
class CCaptionButtons : public QObject {
    Q_OBJECT
public:
    static constexpr const char* HitMessageName = "WMU_HITCAPBUTTON--{46CB2AA1-EB38-48ab-A4EC-D7C1D5D15648}";
    static constexpr int ButtonCount = 2;
    static constexpr int CloseButton = 0;
    static constexpr int PinButton = 1;

    struct Button {
        QRect rect; // in the frame's coordinates, placed with the caption
        int normalPicture = 0;
        int checkedPicture = 0;
        bool toggle = false;
        bool checked = false;
        bool pushed = false;
        bool hot = false;
    };

    CCaptionButtons();
    ~CCaptionButtons() override;

    // Watches the frame; false for no frame.
    bool Attach(QWidget* frame);
    QWidget* frame() const { return m_frame; }
    // checkedPicture 0 means the same as the normal one.
    void SetButton(int index, int normalPicture, int checkedPicture, bool toggle);
    void SetButtonState(int index, bool checked);
    const Button& button(int index) const;

    // The caption's rectangle in the frame; the buttons sit at its right end.
    void SetCaptionRect(const QRect& caption);
    QRect GetButtonRect(int index) const;

    // The caption is drawn active (buttons take clicks only then).
    bool IsActive() const { return m_active; }
    void SetActive(bool active);
    // The frame is minimised: the close button shows the restore glyph.
    void SetMinimised(bool minimised) { m_minimised = minimised; }

    // Offers a point (frame coordinates) to a button: a move makes it hot, a press or double click
    // pushes it, a release toggles it and reports the click. True when the button took the point.
    bool HitButton(int index, const QPoint& point, bool moving, bool released);

    void PaintButtons(QPainter& dc) const;
    void PaintButton(QPainter& dc, int index) const;

    // The pin as a 17x17 picture: black pin pixels on white.
    static QImage PinPicture(bool pinned);

Q_SIGNALS:
    void hitCapButton(int index, int checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void repaint() const;

    QPointer<QWidget> m_frame;
    bool m_active = true;
    bool m_minimised = false;
    QRect m_caption;
    Button m_buttons[ButtonCount];
};
