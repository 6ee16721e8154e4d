#pragma once
#include <QColor>
#include <QLabel>

#include <functional>

class QTimer;

// A text shown as a hyperlink: blue, purple once visited, red while the mouse is over it,
// underlined by its underline mode (-1 only while hovering, 1 always, 0 never). A click opens
// the link target (the text itself when no target is set) with the desktop's handler; when that
// fails, a beep and the error box "Unable to open hyperlink:" with the reason.
class CLinkStatic : public QLabel {
    Q_OBJECT
public:
    static constexpr int HoverTimerId = 100;
    static constexpr int HoverTimerMs = 100;

    explicit CLinkStatic(const QString& text = QString(), QWidget* parent = nullptr);
    ~CLinkStatic() override;

    void SetURL(const QString& url);
    QString GetURL() const { return m_url; }
    void SetUnderline(int mode); // 1, 0 or -1
    int GetUnderline() const { return m_underline; }
    void SetVisited(bool visited);
    bool GetVisited() const { return m_visited; }
    bool IsHovering() const { return m_hovering; }
    void SetAutoSize(bool fit);

    static QColor LinkColor() { return QColor(0, 0, 238); }
    static QColor VisitedColor() { return QColor(85, 26, 139); }
    static QColor HoverColor() { return QColor(255, 0, 0); }
    QColor CurrentColor() const;

    // The text of the error box for an opening result (the class library's codes: 0, 2, 3, 5, 8,
    // 11, 26..32; anything else "Unknown Error (%d) occurred.").
    static QString ErrorText(int result);
    // Opens the target; returns the result code (above 32 on success, 31 when the desktop has no
    // handler for it). Tests replace the opener.
    int GotoURL(const QString& url);
    void setOpener(std::function<bool(const QString&)> opener) { m_opener = std::move(opener); }

Q_SIGNALS:
    void linkOpened(bool success);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void startHover();
    void endHover();
    void applyLook();
    void fitToText();

    QString m_url;
    int m_underline = -1;
    bool m_visited = false;
    bool m_hovering = false;
    bool m_fit = true;
    bool m_applying = false;
    QTimer* m_hoverTimer = nullptr;
    std::function<bool(const QString&)> m_opener;
};
