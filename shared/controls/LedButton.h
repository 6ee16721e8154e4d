#pragma once
#include "text/ColorRef.h"

#include <QImage>
#include <QPushButton>
#include <vector>

class QTimer;

// A push button that shows one of several states, each with its own icon ("LED"), text colour and
// background colour, and that can fall back to a rest state by itself a short time after a change
// (flashing). The start dialog uses four as a group of choices: state 1 selected, state 0 not.
class CLedButton : public QPushButton {
    Q_OBJECT
public:
    // What SetState asks before it changes the state: the state to show instead of the requested
    // one. Not owned by the button.
    class StateTranslator {
    public:
        virtual ~StateTranslator() = default;
        virtual int translate(int requested, int current, int parameter) = 0;
    };

    struct StateRecord {
        corvanta::COLORREF textColor = 0;
        corvanta::COLORREF backColor = 0;
        QImage icon;
        int iconWidth = 0;
        int iconHeight = 0;
    };

    static constexpr int DefaultFlashInterval = 150; // milliseconds
    static constexpr int IconGap = 3;                // between the icon and the text area

    explicit CLedButton(QWidget* parent = nullptr);
    explicit CLedButton(const QString& caption, QWidget* parent = nullptr);
    ~CLedButton() override;

    // Drops every icon, makes `count` states with the desktop's colours and no icon; repaints when asked.
    void SetStateCount(int count, bool repaint = true);
    int GetStateCount() const { return static_cast<int>(m_states.size()); }
    // Switches to `state` (through the translator when one is set); see the class comment.
    void SetState(int state, int parameter = 0);
    int GetState() const { return m_currentState; }

    // Loads image `iconId` of the current language bundle as the state's icon, scaled to width x
    // height (0 and 0 keep its size). False for a state out of range or a missing image.
    bool SetStateIcon(int state, unsigned int iconId, int width = 0, int height = 0);
    // The state's icon becomes `icon` (a null image clears it). False for a state out of range.
    bool SetStateIconHandle(int state, const QImage& icon);
    // SetStateIcon for states 0 and 1 with each non-zero id; false as soon as one fails.
    bool SetStateIcons(unsigned int iconState0, unsigned int iconState1);
    void ClearStateIcon(int state);

    // Every state gets the desktop's button-text colour on the button face; repaints when asked.
    void ResetStateColors(bool repaint = true);
    // Colours of one state; false for a state out of range.
    bool SetStateColors(int state, corvanta::COLORREF textColor, corvanta::COLORREF backColor);
    // The state's background, or the button face for a state out of range.
    corvanta::COLORREF GetStateBackColor(int state) const;
    const StateRecord* stateRecord(int state) const;

    // Flashing: with a non-zero timer id every change to a state other than the rest state falls
    // back to the rest state after the interval. 0 (the default) switches flashing off.
    void setFlashTimerId(unsigned int id) { m_flashTimerId = id; }
    unsigned int flashTimerId() const { return m_flashTimerId; }
    void setFlashInterval(int milliseconds) { m_flashInterval = milliseconds; }
    int flashInterval() const { return m_flashInterval; }
    void setRestState(int state) { m_restState = state; }
    int restState() const { return m_restState; }
    bool isFlashTimerRunning() const;

    void setStateTranslator(StateTranslator* translator) { m_translator = translator; }

    // The icon sits right of the text instead of left of it.
    void setLeftText(bool leftText);
    bool leftText() const { return m_leftText; }
    // Horizontal alignment of the caption in the text area: Qt::AlignLeft (default), AlignRight or AlignHCenter.
    void setTextAlignment(Qt::Alignment alignment);
    Qt::Alignment textAlignment() const { return m_alignment; }

    // What the last paint showed as disabled.
    bool lastDrawnDisabled() const { return m_disabled; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

    virtual void DrawItem(QPainter& dc, const QRect& rect);
    virtual void DrawStateBackground(QPainter& dc, const QRect& rect);

private:
    void killFlashTimer();

    std::vector<StateRecord> m_states;
    int m_currentState = 0;
    bool m_disabled = false;
    QTimer* m_flashTimer = nullptr;
    int m_flashInterval = DefaultFlashInterval;
    unsigned int m_flashTimerId = 0;
    int m_restState = 0;
    StateTranslator* m_translator = nullptr;
    bool m_leftText = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_resettingColors = false;
};
