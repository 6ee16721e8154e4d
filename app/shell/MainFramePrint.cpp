// Printing from the main frame: Print through the print dialog (a printer, or a PDF file), Print
// Preview (page by page, each drawn when shown), and printing straight into a PDF file. The page
// setup (the print settings of the view settings) says what is printed: the active pane's
// waveforms, page by page, or the analysis bar's spectrum. A range longer than one printout can
// hold is reported before it is printed. A printout into a PDF file is written whole or not at all,
// as a document is saved.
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
#include "document/DocumentReport.h"
#include "io/ByteWriter.h"
#include "io/FileReplacement.h"
#include "io/PipedFileWriter.h"

#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

#include <optional>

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

// A printout into the PDF file a printer names, written whole or not at all. Qt's PDF engine writes
// its file itself and keeps a failed write to itself (a full disk leaves a cut file, and the printout
// looks done), so it is given a pipe instead, and what comes through is written, every write
// checked, into a file beside the chosen one. That file takes the chosen one's place only once it
// is complete: every write reached it, the engine ended without an error, and it ends with the PDF
// trailer. The printer gets its own file name back when the printout ends.
class PdfFileOutput {
public:
    explicit PdfFileOutput(QPrinter& printer)
        : m_printer(printer), m_chosen(printer.outputFileName()), m_file(m_chosen.toStdString(), "printing") {}
    ~PdfFileOutput() { release(); }
    PdfFileOutput(const PdfFileOutput&) = delete;
    PdfFileOutput& operator=(const PdfFileOutput&) = delete;

    // The file beside the chosen one is made, and the printer writes into it. False (reason()) when
    // it cannot be.
    bool open() {
        corvanta::io::ByteWriter writer = m_file.create();
        if (!writer.isOpen()) {
            m_reason = m_file.error();
            return false;
        }
        m_pipe.emplace(std::move(writer));
        if (!m_pipe->start()) {
            m_reason = m_pipe->error();
            return false;
        }
        m_printer.setOutputFileName(QString::fromStdString(m_pipe->path()));
        return true;
    }
    // A write into the file failed: the pages still to come cannot make it whole.
    bool failing() const { return m_pipe && m_pipe->failed(); }
    // Once the engine has ended (`engineOk`: without an error): the file in the chosen one's place
    // when it is complete; false (the file beside removed, reason() when the system gave one) when not.
    bool complete(bool engineOk) {
        if (!release()) {
            m_reason = m_pipe->error();
        } else if (engineOk && endsWithTrailer(QString::fromStdString(m_file.partial()))) {
            if (m_file.commit())
                return true;
            m_reason = m_file.error();
        }
        m_file.discard();
        return false;
    }
    // The printout was stopped: nothing of it is kept.
    void discard() {
        release();
        m_file.discard();
    }

    const QString& chosen() const { return m_chosen; }
    bool replacing() const { return m_file.replacing(); }
    const std::string& reason() const { return m_reason; }

private:
    // Once the engine has closed its end of the pipe: the copy is waited for, and the printer gets
    // the user's file name back (before anything is told, so no one meets the pipe's name). True
    // when every byte reached the file.
    bool release() {
        const bool copied = m_pipe && m_pipe->finish();
        m_printer.setOutputFileName(m_chosen);
        return copied;
    }
    // A PDF file ends with its trailer's end-of-file mark (white space after it allowed).
    static bool endsWithTrailer(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const qint64 tail = std::min<qint64>(file.size(), 1024);
        if (!file.seek(file.size() - tail))
            return false;
        return file.read(tail).trimmed().endsWith("%%EOF");
    }

    QPrinter& m_printer;
    const QString m_chosen;
    corvanta::io::FileReplacement m_file;
    std::optional<corvanta::io::PipedFileWriter> m_pipe;
    std::string m_reason;
};

