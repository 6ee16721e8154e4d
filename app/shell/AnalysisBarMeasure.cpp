// The measurement page of the analysis bar: the entries of the view settings' automatic-
// measurement list as rounded buttons in rows, their value texts, adding, removing and editing.
#include "shell/AnalysisBar.h"

#include "controls/FlatButton.h"
#include "kit/AutoCalResultStatus.h"
#include "kit/SignalLabel.h"
#include "settings/ViewSettings.h"
#include "shell/AnalysisHost.h"
#include "shell/AutoCalStatusDlg.h"
#include "shell/ButtonRowBar.h"
#include "shell/OwnedWidget.h"
#include "shell/RoundInfoButton.h"
#include "shell/ShellUi.h"
#include "shell/UnitFormatter.h"
#include "text/Numbers.h"
#include "text/UnitText.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

using namespace corvanta;
using corvanta::shell::loadText;

void CAnalysisBar::FormatResultText(const AutoCalResultStatus* result, int type, std::string& text) {
    // Without a result the text is left as it was.
    if (!result)
        return;
    double value = 0.0;
    int valid = 0;
    // A failed read or an invalid value shows "?". This also covers the types the read does not
    // know.
    if (!GetAutoCalValue(*result, type, &value, &valid) || !valid) {
        text.assign(1, '?'); // (assigning a literal trips a false GCC 12 -Wrestrict)
        return;
    }
    switch (type) {
    case AUTOCAL_OVERSHOOT:
    case AUTOCAL_PRESHOOT:
        // Overshoot and preshoot are written as a fixed-point number followed by a percent sign.
        text = text::formatFixed(value, 0, 2);
        text += '%';
        break;
    case AUTOCAL_RISE_TIME:
    case AUTOCAL_FALL_TIME:
    case AUTOCAL_PERIOD:
    case AUTOCAL_POSITIVE_WIDTH:
    case AUTOCAL_NEGATIVE_WIDTH:
        // Time types use the seconds formatter; frequency uses the unit formatter's hertz text.
        FormatSecondsText(value, text);
        break;
    case AUTOCAL_FREQUENCY:
        text = CUnitFormatter::FormatFrequencyValue(value);
        break;
    case AUTOCAL_DUTY:
    // Duty and pulse count are plain numbers with no unit appended.
    case AUTOCAL_PULSE_COUNT:
        text = text::formatFixed(value, 0, 2);
        break;
    default: // 0 .. 11: voltages
        FormatVoltsText(value, text);
        break;
    }
}

void CAnalysisBar::createMeasurementControls() {
    const QFontMetrics metrics(m_client->font());
    m_addButton = new CFlatButton(loadText(IdsAdd), m_client);
    m_addButton->setObjectName(QString::number(AddEntryId));
    // The add button sits at the client's top left, sized from its caption plus 10 pixels each
    // way, like the spectrum buttons.
    m_addButton->setGeometry(0, 0, metrics.horizontalAdvance(loadText(IdsAdd)) + 10, metrics.height() + 10);
    m_removeButton = new CFlatButton(loadText(IdsRemove), m_client);
    m_removeButton->setObjectName(QString::number(RemoveEntryId));
    // Directly right of the add button, sized the same way from its own caption.
    m_removeButton->setGeometry(m_addButton->width(), 0, metrics.horizontalAdvance(loadText(IdsRemove)) + 10,
                                m_addButton->height());
    for (CFlatButton* b : {m_addButton, m_removeButton})
        b->setFocusPolicy(Qt::NoFocus);
    connect(m_addButton, &QPushButton::clicked, this, [this] { OnAddEntry(); });
    connect(m_removeButton, &QPushButton::clicked, this, [this] { OnRemoveEntry(); });
    // The initial enabled states come from the current list.
    updateEntryButtonsEnabled();
}

QPushButton* CAnalysisBar::addButton() const {
    return m_addButton;
}

QPushButton* CAnalysisBar::removeButton() const {
    return m_removeButton;
}

void CAnalysisBar::updateEntryButtonsEnabled() {
    const CViewSettings& settings = m_host->viewSettings();
    // Add is disabled while the list is full, and remove while it is empty.
    m_addButton->setEnabled(!settings.IsAutoCalListFull());
    m_removeButton->setEnabled(settings.GetAutoCalCount() > 0);
}

void CAnalysisBar::ShowMeasurementButtons(bool show) {
    if (m_addButton)
        m_addButton->setVisible(show);
    if (m_removeButton)
        m_removeButton->setVisible(show);
    CViewSettings& settings = m_host->viewSettings();
    // The walk stops at the first entry without a button. Buttons are created in order by
    // LayoutMeasurements, so any entry after that one has none yet either.
    for (int n = 0; n < settings.GetAutoCalCount(); ++n) {
        QWidget* button = OwnedWidget::of<QWidget>(settings.GetAutoCalItem(n)->window);
        if (!button)
            break;
        button->setVisible(show);
    }
}

