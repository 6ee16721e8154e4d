/*
 * Builds the status bar's panes from a list of ids and routes pane text and geometry queries by
 * pane index. A leading 0 becomes a null slot served by QStatusBar's own message, and each other
 * id becomes a QLabel added as a permanent widget on the right. m_panes runs parallel to m_ids, so
 * one index picks the label or the message. Until SetIndicators runs, the pane count is 0 and
 * every query is out of range.
 */
#include "shell/NewStatusBar.h"

#include "shell/ShellUi.h"

#include <QLabel>

CNewStatusBar::CNewStatusBar(QWidget* parent) : QStatusBar(parent) {}

bool CNewStatusBar::SetIndicators(const std::vector<unsigned>& ids) {
    // Labels of an earlier call are removed and deleted first, so a second call replaces the panes
    // rather than adding to them.
    for (QLabel* pane : m_panes)
        if (pane) {
            removeWidget(pane);
            delete pane;
        }
    m_panes.clear();
    m_ids = ids;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Only position 0 can be the message pane; a 0 anywhere else still gets a label named "0".
        if (i == 0 && ids[i] == 0) {
            m_panes.push_back(nullptr);
            continue;
        }
        auto* pane = new QLabel(this);
        pane->setObjectName(QString::number(ids[i]));
        pane->setFrameShape(QFrame::StyledPanel);
        pane->setMinimumWidth(24);
        QString text;
        if (corvanta::shell::findText(ids[i], text))
            pane->setText(text);
        addPermanentWidget(pane);
        m_panes.push_back(pane);
    }
    return true;
}

bool CNewStatusBar::GetItemRect(int pane, QRect& rect) const {
    rect = QRect();
    if (pane < 0 || pane >= GetPaneCount())
        return false;
    if (QLabel* label = m_panes[static_cast<std::size_t>(pane)]) {
        rect = label->geometry();
        return true;
    }
    // The message pane: from the left edge to the first indicator.
    int right = width();
    for (QLabel* label : m_panes)
        if (label) {
            right = label->geometry().left();
            break;
        }
    // The max keeps the width from going negative if a label's left edge lies left of 0.
    rect = QRect(0, 0, std::max(right, 0), height());
    return true;
}

void CNewStatusBar::SetPaneText(int pane, const QString& text) {
    if (pane < 0 || pane >= GetPaneCount())
        return;
    if (QLabel* label = m_panes[static_cast<std::size_t>(pane)])
        label->setText(text);
    else
        showMessage(text);
}

QString CNewStatusBar::GetPaneText(int pane) const {
    if (pane < 0 || pane >= GetPaneCount())
        return {};
    if (QLabel* label = m_panes[static_cast<std::size_t>(pane)])
        return label->text();
    return currentMessage();
}