// Which file could not be written and why, and whether the file that was there is kept.
void reportPrintFailure(QWidget* parent, const PdfFileOutput& file) {
    shell::MessageBoxRequest box;
    box.icon = QMessageBox::Critical;
    box.caption = QStringLiteral("Corvanta");
    box.text = shell::loadText(shell::ids::PrintFileFailed) + file.chosen();
    if (!file.reason().empty())
        box.text += QLatin1Char('\n') + QString::fromStdString(file.reason());
    box.text += QLatin1Char('\n') + shell::loadText(file.replacing() ? docids::FileKept : docids::NoFileWritten);
    shell::showMessageBox(parent, box);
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

// The print dialog (printer, PDF file or page range), then the pages. Its range boxes show every
// page the print setup prepared, so the user sees how many "Print all" gives before choosing.
CMainFrame::PrintOutcome CMainFrame::printThroughDialog(QPrinter& printer) {
    const int pages = std::max(PrintPageCount(), 1);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pages);
    dialog.setFromTo(1, pages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pages > 1);
    const auto closeUnanswered = [](QDialog& d) { d.reject(); };
    if (shell::runModal(dialog, printDialogAnswer ? printDialogAnswer : closeUnanswered) != QDialog::Accepted)
        return PrintOutcome::Stopped;
    const bool range = printer.printRange() == QPrinter::PageRange;
    return PrintPages(printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
}

CMainFrame::PrintOutcome CMainFrame::PrintPages(QPrinter& printer, int fromPage, int toPage) {
    const bool spectrum = printsSpectrum(viewSettings());
    CY_WriterView* view = spectrum ? nullptr : printPane();
    if (spectrum ? !m_analysisBar : !view)
        return PrintOutcome::Failed;
    int maxPage = 1;
    if (view) {
        PrintPageRange range;
        view->PreparePrintRange(&range);
        if (range.set)
            maxPage = range.maxPage;
    }
    const int first = std::clamp(fromPage, 1, maxPage);
    const int last = toPage <= 0 ? maxPage : std::clamp(toPage, first, maxPage);

    // A printer's queue keeps what it was given; a PDF file is kept only whole.
    std::optional<PdfFileOutput> pdf;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        pdf.emplace(printer);
        if (!pdf->open()) {
            if (view)
                view->OnEndPrinting();
            reportPrintFailure(this, *pdf);
            return PrintOutcome::Failed;
        }
    }
    // The painter covers the whole sheet: the page setup's margins are the only margins.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (view)
            view->OnEndPrinting();
        if (pdf) {
            pdf->complete(false);
            reportPrintFailure(this, *pdf);
        }
        return PrintOutcome::Failed;
    }
    bool stopped = false;
    bool failed = false;
    {
        // A printout of several pages shows its progress from its first pages on and can be stopped
        // between pages: by Cancel, or by Escape (as a close request ends the window).
        QProgressDialog progress(shell::loadText(57607).section(QLatin1Char('\n'), -1), shell::loadText(20211), first,
                                 last + 1, this);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        connect(&progress, &QDialog::rejected, this, [&stopped] { stopped = true; });
        for (int page = first; page <= last; ++page) {
            if (page > first && !printer.newPage()) {
                failed = true;
                break;
            }
            drawSheet(m_analysisBar, view, painter, page);
            // A file that can no longer be written whole is not printed on to its last page.
            if (pdf && pdf->failing()) {
                failed = true;
                break;
            }
            if (last > first) {
                progress.setValue(page);
                if (progress.wasCanceled() || stopped) {
                    stopped = true;
                    break;
                }
            }
        }
    }
    const bool ended = painter.end() && printer.printerState() != QPrinter::Error;
    if (view)
        view->OnEndPrinting();
    if (!pdf)
        return stopped ? PrintOutcome::Stopped : failed ? PrintOutcome::Failed : PrintOutcome::Done;
    // A stopped printout leaves the file that was there as it was, and says nothing: the user
    // stopped it.
    if (stopped) {
        pdf->discard();
        return PrintOutcome::Stopped;
    }
    if (!pdf->complete(ended && !failed)) {
        reportPrintFailure(this, *pdf);
        return PrintOutcome::Failed;
    }
    return PrintOutcome::Done;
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
    printThroughDialog(*printer);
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
        printThroughDialog(*printer);
}

CMainFrame::PrintOutcome CMainFrame::PrintToPdf(const QString& path) {
    QPrinter pdf(QPrinter::HighResolution);
    if (QPrinter* defaults = m_app ? m_app->GetPrinterDefaults() : nullptr)
        pdf.setPageLayout(defaults->pageLayout());
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    if (!printsSpectrum(viewSettings()))
        reportCutRange(this, printPane());
    return PrintPages(pdf, 0, 0);
}
