/*
 * Shows each time-bar measurement of the view settings as a round button in a row bar and opens an
 * edit dialog when one is clicked. LayoutButtons sizes each button from the text rows it will
 * show, places the buttons with LayoutRows, creates missing buttons and stores them in the
 * measurement item, and writes the placed rectangles back into the items. A click maps the
 * button's id back to the item index and calls EditItem. On acceptance, EditItem writes the
 * dialog's values into the settings, marks the document modified, clears the old result and calls
 * measurementEdited so the owner can recompute. Toggle creates the bar on first use and afterwards
 * only shows or hides it.
 */
#include "shell/OutputBar.h"

#include "controls/BarStyles.h"
#include "display/DisplayHost.h"
#include "messages/Messages.h"
#include "settings/MarkerImageList.h"
#include "settings/ViewSettings.h"
#include "shell/BarStatusDlg.h"
#include "shell/OwnedWidget.h"
#include "shell/RoundImageButton.h"
#include "shell/ShellUi.h"

#include <QFontMetrics>
#include <QMainWindow>

#include <algorithm>

using namespace corvanta;
using namespace corvanta::bars;

COutputBar::COutputBar(DisplayHost* host, QWidget* parent) : ButtonRowBar(parent), m_host(host) {}

COutputBar::~COutputBar() = default;

