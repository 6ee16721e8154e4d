#pragma once
#include <QRect>
#include <QStatusBar>

#include <vector>

class QLabel;

// The main frame's status bar: the message pane and indicator panes by id. The first id (0) is
// the message pane; every other id gets a pane on the right, in order, whose text is the id's
// string of the language bundle when it has one.
class CNewStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CNewStatusBar(QWidget* parent = nullptr);

    bool SetIndicators(const std::vector<unsigned>& ids);
    int GetPaneCount() const { return static_cast<int>(m_ids.size()); }
    // The pane's rectangle in the status bar; false (rect empty) for a pane out of range.
    bool GetItemRect(int pane, QRect& rect) const;
    void SetPaneText(int pane, const QString& text);
    QString GetPaneText(int pane) const;

private:
    std::vector<unsigned> m_ids;
    std::vector<QLabel*> m_panes; // null for the message pane
};
