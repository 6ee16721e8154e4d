/*
 * Shows a modal print preview, one page at a time, drawn by the caller's PagePainter into a white
 * image scaled to fit the sheet view. Every way of changing the page (the four arrows and the page
 * number) goes through showPage, which clamps the number, updates the buttons and redraws only
 * when needed. A resize redraws after the layout has settled. Pressing Print sets m_print and
 * accepts, while close rejects. m_drawn records every page drawn, in order.
 */
#include "PrintPreviewDlg.h"

#include "ShellStringIds.h"
#include "ShellUi.h"

#include "controls/FlatButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace corvanta;

namespace {

// The sheet is fitted into the view minus this margin on each side.
constexpr int kSheetMargin = 12; // grey around the sheet, pixels

// The grey desk the sheet lies on.
class SheetView : public QWidget {
public:
    // Holds a reference to the dialog's picture, so each paint shows whatever drawPage stored
    // last.
    SheetView(const QImage& picture, QWidget* parent) : QWidget(parent), m_picture(picture) {
        setMinimumSize(160, 120);
        // The whole rectangle is filled on every paint, so earlier content never needs erasing.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(96, 96, 96));
        if (m_picture.isNull())
            return;
        // Centred; in a 900×640 view a 500×620 picture starts at (200, 10).
        const QRect sheet(QPoint((width() - m_picture.width()) / 2, (height() - m_picture.height()) / 2),
                          m_picture.size());
        // A dark copy offset 3 px down and right gives the sheet a shadow.
        p.fillRect(sheet.translated(3, 3), QColor(40, 40, 40));
        p.drawImage(sheet.topLeft(), m_picture);
    }

private:
    const QImage& m_picture;
};

// The name lets the buttons be found by findChild; the icon comes from the current style.
QToolButton* toolButton(QWidget* parent, QStyle::StandardPixmap icon, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    return button;
}

} // namespace

PrintPreviewDlg::PrintPreviewDlg(QWidget* parent, const QPageLayout& layout, int pageCount, PagePainter paint)
    : QDialog(parent), m_layout(layout), m_pageCount(std::max(pageCount, 1)), m_paint(std::move(paint)) {
    setObjectName(QStringLiteral("PrintPreview"));
    // The title is the text after the string's last line break, or the whole string if it has
    // none.
    setWindowTitle(shell::loadText(57609).section(QLatin1Char('\n'), -1));
    m_first = toolButton(this, QStyle::SP_MediaSkipBackward, "first");
    m_previous = toolButton(this, QStyle::SP_MediaSeekBackward, "previous");
    m_number = new QSpinBox(this);
    m_number->setObjectName(QStringLiteral("page"));
    m_number->setRange(1, m_pageCount);
    // With tracking off, typing "12" emits once when editing ends, not once for "1" and again for
    // "12".
    m_number->setKeyboardTracking(false);
    m_of = new QLabel(QStringLiteral("/ %1").arg(m_pageCount), this);
    m_next = toolButton(this, QStyle::SP_MediaSeekForward, "next");
    m_last = toolButton(this, QStyle::SP_MediaSkipForward, "last");
    m_printButton = new CFlatButton(shell::loadText(shell::ids::PrintSubject), this);
    m_printButton->setObjectName(QStringLiteral("print"));
    m_printButton->setMinimumSize(88, 28);
    m_close = toolButton(this, QStyle::SP_DialogCloseButton, "close");
    m_sheet = new SheetView(m_picture, this);

    auto* bar = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_first, m_previous, m_number, m_of, m_next, m_last})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(m_printButton);
    bar->addWidget(m_close);
    auto* column = new QVBoxLayout(this);
    column->addLayout(bar);
    column->addWidget(m_sheet, 1);

    connect(m_first, &QToolButton::clicked, this, [this] { showPage(1); });
    connect(m_previous, &QToolButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { showPage(m_pageCount); });
    connect(m_number, &QSpinBox::valueChanged, this, [this](int page) { showPage(page); });
    connect(m_printButton, &QPushButton::clicked, this, [this] {
        // m_print tells Print from close, since both end the dialog.
        m_print = true;
        accept();
    });
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    resize(900, 700);
    // Enables the arrows to match the starting page.
    updateButtons();
}

void PrintPreviewDlg::showPage(int page) {
    // 0 becomes 1, and 7 of 5 pages becomes 5.
    page = std::clamp(page, 1, m_pageCount);
    const bool moved = page != m_page;
    m_page = page;
    updateButtons();
    // The same page is redrawn only when no picture exists yet.
    if (moved || m_picture.isNull())
        drawPage();
}

void PrintPreviewDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Once the layout has given the sheet its new size.
    QTimer::singleShot(0, this, [this] { drawPage(); });
}

void PrintPreviewDlg::drawPage() {
    // The sheet as large as the view shows it whole, at a resolution that maps its millimetres.
    const QSizeF paper = m_layout.fullRect(QPageLayout::Millimeter).size();
    // With no paper size or no painter, nothing is drawn and the previous picture stays.
    if (paper.isEmpty() || !m_paint)
        return;
    QSize room = m_sheet->size() - QSize(2 * kSheetMargin, 2 * kSheetMargin);
    // A view too small to use (e.g. not yet laid out) falls back to 640×480.
    if (room.width() < 80 || room.height() < 60)
        room = QSize(640, 480);
    // For A4 (210×297 mm) in 876×616 px, perMm is min(4.17, 2.074) = 2.074, giving 436×616 px.
    const double perMm = std::min(room.width() / paper.width(), room.height() / paper.height());
    QImage picture(std::max(1, static_cast<int>(std::lround(paper.width() * perMm))),
                   std::max(1, static_cast<int>(std::lround(paper.height() * perMm))), QImage::Format_RGB32);
    // The picture then reports its scale (about 2074 dots per metre here), so the painter can map
    // millimetres to pixels.
    picture.setDotsPerMeterX(static_cast<int>(std::lround(perMm * 1000)));
    picture.setDotsPerMeterY(static_cast<int>(std::lround(perMm * 1000)));
    // The sheet starts as white paper.
    picture.fill(Qt::white);
    {
        QPainter sheet(&picture);
        m_paint(sheet, m_page);
    }
    m_drawn.push_back(m_page);
    m_picture = std::move(picture);
    m_sheet->update();
}

void PrintPreviewDlg::updateButtons() {
    m_first->setEnabled(m_page > 1);
    m_previous->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < m_pageCount);
    m_last->setEnabled(m_page < m_pageCount);
    // Setting the spin box with its signals blocked keeps it from calling showPage again.
    if (m_number->value() != m_page) {
        const QSignalBlocker block(m_number);
        m_number->setValue(m_page);
    }
}