void COutputBar::Toggle(QMainWindow* frame) {
    if (IsWindow()) {
        // A hidden floating bar is moved back onto the screen before it is shown.
        if (isHidden() && IsFloating())
            EnsureFloatingOnScreen();
        if (isHidden())
            show();
        else
            hide();
        // The frame's layout is redone after every show or hide.
        RecalcLayout();
        return;
    }
    // Without a frame, or when creation fails, the bar stays uncreated and the next Toggle tries
    // again.
    if (!frame || !Create(corvanta::shell::loadText(IdsTitle), frame, QSize(80, 80), true, true, BarId,
                          WS_CHILD | WS_VISIBLE | CBRS_TOP))
        return;
    SetBarStyle(GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    EnableDocking(CBRS_ALIGN_ANY);
    setWindowTitle(QStringLiteral("Output"));
    DockAt(AFX_IDW_DOCKBAR_TOP);
}

void COutputBar::LayoutButtons() {
    if (!m_host)
        return;
    CViewSettings& settings = m_host->viewSettings();
    const int bars = settings.GetTimeBarCount();
    const MarkerImageList* markers = settings.GetMarkerImageList();
    // Both bars use the first marker image's width; with no images it is 0.
    const int imageWidth = markers && markers->count() > 0 ? markers->image(0).width() : 0;
    const QFontMetrics metrics(buttonArea()->font());
    const auto textWidth = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    const int line = metrics.height();

    // left and right stay -1 when the measurement has no valid bar on that side.
    struct Look {
        int left = -1, right = -1;
        COLORREF leftColour = 0, rightColour = 0;
        QString caption, first, second, bottom;
    };
    const int count = settings.GetMeasurementCount();
    std::vector<QSize> sizes;
    std::vector<Look> looks;
    for (int i = 0; i < count; ++i) {
        const TimeBarMeasureItem* item = settings.GetMeasurement(i);
        Look look;
        look.caption = QString::fromStdString(item->caption);
        look.first = QString::fromStdString(item->firstBarText);
        look.second = QString::fromStdString(item->secondBarText);
        int width = 0, height = 0;
        // A bar index counts only within 0 to GetTimeBarCount() - 1.
        const bool firstValid = item->firstBar >= 0 && item->firstBar < bars;
        const bool secondValid = item->secondBar >= 0 && item->secondBar < bars;
        if (firstValid) {
            width = textWidth(look.first) + imageWidth;
            height += line;
            look.left = item->firstBar;
            look.leftColour = settings.GetTimeBarColor(item->firstBar);
        }
        if (secondValid) {
            // With texts of 40 and 30 px and 8 px images, the width is 40 + 8 + 8 + 30 + 2 = 88.
            width += imageWidth + textWidth(look.second) + 2;
            look.right = item->secondBar;
            look.rightColour = settings.GetTimeBarColor(item->secondBar);
            // One or two valid bars share a single row.
            if (!firstValid)
                height += line;
        }
        // The bottom row always names the type; the result is appended only when both bars are
        // valid.
        look.bottom = QString::fromStdString(settings.GetMeasurementTypeName(item->type)) + QLatin1Char('=');
        if (firstValid && secondValid)
            look.bottom += QString::fromStdString(item->resultText);
        height += line;
        width = std::max(width, textWidth(look.bottom));
        // The caption has a row of its own above the bars.
        width = std::max(width, textWidth(look.caption));
        height += line;
        // The height is three lines with a bar row and two without; with 15 px lines that is 45 +
        // 6 = 51.
        sizes.emplace_back(width + 4, height + 4 + 2);
        looks.push_back(look);
    }

    const int usable = usableWidth();
    int lastRow = 0, contentBottom = 0;
    // Rows follow the scroll position; lastRow and contentBottom come back for the scroll bar.
    const std::vector<Placement> places = LayoutRows(sizes, usable, scrollPosition(), &lastRow, &contentBottom);
    for (int i = 0; i < count; ++i) {
        TimeBarMeasureItem* item = settings.GetMeasurement(i);
        const Look& look = looks[static_cast<std::size_t>(i)];
        // A button already held by the item is reused, so each item gets exactly one button.
        auto* button = OwnedWidget::of<CRoundImageButton>(item->window);
        if (!button) {
            button = new CRoundImageButton(QStringLiteral("Button%1").arg(i), buttonArea());
            button->SetImageList(markers);
            const unsigned id = FirstItemId + static_cast<unsigned>(i);
            button->setObjectName(QString::number(id));
            // The id is captured, so the click maps back to index id - FirstItemId, which is i.
            connect(button, &QAbstractButton::clicked, this,
                    [this, id] { EditItem(static_cast<int>(id - FirstItemId)); });
            // The item owns the button from now on through its holder.
            item->window = std::make_unique<OwnedWidget>(button);
        }
        const bool changed = button->SetInfo(look.left, look.right, look.caption, look.first, look.second, look.bottom,
                                             look.leftColour, look.rightColour) != 0;
        QRect shown = places[static_cast<std::size_t>(i)].rect;
        // A button reaching past the usable width is cut to fit: at usable 300 with left 250 and
        // width 88, it becomes 50 (at least 1).
        if (shown.left() + shown.width() > usable)
            shown.setWidth(std::max(usable - shown.left(), 1));
        // Geometry is reset and the button repainted only when its place, content or visibility
        // changed.
        if (button->geometry() != shown || changed || button->isHidden()) {
            button->setGeometry(shown);
            button->show();
            button->update();
        }
        const QRect& r = places[static_cast<std::size_t>(i)].rect;
        // The item keeps the unclipped placement as left, top, right, bottom, with right = left +
        // width.
        item->rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    updateScrollBar(lastRow, contentBottom);
}

void COutputBar::EditItem(int n) {
    if (!m_host)
        return;
    CViewSettings& settings = m_host->viewSettings();
    TimeBarMeasureItem* item = settings.GetMeasurement(n);
    // An index without an item does nothing.
    if (!item)
        return;
    CBarStatusDlg dialog(m_host, window());
    dialog.SetValues(item->device, item->channel, item->firstBar, item->secondBar, item->type);
    // A set runDialog replaces exec(), and both return the dialog's end code.
    const int code = runDialog ? runDialog(dialog) : dialog.exec();
    if (code == QDialog::Accepted) {
        int device = -1, channel = -1, first = 0, second = 0, type = 0;
        dialog.GetResult(device, channel, first, second, type);
        settings.SetMeasurement(n, device, channel, first, second, type);
        m_host->setDocumentModified();
        // The result text is cleared because the old result no longer matches the new bars.
        if (TimeBarMeasureItem* edited = settings.GetMeasurement(n))
            edited->resultText.clear();
        if (measurementEdited)
            measurementEdited(device);
        buttonArea()->update();
    }
    // Focus returns to the item's button whether the dialog was accepted or not.
    if (auto* button = OwnedWidget::of<CRoundImageButton>(item->window))
        button->setFocus();
}

qlonglong COutputBar::windowMessage(uint message, qulonglong, qlonglong) {
    if (message == WMU_OUTPUT_BAR_REFRESH)
        buttonArea()->update();
    return 0;
}