void CAnalysisBar::LayoutMeasurements() {
    CViewSettings& settings = m_host->viewSettings();
    // The list may have changed elsewhere (a document was opened).
    updateEntryButtonsEnabled();
    const QFontMetrics metrics(m_client->font());
    // Entry boxes start below the add and remove buttons, whose height is h.
    const int h = m_addButton->height();
    const int hs = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The usable width leaves out the vertical bar while it is shown. limit is the top of the
    // bottom row.
    const int usable = m_client->width() - (m_vBar->isHidden() ? 0 : m_vBar->width());
    const int limit = m_client->height() - hs;
    const int line = metrics.height();

    // What one entry button shows. The colour stays NoResultColour unless the entry's result has a
    // signal.
    struct Look {
        QString caption, type, value;
        COLORREF colour = NoResultColour;
    };
    const int count = settings.GetAutoCalCount();
    std::vector<QSize> sizes;
    std::vector<Look> looks;
    for (int n = 0; n < count; ++n) {
        AutoCalDisplayItem* item = settings.GetAutoCalItem(n);
        // The value is read while the device cannot rewrite its record; otherwise the text stays.
        if (item->result)
            m_host->readMeasurement(item->result,
                                    [&] { FormatResultText(item->result, item->type, item->secondText); });
        Look look;
        look.caption = QString::fromStdString(item->text);
        look.type = QString::fromStdString(settings.GetAutoCalTypeName(item->type));
        look.value = QString::fromStdString(item->secondText);
        if (item->result && item->result->pSignal)
            look.colour = item->result->pSignal->BusColor;
        const QFont& font = m_client->font();
        // A box is as wide as the widest of its three lines. The cache avoids re-measuring texts
        // that rarely change between paints.
        const int width =
            std::max({m_entryTextWidths.advance(font, look.value), m_entryTextWidths.advance(font, look.type),
                      m_entryTextWidths.advance(font, look.caption)});
        // Two lines, or three when there is a value. Example: a 13-pixel line with lines of 80, 40
        // and 60 pixels and a value gives a 84 x 43 box.
        const int height = 2 * line + (look.value.isEmpty() ? 0 : line);
        // The button draws its rows two pixels in from each edge.
        sizes.emplace_back(width + 4, height + 4);
        looks.push_back(look);
    }

    int lastRow = 0;
    int contentBottom = 0;
    // While the vertical bar is hidden, the rows are laid out from row 0 whatever the bar's value
    // is.
    const int scrollRow = m_vBar->isHidden() ? 0 : m_vBar->value();
    // LayoutRows returns each box's rectangle and row for the usable width and scroll row. It also
    // reports the last row and the bottom of the content.
    const std::vector<ButtonRowBar::Placement> places =
        ButtonRowBar::LayoutRows(sizes, usable, scrollRow, &lastRow, &contentBottom);
    for (int n = 0; n < count; ++n) {
        AutoCalDisplayItem* item = settings.GetAutoCalItem(n);
        const Look& look = looks[static_cast<std::size_t>(n)];
        // Below the add and remove buttons.
        const QRect box = places[static_cast<std::size_t>(n)].rect.translated(0, h);
        // The stored rectangle is left, top, right and bottom, with the right and bottom edges
        // exclusive.
        item->rect = {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
        item->spare = places[static_cast<std::size_t>(n)].row;

        auto* button = OwnedWidget::of<CRoundInfoButton>(item->window);
        // Entry n gets its button, id 174 + n, the first time it is laid out. The item's window
        // then owns it, and a click edits entry n.
        if (!button) {
            button = new CRoundInfoButton(QStringLiteral("Button%1").arg(n), m_client);
            const int id = FirstEntryId + n;
            button->setObjectName(QString::number(id));
            connect(button, &QAbstractButton::clicked, this, [this, id] { EditEntry(id - FirstEntryId); });
            item->window = std::make_unique<OwnedWidget>(button);
        }
        // A nonzero return from SetInfo means the shown content changed.
        const bool changed = button->SetInfo(look.caption, look.type, look.value, look.colour) != 0;
        // Boxes whose top lies above the button row (scrolled away) or at or below the bottom row
        // are hidden. Shown boxes are clipped to the usable width and the limit.
        const bool visible = box.top() >= h && box.top() < limit;
        QRect shown = box;
        shown.setRight(std::min(shown.right(), usable - 1));
        shown.setBottom(std::min(shown.bottom(), limit - 1));
        // The button is touched only when its visibility, its shown rectangle or its content
        // differs, so a repeated layout inside a paint leaves unchanged buttons alone.
        if (visible != button->isVisible() || (visible && (shown != button->geometry() || changed))) {
            button->setGeometry(shown);
            button->setVisible(visible);
            button->update();
        }
    }

    if (m_vBar->maximum() != lastRow) {
        // Signals are blocked so a value clamped by the new range emits nothing during the layout.
        const QSignalBlocker block(m_vBar);
        m_vBar->setRange(0, lastRow);
    }
    // The bar is needed only with more than one row and content that ends past the limit. With h
    // 23 and limit 200, a content bottom of 180 gives 205 > 200, so it is needed.
    const bool needed = lastRow > 0 && contentBottom + h + 2 > limit;
    if (needed != m_vBar->isVisible()) {
        m_vBar->setVisible(needed);
        // Showing or hiding the bar changes the usable width, so the page area is repainted and
        // the next paint lays out again.
        m_client->update(m_pageArea);
    }
    m_vBar->setEnabled(needed);
    if (m_hBar->isVisible()) {
        // The horizontal bar belongs to the spectrum page. It is reset to an empty range and
        // hidden, and the frequency position returns to 0.
        m_frequencyPosition = 0;
        const QSignalBlocker block(m_hBar);
        m_hBar->setRange(0, 0);
        m_hBar->setValue(0);
        m_hBar->setPageStep(1);
        m_hBar->setEnabled(true);
        m_hBar->hide();
    }
}

void CAnalysisBar::OnAddEntry() {
    CViewSettings& settings = m_host->viewSettings();
    // A new entry is appended with argument 0 and opened for editing at once. That dialog may
    // remove it again.
    if (settings.AddAutoCalItem(0)) {
        m_host->setDocumentModified();
        EditEntry(settings.GetAutoCalCount() - 1);
        m_removeButton->setEnabled(true);
    }
    // The add button is disabled once the list is full, whether or not this add succeeded.
    if (settings.IsAutoCalListFull())
        m_addButton->setEnabled(false);
    m_client->update(m_pageArea);
}

void CAnalysisBar::OnRemoveEntry() {
    CViewSettings& settings = m_host->viewSettings();
    if (settings.GetAutoCalCount() > 0) {
        // Remove always takes the last entry. Add becomes possible again after any removal.
        settings.RemoveAutoCalItem(settings.GetAutoCalCount() - 1);
        m_host->setDocumentModified();
        m_addButton->setEnabled(true);
    }
    if (settings.GetAutoCalCount() == 0)
        m_removeButton->setEnabled(false);
    m_client->update(m_pageArea);
}

void CAnalysisBar::EditEntry(int n) {
    CViewSettings& settings = m_host->viewSettings();
    AutoCalDisplayItem* item = settings.GetAutoCalItem(n);
    // Without an item at n, no dialog opens.
    if (!item)
        return;
    CAutoCalStatusDlg dialog(settings, window());
    dialog.SetSelection(item->result, item->type);
    const int code = m_host->runAnalysisDialog(dialog);
    if (code == QDialog::Accepted) {
        AutoCalResultStatus* result = nullptr;
        int type = 0;
        dialog.GetSelection(result, type);
        settings.SetAutoCalItem(n, result, type);
        m_host->setDocumentModified();
        // Apply-to-all gives every entry the chosen result; each entry keeps its own type.
        if (dialog.GetApplyToAll())
            for (int i = 0; i < settings.GetAutoCalCount(); ++i)
                settings.SetAutoCalItemResult(i, result);
        m_client->update();
    } else if (code == CAutoCalStatusDlg::RemoveEntry) {
        // The dialog's remove code deletes entry n and updates both buttons' enabled states.
        settings.RemoveAutoCalItem(n);
        m_host->setDocumentModified();
        updateEntryButtonsEnabled();
        m_client->update();
    }
    // The focus goes to the button of whichever entry now holds index n, if it has one.
    if (AutoCalDisplayItem* kept = settings.GetAutoCalItem(n))
        if (auto* button = OwnedWidget::of<QWidget>(kept->window))
            button->setFocus();
}

void CAnalysisBar::OnSignalNamesChanged() {
    CViewSettings& settings = m_host->viewSettings();
    for (int n = 0; n < settings.GetAutoCalCount(); ++n) {
        AutoCalDisplayItem* item = settings.GetAutoCalItem(n);
        // Each entry's result is set again to its current value, so the entry takes up the
        // signal's current name.
        if (item->result)
            settings.SetAutoCalItemResult(n, item->result); // takes the signal's current name
    }
    // The page area is repainted only once the client exists.
    if (m_client)
        m_client->update(m_pageArea);
}
