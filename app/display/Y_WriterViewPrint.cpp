// Printing a pane: the page range of the recording, each page's part of it rendered for paper, and
// the page laid out with the signal names, header, footer and page number.
#include "Y_WriterView.h"

#include "DisplayHost.h"
#include "Himetric.h"
#include "InstrumentTreeCtrl.h"
#include "PrintLayout.h"

#include "settings/ViewSettings.h"

#include <QPaintDevice>
#include <QPainter>

#include <cstdlib>
#include <limits>

using namespace corvanta;

namespace {

// Gives device units per millimetre along one side of the sheet. A device that reports no physical
// size (0 mm) gets 1.0, so the layout never divides by zero. For example, 4960 units over 210 mm
// gives about 23.6.
double unitsPerMm(int units, int millimetres) {
    return millimetres > 0 ? static_cast<double>(units) / millimetres : 1.0;
}

} // namespace

QFont CY_WriterView::PrintFont(const CViewSettings& settings) {
    // A set viewFont takes precedence over the stored viewLogFont.
    const LogFont& lf = settings.viewFont ? *settings.viewFont : settings.viewLogFont;
    QFont font;
    // An empty face name, or the face "System", is replaced by whatever sans-serif family Qt
    // picks.
    if (!lf.lfFaceName.empty() && lf.lfFaceName != "System")
        font.setFamily(QString::fromStdString(lf.lfFaceName));
    else
        font.setStyleHint(QFont::SansSerif);
    // lfHeight can be negative, so its absolute value is used as the point size, with a floor of
    // 6. For example, -12 prints at 12 pt and 3 prints at 6 pt.
    font.setPointSizeF(std::max(std::abs(lf.lfHeight), 6));
    // Weights from 600 upwards print bold, and everything lighter prints normal.
    font.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(lf.lfItalic != 0);
    return font;
}

void CY_WriterView::PreparePrintRange(PrintPageRange* range) {
    if (!m_host || !range)
        return;
    CViewSettings& settings = m_host->viewSettings();
    PrintSettings& print = settings.print;
    // OnEndPrinting restores this start once the pages have moved the view.
    print.savedViewStart = m_scale.StartPosition;
    std::int64_t start = GetRecordStart();
    std::int64_t end = GetRecordEnd();
    // A record start of int64 max means nothing has been recorded.
    if (start == std::numeric_limits<std::int64_t>::max())
        start = end = m_scale.StartPosition; // nothing recorded: one page from where the view stands
    std::vector<std::int64_t> bars;
    for (int j = 0; j < settings.GetTimeBarCount(); ++j)
        bars.push_back(settings.GetTimeBarTime(j));
    *range = PreparePrintPages(print, start, end, m_scale.PageSpan, bars);
    // printStart is taken only when PreparePrintPages marked the range as set. OnPrepareDC reads
    // it for each page.
    if (range->set)
        print.printStart = range->printStart;
}

void CY_WriterView::OnPrepareDC(int page) {
    if (!m_host)
        return;
    std::int64_t start = 0;
    // A page that PrintPageStart rejects is printed from wherever the view already stands.
    if (PrintPageStart(m_host->viewSettings().print, page, m_scale.PageSpan, &start))
        applyScale([start](ViewScale& s) { s.StartPosition = start; });
}

void CY_WriterView::OnPrint(QPainter& printer, int page) {
    if (!m_host || !printer.device())
        return;
    ReShow(3);
    if (!LockMemoryDC())
        return;
    if (!m_bitmap) {
        UnlockMemoryDC();
        return;
    }
    // The picture is copied while the memory DC is locked, and the lock is released at once. The
    // time bars are then drawn on the copy, so the pane's own bitmap never carries them.
    QImage picture = m_bitmap->image().copy();
    UnlockMemoryDC();
    {
        QPainter bars(&picture);
        DrawTimeBars(bars, true);
    }

    const CViewSettings& settings = m_host->viewSettings();
    const PrintSettings& print = settings.print;
    QPaintDevice* sheet = printer.device();
    printer.save();
    printer.setFont(PrintFont(settings));
    printer.setPen(Qt::black);

    PageLayoutInput in;
    in.paper = QSize(sheet->width(), sheet->height());
    in.unitsPerMmX = unitsPerMm(sheet->width(), sheet->widthMM());
    in.unitsPerMmY = unitsPerMm(sheet->height(), sheet->heightMM());
    // The extents are measured with the printer's painter after its font is set, so they match
    // what DrawHeaderFooter draws later.
    in.headerHeight = settings.GetHeaderFooterExtent(true, printer).height();
    in.footerHeight = settings.GetHeaderFooterExtent(false, printer).height();
    in.pageNumberHeight = settings.GetPageNumberExtent(printer, page).height();
    in.pane = picture.size();
    in.paneRulerPixels = Himetric::yToPixels(1200);
    CInstrumentTreeCtrl* tree = GetPaneTree();
    // Signal names print only when enabled. With namesFirstPageOnly set, they print on page 1
    // alone.
    const bool names = print.signalNames && (!print.namesFirstPageOnly || page == 1);
    if (tree && names)
        in.treeClient = tree->clientArea().size();
    const PageLayout layout = LayoutWaveformPage(print, in);

    // QRect::right() is inclusive, so right() + 1 passes the exclusive right edge.
    settings.DrawHeaderFooter(true, printer, layout.header.left(), layout.header.top(), layout.header.right() + 1);
    if (tree && !layout.tree.isEmpty())
        tree->PaintTo(&printer, true, layout.tree);
    if (!layout.waveform.isEmpty()) {
        // A sheet with fewer dots than the pane (the preview) gets the pane's picture averaged
        // down to its size: picked pixel by pixel, a line one pixel thick falls between the
        // pixels picked and is gone. On a printer's sheet the pixels only grow.
        const QRect dots = printer.transform().mapRect(layout.waveform);
        // mapRect turns the layout rectangle into device dots, so the test compares like with
        // like.
        if (dots.width() < picture.width() || dots.height() < picture.height())
            picture = picture.scaled(dots.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        printer.drawImage(layout.waveform, picture);
    }
    settings.DrawHeaderFooter(false, printer, layout.footer.left(), layout.footer.top(), layout.footer.right() + 1);
    settings.DrawPageNumber(printer, page, layout.pageNumber.left(), layout.pageNumber.top(),
                            layout.pageNumber.right() + 1);
    // This pairs with the save() above and undoes the font and pen changes.
    printer.restore();
}

void CY_WriterView::OnEndPrinting() {
    if (!m_host)
        return;
    // The view start saved in PreparePrintRange is restored, then the scroll bar and the pane
    // follow it.
    const std::int64_t start = m_host->viewSettings().print.savedViewStart;
    applyScale([start](ViewScale& s) { s.StartPosition = start; });
    UpdateScrollBar();
    ReShow(1);
}
