#pragma once
#include <QBasicTimer>
#include <QLabel>

// The hover tooltip of a waveform pane: a small window with the value under the pointer, in the
// view settings' tooltip font on a pale blue ground. It closes by itself after 32767 ms; the pane
// closes it when the pointer moves away or a button is pressed.
class CValueToolTip : public QLabel {
    Q_OBJECT
public:
    static constexpr int AutoPopMs = 32767;
    explicit CValueToolTip(QWidget* parent);

    // Shows the text with its top left corner at a screen point.
    void ShowAt(const QPoint& global, const QString& text);
    void Pop();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_autoPop;
};
