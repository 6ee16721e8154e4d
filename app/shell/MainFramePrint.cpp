// Printing from the main frame: Print through the print dialog (a printer, or a PDF file), Print
// Preview, and printing straight into a PDF file. The page setup (the print settings of the view
// settings) says what is printed: the active pane's waveforms, page by page, or the analysis bar's
// spectrum.
#include "shell/MainFrame.h"

#include "settings/ViewSettings.h"
#include "shell/AnalysisBar.h"
#include "shell/MenuTemplates.h"
#include "shell/ShellUi.h"
#include "shell/WaveSplitterWnd.h"
#include "shell/YWriterApp.h"

#include "display/PrintLayout.h"
#include "display/Y_WriterView.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

using namespace corvanta;

namespace {

bool printsSpectrum(const CViewSettings& settings) {
    return settings.print.subject == PrintSettings::SubjectSpectrum;
}

} // namespace

CY_WriterView* CMainFrame::printPane() const {
    CY_WriterView* view = activePane();
    return view ? view : pane(0, 0);
}

int CMainFrame::PrintPageCount() {
    if (printsSpectrum(viewSettings()))
        return 1;
    CY_WriterView* view = printPane();
    if (!view)
        return 0;
    PrintPageRange range;
    view->PreparePrintRange(&range);
    return range.set ? range.maxPage : 1;
}

bool CMainFrame::PrintPages(QPrinter& printer, int fromPage, int toPage) {
    const bool spectrum = printsSpectrum(viewSettings());
    CY_WriterView* view = spectrum ? nullptr : printPane();
    if (spectrum ? !m_analysisBar : !view)
        return false;
    int maxPage = 1;
    if (view) {
        PrintPageRange range;
        view->PreparePrintRange(&range);
        if (range.set)
            maxPage = range.maxPage;
    }
    const int first = std::clamp(fromPage, 1, maxPage);
    const int last = toPage <= 0 ? maxPage : std::clamp(toPage, first, maxPage);

    // The painter covers the whole sheet: the page setup's margins are the only margins.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (view)
            view->OnEndPrinting();
        return false;
    }
    // Long printouts show their progress and can be stopped between pages.
    QProgressDialog progress(shell::loadText(57607).section(QLatin1Char('\n'), -1), shell::loadText(20211), first,
                             last + 1, this);
    progress.setWindowModality(Qt::WindowModal);
    bool printed = true;
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage()) {
            printed = false;
            break;
        }
        if (spectrum) {
            m_analysisBar->PrintSpectrum(painter, page);
        } else {
            view->OnPrepareDC(page);
            view->OnPrint(painter, page);
        }
        if (last > first) {
            progress.setValue(page);
            if (progress.wasCanceled())
                break;
        }
    }
    painter.end();
    if (view)
        view->OnEndPrinting();
    return printed;
}

QPrinter* CMainFrame::printerFor(unsigned command) {
    if (!CanHandleCommand(command))
        return nullptr;
    return m_app ? m_app->GetPrinterDefaults() : nullptr;
}

void CMainFrame::OnFilePrint() {
    QPrinter* printer = printerFor(shell::cmd::FilePrint);
    if (!printer)
        return;
    const int pages = PrintPageCount();
    QPrintDialog dialog(printer, this);
    dialog.setMinMax(1, std::max(pages, 1));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pages > 1);
    if (shell::runModal(dialog, [](QDialog& d) { d.reject(); }) != QDialog::Accepted)
        return;
    const bool range = printer->printRange() == QPrinter::PageRange;
    PrintPages(*printer, range ? printer->fromPage() : 0, range ? printer->toPage() : 0);
}

void CMainFrame::OnFilePrintPreview() {
    QPrinter* printer = printerFor(shell::cmd::FilePrintPreview);
    if (!printer)
        return;
    QPrintPreviewDialog preview(printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* sheet) { PrintPages(*sheet, 0, 0); });
    shell::runModal(
        preview, printPreviewAnswer ? printPreviewAnswer : [](QDialog& d) { d.reject(); });
}

bool CMainFrame::PrintToPdf(const QString& path) {
    QPrinter pdf(QPrinter::HighResolution);
    if (QPrinter* defaults = m_app ? m_app->GetPrinterDefaults() : nullptr)
        pdf.setPageLayout(defaults->pageLayout());
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    return PrintPages(pdf, 0, 0);
}
