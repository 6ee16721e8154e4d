// Printing from the main frame: Print through the print dialog (a printer, or a PDF file), Print
// Preview (page by page, each drawn when shown), and printing straight into a PDF file. The page
// setup (the print settings of the view settings) says what is printed: the active pane's
// waveforms, page by page, or the analysis bar's spectrum. A range longer than one printout can
// hold is reported before it is printed.
#include "shell/MainFrame.h"

#include "settings/ViewSettings.h"
#include "shell/AnalysisBar.h"
#include "shell/MenuTemplates.h"
#include "shell/PrintPreviewDlg.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"
#include "shell/WaveSplitterWnd.h"
#include "shell/YWriterApp.h"

#include "display/PrintLayout.h"
#include "display/Y_WriterView.h"

#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

using namespace corvanta;

namespace {

bool printsSpectrum(const CViewSettings& settings) {
    return settings.print.subject == PrintSettings::SubjectSpectrum;
}

// One sheet of the printout: the spectrum, or page `page` of the pane's range.
void drawSheet(CAnalysisBar* bar, CY_WriterView* view, QPainter& sheet, int page) {
    if (view) {
        view->OnPrepareDC(page);
        view->OnPrint(sheet, page);
    } else if (bar) {
        bar->PrintSpectrum(sheet, page);
    }
}

// A range that takes more pages than one printout holds is printed from its first page on, as far
// as the printout goes: the user is told so before the printout starts.
void reportCutRange(QWidget* parent, CY_WriterView* view) {
    PrintPageRange range;
    if (view)
        view->PreparePrintRange(&range);
    if (!range.set || !range.cut())
        return;
    shell::MessageBoxRequest box;
    box.icon = QMessageBox::Information;
    box.caption = QStringLiteral("Corvanta");
    box.text = shell::loadText(shell::ids::PrintRangeCut)
                   .replace(QLatin1String("%s"), QString::number(range.neededPages))
                   .replace(QLatin1String("%d"), QString::number(range.maxPage));
    shell::showMessageBox(parent, box);
}

// The print dialog (printer, PDF file or page range), then the pages. Its range boxes show every
// page the print setup prepared, so the user sees how many "Print all" gives before choosing.
void printThroughDialog(CMainFrame& frame, QPrinter& printer) {
    const int pages = std::max(frame.PrintPageCount(), 1);
    QPrintDialog dialog(&printer, &frame);
    dialog.setMinMax(1, pages);
    dialog.setFromTo(1, pages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pages > 1);
    const auto closeUnanswered = [](QDialog& d) { d.reject(); };
    if (shell::runModal(dialog, frame.printDialogAnswer ? frame.printDialogAnswer : closeUnanswered) !=
        QDialog::Accepted)
        return;
    const bool range = printer.printRange() == QPrinter::PageRange;
    frame.PrintPages(printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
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
    // A printout of several pages shows its progress from its first pages on and can be stopped
    // between pages: by Cancel, or by Escape (as a close request ends the window).
    QProgressDialog progress(shell::loadText(57607).section(QLatin1Char('\n'), -1), shell::loadText(20211), first,
                             last + 1, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    bool stopped = false;
    connect(&progress, &QDialog::rejected, this, [&stopped] { stopped = true; });
    bool printed = true;
    bool complete = true;
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage()) {
            printed = complete = false;
            break;
        }
        drawSheet(m_analysisBar, view, painter, page);
        if (last > first) {
            progress.setValue(page);
            if (progress.wasCanceled() || stopped) {
                complete = false;
                break;
            }
        }
    }
    painter.end();
    if (view)
        view->OnEndPrinting();
    // A file that holds only part of what was asked would pass for the whole printout: it goes, with
    // no message (the user stopped it). A printer's queue keeps what it was given.
    const QString pdf = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    if (!complete && !pdf.isEmpty()) {
        QFile::remove(pdf);
        return false;
    }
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
    if (!printsSpectrum(viewSettings()))
        reportCutRange(this, printPane());
    printThroughDialog(*this, *printer);
}

void CMainFrame::OnFilePrintPreview() {
    QPrinter* printer = printerFor(shell::cmd::FilePrintPreview);
    if (!printer)
        return;
    const bool spectrum = printsSpectrum(viewSettings());
    CY_WriterView* view = spectrum ? nullptr : printPane();
    if (spectrum ? !m_analysisBar : !view)
        return;
    if (view)
        reportCutRange(this, view);
    // Each page is drawn when it is shown, so a long range costs no more than a short one; the
    // pane goes back to where it stood after each page.
    PrintPreviewDlg preview(this, printer->pageLayout(), PrintPageCount(), [this, view](QPainter& sheet, int page) {
        if (view) {
            PrintPageRange range;
            view->PreparePrintRange(&range);
        }
        drawSheet(m_analysisBar, view, sheet, page);
        if (view)
            view->OnEndPrinting();
    });
    shell::runModal(
        preview, printPreviewAnswer ? printPreviewAnswer : [](QDialog& d) { d.reject(); });
    if (preview.printRequested())
        printThroughDialog(*this, *printer);
}

bool CMainFrame::PrintToPdf(const QString& path) {
    QPrinter pdf(QPrinter::HighResolution);
    if (QPrinter* defaults = m_app ? m_app->GetPrinterDefaults() : nullptr)
        pdf.setPageLayout(defaults->pageLayout());
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    if (!printsSpectrum(viewSettings()))
        reportCutRange(this, printPane());
    return PrintPages(pdf, 0, 0);
}
