// The main program printing a capture of a simulated mixed-signal instrument: the PDF it writes is
// turned into page images (pdftoppm) and every mark on the page must lie where the page setup puts
// it: the header at the top of the printable area, the signal names and the waveforms below it,
// footer and page number under them, nothing in the margins. Print Preview shows the same pages
// (screens/print-preview.png), each drawn when it is shown, and reports a range too long for one
// printout (screens/print-preview-all.png); the spectrum prints through the analysis bar; printing
// waits while an instrument runs.
#include "ProgramTestSupport.h"

#include "shell/DeviceTabCtrl.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/PrintPreviewDlg.h"

#include "display/Himetric.h"
#include "display/InstrumentTreeCtrl.h"
#include "display/PrintLayout.h"
#include "document/DocumentReport.h"
#include "document/Y_WriterDoc.h"
#include "io/testing/FileSizeLimit.h"
#include "store/DeviceCodes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

using frametest::settle;
namespace cmd = corvanta::shell::cmd;
using PrintOutcome = CMainFrame::PrintOutcome;

namespace {

constexpr int kDpi = 100; // the page images

// Page n of a PDF as an image at kDpi.
QImage pageImage(const QString& pdf, int page, const QString& prefix) {
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png"));
}

bool dark(QRgb c) {
    return qGray(c) < 160;
}

// The dark pixels of an image area: how many, their bounding box, their mean x.
struct Ink {
    int count = 0;
    QRect box;
    double meanX = 0;
};
Ink inkIn(const QImage& img, const QRect& area) {
    Ink ink;
    double sumX = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (dark(img.pixel(x, y))) {
                ++ink.count;
                sumX += x;
                ink.box = ink.box.united(QRect(x, y, 1, 1));
            }
    if (ink.count)
        ink.meanX = sumX / ink.count;
    return ink;
}

QRect scaled(const QRect& r, double s) {
    return QRect(QPoint(static_cast<int>(std::floor(r.left() * s)), static_cast<int>(std::floor(r.top() * s))),
                 QPoint(static_cast<int>(std::ceil((r.right() + 1) * s)) - 1,
                        static_cast<int>(std::ceil((r.bottom() + 1) * s)) - 1));
}

class ProgramPrinting : public CapturingProgramTest {
protected:
    // The program with one instrument and a capture of its signals, shown whole in the pane.
    void startAndCapture(CY_WriterApp& app) {
        ASSERT_TRUE(start(app, "mso"));
        frame = app.GetMainFrame();
        frame->resize(1280, 860);
        ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }, 15000));
        // The instrument's own demo signals: a sine and a square on the analog input, edges on
        // every logic input.
        if (SignalLabel* podA = labelOf(GetDevicePtr(0), "Logic AnalyzerPOD A"))
            if (corvanta::TreeItem* item = frame->GetTreeBar()->GetTree(0)->FindSignalItem(0, podA))
                item->expanded = true;
        ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));
        settle(10);
    }

    // Where the page setup puts each piece of page n, in the page image's pixels.
    corvanta::PageLayout expectedLayout(CY_WriterApp& app, const QImage& page, int n) {
        QPrinter sheet(QPrinter::HighResolution);
        sheet.setPageLayout(app.GetPrinterDefaults()->pageLayout());
        sheet.setOutputFormat(QPrinter::PdfFormat);
        sheet.setFullPage(true);
        const CViewSettings& settings = frame->viewSettings();
        const QFontMetrics fm(CY_WriterView::PrintFont(settings), &sheet);
        const PrintSettings& print = settings.print;
        corvanta::PageLayoutInput in;
        const QRectF paper = sheet.pageLayout().fullRect(QPageLayout::Millimeter);
        in.paper = QSize(sheet.width(), sheet.height());
        in.unitsPerMmX = sheet.width() / paper.width();
        in.unitsPerMmY = sheet.height() / paper.height();
        in.headerHeight = print.header ? fm.height() : 0;
        in.footerHeight = print.footer ? fm.height() : 0;
        in.pageNumberHeight = print.pageNumbers ? fm.height() : 0;
        in.pane = QSize(pane->viewScale().ClientWidth, pane->viewScale().ClientHeight);
        in.paneRulerPixels = corvanta::Himetric::yToPixels(1200);
        if (print.signalNames && (!print.namesFirstPageOnly || n == 1))
            in.treeClient = frame->GetTreeBar()->GetTree(0)->clientArea().size();
        const corvanta::PageLayout units = corvanta::LayoutWaveformPage(print, in);
        const double s = static_cast<double>(page.width()) / sheet.width();
        corvanta::PageLayout px;
        px.printable = scaled(units.printable, s);
        px.header = scaled(units.header, s);
        px.image = scaled(units.image, s);
        px.tree = scaled(units.tree, s);
        px.waveform = scaled(units.waveform, s);
        px.footer = scaled(units.footer, s);
        px.pageNumber = scaled(units.pageNumber, s);
        return px;
    }

    // The program without instruments, its first pane at 1 ns per division.
    void startWithoutInstruments(CY_WriterApp& app) {
        ASSERT_TRUE(start(app, "none"));
        frame = app.GetMainFrame();
        frame->resize(1280, 860);
        settle(10);
        boxes.boxes.clear(); // that no instrument was found
        pane = frame->pane(0, 0);
        ASSERT_NE(pane, nullptr);
        pane->SetTimePerDiv(1);
    }

    // A VCD file of a clock that rises after one page span and falls `spans` and a half page spans
    // later: at one page span per page, a recording of spans + 1 pages.
    QString clockFile(const QString& name, std::int64_t span, std::int64_t spans) {
        const std::string text = "$timescale 1 ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n"
                                 "$upscope $end\n$enddefinitions $end\n#0\n0!\n#" +
                                 std::to_string(span) + "\n1!\n#" + std::to_string(spans * span + span / 2) + "\n0!\n";
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    CMainFrame* frame = nullptr;
};

TEST_F(ProgramPrinting, APrintedPageHasEveryPieceWhereThePageSetupPutsIt) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startAndCapture(app));
    PrintSettings& print = frame->viewSettings().print;
    print.header = 1;
    print.headerText = "Corvanta print test";
    print.footer = 1;
    print.footerText = "Footer of every page";
    print.pageNumbers = 1;
    print.pageNumberAlign = PrintSettings::AlignCentre;
    print.topMargin = 20;
    print.bottomMargin = 25;
    print.leftMargin = 15;
    print.rightMargin = 30;
    const std::int64_t viewStart = pane->GetStartPosition();

    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    ASSERT_EQ(frame->PrintPageCount(), 1);
    ASSERT_EQ(frame->PrintToPdf(pdf), PrintOutcome::Done);
    EXPECT_EQ(pane->GetStartPosition(), viewStart); // the view is back where it was
    const QImage page = pageImage(pdf, 1, dir.filePath(QStringLiteral("page")));
    ASSERT_FALSE(page.isNull()) << "pdftoppm";
    saveScreenImage(page, QStringLiteral("print-page.png"));
    const corvanta::PageLayout at = expectedLayout(app, page, 1);

    // Nothing in the margins (a pixel's slack for the rounding of the picture).
    const QRect inside = at.printable.adjusted(-2, -2, 2, 2);
    const Ink all = inkIn(page, page.rect());
    ASSERT_GT(all.count, 0);
    EXPECT_TRUE(inside.contains(all.box))
        << "ink " << all.box.left() << "," << all.box.top() << " " << all.box.right() << "," << all.box.bottom();

    // The header at the top of the printable area, centred; footer and page number below the
    // image, centred; nothing between the pieces.
    for (const QRect* piece : {&at.header, &at.footer, &at.pageNumber}) {
        const Ink ink = inkIn(page, piece->adjusted(0, -1, 0, 1));
        ASSERT_GT(ink.count, 20);
        EXPECT_NEAR(ink.meanX, piece->center().x(), piece->width() * 0.08);
    }
    EXPECT_GE(inkIn(page, at.header).box.top(), at.printable.top());
    const Ink between =
        inkIn(page, QRect(QPoint(0, at.pageNumber.bottom() + 3), QPoint(page.width() - 1, page.height() - 1)));
    EXPECT_EQ(between.count, 0);

    // The names beside the waveforms: the tree's frame runs down its left edge, the waveforms
    // fill the rest of the image.
    ASSERT_FALSE(at.tree.isEmpty());
    int framed = 0;
    for (int y = at.tree.top() + 2; y < at.tree.bottom() - 2; ++y)
        framed += inkIn(page, QRect(at.tree.left() - 1, y, 4, 1)).count > 0 ? 1 : 0;
    EXPECT_GT(framed, (at.tree.height() - 4) * 8 / 10);
    const Ink traces = inkIn(page, at.waveform.adjusted(2, 2, -2, -2));
    EXPECT_GT(traces.count, 500);
    EXPECT_GT(traces.box.width(), at.waveform.width() * 8 / 10);
    EXPECT_EQ(inkIn(page, QRect(at.image.right() + 3, at.image.top(), page.width(), at.image.height())).count, 0);

    // A page number at the right stands at the right margin.
    print.pageNumberAlign = PrintSettings::AlignRight;
    print.footer = 0;
    ASSERT_EQ(frame->PrintToPdf(pdf), PrintOutcome::Done);
    const QImage right = pageImage(pdf, 1, dir.filePath(QStringLiteral("right")));
    const corvanta::PageLayout r = expectedLayout(app, right, 1);
    const Ink number = inkIn(right, r.pageNumber.adjusted(0, -1, 0, 1));
    ASSERT_GT(number.count, 20);
    EXPECT_NEAR(number.box.right(), r.printable.right(), 3);
    app.ExitInstance();
}

// The number of pages of a PDF, as pdfinfo reads it; -1 when it cannot.
int pdfPageCount(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

TEST_F(ProgramPrinting, AfterThePaneIsResizedTheWholeRecordingPrintsOnPagesThatAbut) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startAndCapture(app)); // zoomed to fit at the wide pane
    PrintSettings& print = frame->viewSettings().print;
    print.rangeMode = PrintSettings::RangeAll;
    const std::int64_t timePerDiv = pane->viewScale().TimePerDiv;
    const int wide = pane->viewScale().ClientWidth;

    // The analysis bar dragged wide: the pane shows half or so of what it showed, at the same
    // scale; the signal names beside it stay as they were.
    CAnalysisBar* analysis = frame->GetAnalysisBar();
    ASSERT_NE(analysis, nullptr);
    if (analysis->isHidden())
        frame->OnCommand(cmd::AnalysisBar);
    frame->resizeDocks({analysis}, {wide * 2 / 3}, Qt::Horizontal);
    ASSERT_TRUE(waitUntil([&] { return pane->viewScale().ClientWidth < wide * 2 / 3; }, 10000))
        << pane->viewScale().ClientWidth;
    settle(10);
    const ViewScale& s = pane->viewScale();
    ASSERT_EQ(s.TimePerDiv, timePerDiv);
    // What one page shows: the pane's width at its time per division.
    const std::int64_t shown = corvanta::mulDiv(s.TimePerDiv, s.HimetricWidth, s.UnitsPerDiv);
    ASSERT_GT(shown, 0);
    const std::int64_t first = pane->GetRecordStart();
    const std::int64_t end = pane->GetRecordEnd();
    ASSERT_LT(first, end);

    corvanta::PrintPageRange range;
    pane->PreparePrintRange(&range);
    ASSERT_TRUE(range.set);
    EXPECT_GE(range.maxPage, 2);
    // Page by page from the first record: each page starts where the one before it ended, the last
    // one reaches the end entry, and no page lies wholly past it.
    std::int64_t next = first;
    for (int page = 1; page <= range.maxPage; ++page) {
        std::int64_t at = 0;
        ASSERT_TRUE(corvanta::PrintPageStart(print, page, s.PageSpan, &at));
        EXPECT_EQ(at, next) << "page " << page;
        EXPECT_LE(at, end) << "page " << page;
        next = at + shown;
    }
    EXPECT_GE(next, end);

    // The printed file has those pages.
    const QString pdf = dir.filePath(QStringLiteral("resized.pdf"));
    ASSERT_EQ(frame->PrintPageCount(), range.maxPage);
    ASSERT_EQ(frame->PrintToPdf(pdf), PrintOutcome::Done);
    EXPECT_EQ(pdfPageCount(pdf), range.maxPage);
    app.ExitInstance();
}

TEST_F(ProgramPrinting, PreviewShowsThePagesAndPrintingWaitsWhileInstrumentsRun) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startAndCapture(app));
    PrintSettings& print = frame->viewSettings().print;
    print.header = 1;
    print.headerText = "Print preview";

    frame->UpdateToolBarCommands();
    ASSERT_TRUE(frame->CanHandleCommand(cmd::FilePrintPreview));
    int pages = -1;
    const std::size_t shownBoxes = boxes.boxes.size();
    frame->printPreviewAnswer = [&](QDialog& dialog) {
        dialog.resize(1000, 760);
        auto* preview = qobject_cast<PrintPreviewDlg*>(&dialog);
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !preview->pagePicture().isNull(); }));
        settle(10);
        pages = preview->pageCount();
        EXPECT_EQ(preview->currentPage(), 1);
        saveScreenshot(dialog, QStringLiteral("print-preview.png"));
        dialog.reject();
    };
    ASSERT_TRUE(frame->OnCommand(cmd::FilePrintPreview));
    EXPECT_EQ(pages, frame->PrintPageCount());
    EXPECT_EQ(boxes.boxes.size(), shownBoxes) << "the whole recording fits one printout: nothing to report";

    app.AllDevicesRunStatus = 1;
    EXPECT_FALSE(frame->CanHandleCommand(cmd::FilePrint));
    EXPECT_FALSE(frame->CanHandleCommand(cmd::FilePrintPreview));
    app.AllDevicesRunStatus = 0;
    app.ExitInstance();
}

// The resident size of this process, in MB.
double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// After the README's first steps the All tab spans the generator's seconds of readings at a
// capture's time per division: far more pages than one printout holds. The preview says so, shows
// its first page at once and draws each page only when it is shown.
TEST_F(ProgramPrinting, ThePreviewOfTheWholeRecordingOnTheAllTabDrawsOnlyTheShownPage) {
    CY_WriterApp app;
    ASSERT_TRUE(start(app, ""));
    frame = app.GetMainFrame();
    frame->resize(1280, 860);
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 4; }, 15000));
    // Run All for three seconds, Stop All; MSO0's tab zoomed to fit, then the All tab.
    const int before = listedNewData(frame);
    QElapsedTimer running;
    running.start();
    ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
    // Three seconds, and the generator's first three readings in its store (each lies at the time
    // it was read, a gate of a second apart): its recording then spans well over the two and a half
    // seconds that the largest printout holds at this time per division, however slowly the
    // instruments started.
    const auto generatorReadings = [] {
        for (int d = 0; d < GetTotalDeviceSize(); ++d)
            if (GetDevicePtr(d)->DeviceTypeCode == DEVICE_TYPE_FG)
                return GetDevicePtr(d)->pSharedMem->TimeCount;
        return std::int64_t{0};
    };
    ASSERT_TRUE(waitUntil(
        [&] { return running.elapsed() >= 3000 && listedNewData(frame) >= before + 6 && generatorReadings() >= 3; },
        30000));
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    ASSERT_TRUE(
        waitUntil([this] { return Get_All_Device_Run_Status() == 0 && !frame->renderChain().storeHolder(); }, 15000));
    CDeviceTabCtrl* tabs = frame->GetTreeBar()->GetTabCtrl();
    ASSERT_EQ(tabs->tabText(1), QStringLiteral("MSO0"));
    tabs->setCurrentIndex(1);
    settle(10);
    frame->OnZoomAllToFit();
    tabs->setCurrentIndex(0);
    settle(20);
    PrintSettings& print = frame->viewSettings().print;
    ASSERT_EQ(print.rangeMode, PrintSettings::RangeAll);
    pane = frame->pane(0, 0);
    corvanta::PrintPageRange range;
    pane->PreparePrintRange(&range);
    ASSERT_TRUE(range.cut()) << range.neededPages << " pages";
    ASSERT_EQ(frame->PrintPageCount(), corvanta::MaxPrintPages);
    const std::int64_t standing = pane->viewScale().StartPosition;
    boxes.boxes.clear();

    double largest = residentMb();
    qint64 firstPageMs = -1;
    QElapsedTimer opening;
    bool answered = false;
    frame->printPreviewAnswer = [&](QDialog& dialog) {
        answered = true;
        auto* preview = qobject_cast<PrintPreviewDlg*>(&dialog);
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !preview->pagePicture().isNull(); }, 60000));
        firstPageMs = opening.elapsed();
        // At once: the first page is shown having drawn no other page first.
        for (int page : preview->pagesDrawn())
            EXPECT_EQ(page, 1);
        EXPECT_EQ(preview->pageCount(), corvanta::MaxPrintPages);
        settle(10);
        saveScreenshot(dialog, QStringLiteral("print-preview-all.png"));
        const QImage first = preview->pagePicture();
        largest = std::max(largest, residentMb());
        // To the last page and back, with the buttons, and a few pages on either side.
        for (const char* button : {"last", "previous", "previous", "first", "next", "next", "last", "first"}) {
            auto* b = dialog.findChild<QToolButton*>(QLatin1String(button));
            ASSERT_NE(b, nullptr) << button;
            QTest::mouseClick(b, Qt::LeftButton);
            settle();
            largest = std::max(largest, residentMb());
        }
        EXPECT_EQ(preview->currentPage(), 1);
        EXPECT_EQ(preview->pagePicture(), first) << "the first page again";
        // Only the pages shown were drawn: the first three and the last three.
        const int last = corvanta::MaxPrintPages;
        for (int page : preview->pagesDrawn())
            EXPECT_TRUE(page <= 3 || page >= last - 2) << "page " << page << " drawn, never shown";
        dialog.reject();
    };
    opening.start();
    ASSERT_TRUE(frame->OnCommand(cmd::FilePrintPreview));
    ASSERT_TRUE(answered);
    // How soon the first page showed is a figure of the benchmarks; here it is only recorded.
    RecordProperty("previewResidentMb", std::to_string(static_cast<int>(largest)));
    RecordProperty("previewFirstPageMs", std::to_string(firstPageMs));
    EXPECT_LT(largest, 1024.0);

    // The cut was reported before the preview opened, with what the range needs and what prints.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const QString report = boxes.boxes[0].text;
    EXPECT_TRUE(report.contains(QString::number(range.neededPages))) << report.toStdString();
    EXPECT_TRUE(report.contains(QString::number(corvanta::MaxPrintPages))) << report.toStdString();
    boxes.boxes.clear();
    EXPECT_EQ(pane->viewScale().StartPosition, standing) << "the pane stands where it stood";
    app.ExitInstance();
}

// File > Print on the All tab at 1 ns per division: the print dialog's range boxes read from 1 to
// the pages the whole recording takes (661 for a recording 660 and a half page spans long), and,
// beyond what one printout holds, from 1 to the last page printed, after the cut is reported.
TEST_F(ProgramPrinting, ThePrintDialogOffersEveryPageOfTheRange) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startWithoutInstruments(app));
    const std::int64_t span = pane->GetPageSpan();
    ASSERT_GT(span, 1);
    // A clock of the same rows at each length: the pane keeps its width, and so its page span.
    // The range boxes as each dialog showed them: the lowest page, from, to, the highest page.
    using Offered = std::array<int, 4>;
    std::vector<Offered> offered;
    frame->printDialogAnswer = [&](QDialog& dialog) {
        Offered o{-1, -1, -1, -1};
        if (auto* from = dialog.findChild<QSpinBox*>(QStringLiteral("from")))
            o = {from->minimum(), from->value(), o[2], o[3]};
        if (auto* to = dialog.findChild<QSpinBox*>(QStringLiteral("to")))
            o = {o[0], o[1], to->value(), to->maximum()};
        // The picture with the dialog's options open, where the range boxes are.
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text().contains(QLatin1String("Options")) && button->isVisible())
                button->click();
        settle();
        saveScreenshot(dialog, offered.empty() ? QStringLiteral("print-dialog-range.png")
                                               : QStringLiteral("print-dialog-range-cut.png"));
        offered.push_back(o);
        dialog.reject();
    };
    const auto print = [&] {
        pane->SetTimePerDiv(1);
        settle();
        ASSERT_EQ(pane->GetPageSpan(), span);
        frame->UpdateToolBarCommands();
        ASSERT_TRUE(frame->CanHandleCommand(cmd::FilePrint));
        ASSERT_TRUE(frame->OnCommand(cmd::FilePrint));
    };
    ASSERT_EQ(frame->viewSettings().print.rangeMode, PrintSettings::RangeAll);

    const QString opened = clockFile(QStringLiteral("long.vcd"), span, 660);
    app.chooseFileToOpen = [&](const QString&) { return opened; };
    ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
    settle();
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    ASSERT_NO_FATAL_FAILURE(print());
    EXPECT_EQ(frame->PrintPageCount(), 661);
    EXPECT_EQ(offered, (std::vector<Offered>{{1, 1, 661, 661}}));
    expectNoBoxes();

    // A second file 100,000 page spans long on the All tab: more than one printout holds.
    const QString imported = clockFile(QStringLiteral("longer.vcd"), span, 100000);
    app.chooseFileToImport = [&](const QString&) { return imported; };
    ASSERT_TRUE(app.OnCommand(cmd::ImportVcd));
    settle();
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    ASSERT_NO_FATAL_FAILURE(print());
    EXPECT_EQ(frame->PrintPageCount(), corvanta::MaxPrintPages);
    EXPECT_EQ(offered, (std::vector<Offered>{{1, 1, 661, 661}, {1, 1, 65535, 65535}}));
    ASSERT_EQ(boxes.boxes.size(), 1u) << "the cut, reported before the dialog";
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("100001"))) << boxes.boxes[0].text.toStdString();
    boxes.boxes.clear();
    app.ExitInstance();
}

TEST_F(ProgramPrinting, TheSpectrumPrintsThroughTheAnalysisBar) {
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "mso"));
    frame = app.GetMainFrame();
    frame->resize(1280, 860);
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }, 15000));
    // The spectrum page with the instrument's analog channel chosen, then a few captures.
    ASSERT_NO_FATAL_FAILURE(showSpectrumOfFirstChannel(frame, QSize(1200, 320)));
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));
    settle(10);

    PrintSettings& print = frame->viewSettings().print;
    print.subject = PrintSettings::SubjectSpectrum;
    print.pageNumbers = 0;
    EXPECT_EQ(frame->PrintPageCount(), 1);
    const QString pdf = dir.filePath(QStringLiteral("spectrum.pdf"));
    ASSERT_EQ(frame->PrintToPdf(pdf), PrintOutcome::Done);
    const QImage page = pageImage(pdf, 1, dir.filePath(QStringLiteral("spectrum")));
    ASSERT_FALSE(page.isNull());
    saveScreenImage(page, QStringLiteral("print-spectrum.png"));
    QPrinter sheet(QPrinter::HighResolution);
    sheet.setPageLayout(app.GetPrinterDefaults()->pageLayout());
    const double mm = page.width() / sheet.pageLayout().fullRect(QPageLayout::Millimeter).width();
    const QRect printable(QPoint(static_cast<int>(print.leftMargin * mm), static_cast<int>(print.topMargin * mm)),
                          QPoint(page.width() - static_cast<int>(print.rightMargin * mm),
                                 page.height() - static_cast<int>(print.bottomMargin * mm)));
    const Ink ink = inkIn(page, page.rect());
    ASSERT_GT(ink.count, 100); // the plot's frame, grid and texts
    EXPECT_TRUE(printable.adjusted(-2, -2, 2, 2).contains(ink.box));
    app.ExitInstance();
}

// A printout into a PDF file stopped part way, as the user stops a long one: by the progress window's
// Cancel, or by the installer's close request, which ends the window as Escape would. The call
// reports it stopped and no file is left that would pass for the whole printout; a printout that
// runs to its last page is a PDF of the pages asked for.
class StoppedPrintout : public ProgramPrinting {
protected:
    // The program on a clock recording 100 page spans long, at 1 ns per division on the All tab.
    void openLongRecording(CY_WriterApp& app) {
        ASSERT_NO_FATAL_FAILURE(startWithoutInstruments(app));
        const QString opened = clockFile(QStringLiteral("long.vcd"), pane->GetPageSpan(), 100);
        app.chooseFileToOpen = [opened](const QString&) { return opened; };
        ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
        settle();
        pane->SetTimePerDiv(1);
        settle();
        ASSERT_GE(frame->PrintPageCount(), 40);
    }
    // A printer into a PDF file with the program's page setup, as Print to File makes it.
    static std::unique_ptr<QPrinter> pdfPrinter(CY_WriterApp& app, const QString& path) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPageLayout(app.GetPrinterDefaults()->pageLayout());
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    }
    // The progress window as the user sees it, with the page it has reached.
    static QProgressDialog* shownProgress() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(window); progress && progress->isVisible())
                return progress;
        return nullptr;
    }
};

TEST_F(StoppedPrintout, CancelRemovesThePartOfTheFileAndAPrintoutToItsEndIsKept) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(openLongRecording(app));
    struct Case {
        const char* name;
        int from, to;
        int cancelAt; // the page at which the user presses Cancel; 0: none
        PrintOutcome outcome;
        int pages; // of the file left (0: no file)
    };
    const Case cases[] = {
        {"cancelled", 1, 40, 3, PrintOutcome::Stopped, 0},
        {"to its end", 1, 3, 0, PrintOutcome::Done, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
        QFile::remove(pdf);
        int cancelledAt = 0;
        QTimer watcher; // each turn of the progress window's event loop
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QProgressDialog* progress = shownProgress();
            if (!progress || !c.cancelAt || cancelledAt || progress->value() < c.cancelAt)
                return;
            cancelledAt = progress->value();
            auto* cancel = progress->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        });
        watcher.start(0);
        const std::unique_ptr<QPrinter> printer = pdfPrinter(app, pdf);
        EXPECT_EQ(frame->PrintPages(*printer, c.from, c.to), c.outcome);
        watcher.stop();
        if (c.cancelAt) {
            EXPECT_GE(cancelledAt, c.cancelAt);
            EXPECT_LT(cancelledAt, c.to) << "cancelled before the last page";
        }
        EXPECT_EQ(QFileInfo::exists(pdf), c.pages > 0);
        if (c.pages > 0)
            EXPECT_EQ(pdfPageCount(pdf), c.pages);
    }
    expectNoBoxes();
    frame->close();
    app.ExitInstance();
}

TEST_F(StoppedPrintout, ACloseRequestStopsThePrintoutAndNoEndsTheProgram) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(openLongRecording(app));
    // File > Import VCD File: the document is modified, and the question will come.
    const QString more = clockFile(QStringLiteral("more.vcd"), pane->GetPageSpan(), 2);
    app.chooseFileToImport = [more](const QString&) { return more; };
    ASSERT_TRUE(app.OnCommand(cmd::ImportVcd));
    settle();
    ASSERT_TRUE(app.GetDocument()->IsModified());
    pane->SetTimePerDiv(1);
    settle();
    ASSERT_GE(frame->PrintPageCount(), 40);
    boxes.boxes.clear();

    // A user in front of the program: its own boxes.
    answeredByUser(app);

    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    const std::unique_ptr<QPrinter> printer = pdfPrinter(app, pdf);
    QPointer<CMainFrame> printing = frame;
    bool returned = false;
    PrintOutcome printed = PrintOutcome::Done;
    QTimer::singleShot(0, frame, [&] {
        printed = printing->PrintPages(*printer, 1, 40);
        returned = true;
    });
    int sentAt = 0, asked = 0;
    QPointer<QMessageBox> answered;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (returned && !sentAt)
            QCoreApplication::exit(98); // the printout ended before a request could stop it
        if (QProgressDialog* progress = shownProgress(); progress && !sentAt && progress->value() >= 3) {
            sentAt = progress->value();
            watcher.setInterval(10);
            EXPECT_TRUE(requestClose());
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == answered ||
            box->standardButtons() != (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel))
            return;
        if (!requestSendersClosed(app))
            return;
        ++asked;
        answered = box;
        QMetaObject::invokeMethod(box->button(QMessageBox::No), &QAbstractButton::click, Qt::QueuedConnection);
    });
    watcher.start(0);
    const Ended end = runToEnd(app, watcher);

    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.exitResult, 0);
    EXPECT_GE(sentAt, 3);
    EXPECT_TRUE(returned);
    EXPECT_EQ(printed, PrintOutcome::Stopped);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

// File > Print, "Print to File (PDF)" in the print dialog: the PDF is written beside the file chosen
// and takes its place only once it is complete, as a document is saved. A disk that fills part way
// (a file-size limit: writes past it fail as a full disk's do) fails the printout and the user is
// told which file and why; nothing is left beside the chosen file, and the file that was there stays
// byte for byte. A printout the user stops says nothing and keeps the file that was there too.
class PrintToFile : public StoppedPrintout {
protected:
    // Each print dialog is answered as the user answers it: "Print to File (PDF)" into `path`, pages
    // from..to, Print.
    void answerPrintDialog(const QString& path, int from, int to) {
        frame->printDialogAnswer = [path, from, to](QDialog& dialog) {
            auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
            ASSERT_NE(printers, nullptr);
            const int pdf = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
            ASSERT_GE(pdf, 0);
            printers->setCurrentIndex(pdf);
            auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(file->isEnabled());
            file->setText(path);
            auto* range = dialog.findChild<QRadioButton*>(QStringLiteral("printRange"));
            auto* first = dialog.findChild<QSpinBox*>(QStringLiteral("from"));
            auto* last = dialog.findChild<QSpinBox*>(QStringLiteral("to"));
            ASSERT_TRUE(range && first && last);
            range->setChecked(true);
            first->setValue(from);
            last->setValue(to);
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            buttons->button(QDialogButtonBox::Ok)->click();
        };
    }
    // File > Print as the dialog is answered; the dialog's question whether to replace a file that
    // is there is answered Yes, and the progress window's Cancel is pressed once it reaches page
    // `cancelAt` (0: never).
    PrintOutcome print(CY_WriterApp& app, int cancelAt = 0) {
        overwriteAsked = 0;
        cancelledAt = 0;
        QPointer<QMessageBox> answered;
        QTimer watcher; // each turn of the dialogs' event loops
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box != answered && box->text().contains(QLatin1String("already exists"))) {
                answered = box;
                ++overwriteAsked;
                QMetaObject::invokeMethod(box->button(QMessageBox::Yes), &QAbstractButton::click, Qt::QueuedConnection);
                return;
            }
            QProgressDialog* progress = shownProgress();
            if (!progress || !cancelAt || cancelledAt || progress->value() < cancelAt)
                return;
            cancelledAt = progress->value();
            progress->findChild<QPushButton*>()->click();
        });
        watcher.start(0);
        const PrintOutcome outcome = frame->printThroughDialog(*app.GetPrinterDefaults());
        watcher.stop();
        return outcome;
    }
    // A complete PDF of pages 1 to 3 at `path`: its bytes.
    std::string completePdf(CY_WriterApp& app, const QString& path) {
        answerPrintDialog(path, 1, 3);
        EXPECT_EQ(print(app), PrintOutcome::Done);
        EXPECT_EQ(pdfPageCount(path), 3);
        return bytesOf(path);
    }
    static std::string bytesOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    // The printed files in the test's folder (and any file beside one), by name.
    std::string printedFiles() const {
        return QDir(dir.path())
            .entryList({QStringLiteral("*.pdf*")}, QDir::Files | QDir::Hidden | QDir::System)
            .join(QLatin1Char(' '))
            .toStdString();
    }

    int overwriteAsked = 0;
    int cancelledAt = 0;
};

TEST_F(PrintToFile, PagesOneToThreeWhereThereIsRoomAreAPdfOfThreePages) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(openLongRecording(app));
    const QString pdf = dir.filePath(QStringLiteral("three.pdf"));
    answerPrintDialog(pdf, 1, 3);
    EXPECT_EQ(print(app), PrintOutcome::Done);
    EXPECT_EQ(overwriteAsked, 0);
    EXPECT_EQ(pdfPageCount(pdf), 3);
    EXPECT_EQ(printedFiles(), "three.pdf");
    expectNoBoxes();
    // The printer keeps the file the user chose, for the next dialog.
    EXPECT_EQ(app.GetPrinterDefaults()->outputFileName(), pdf);
    const QImage page = pageImage(pdf, 2, dir.filePath(QStringLiteral("page2")));
    ASSERT_FALSE(page.isNull());
    saveScreenImage(page, QStringLiteral("print-to-file-page-2.png"));
    EXPECT_GT(inkIn(page, page.rect()).count, 100);
    frame->close();
    app.ExitInstance();
}

// Pages 1 to 5 onto a disk that fills within them: where no file was, and over a complete PDF.
TEST_F(PrintToFile, APrintoutThatCannotBeWrittenWholeFailsSaysWhyAndLeavesTheFileThatWasThere) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(openLongRecording(app));
    const QString old = dir.filePath(QStringLiteral("old.pdf"));
    const std::string complete = completePdf(app, old);
    ASSERT_GT(complete.size(), 3000u);
    // Room for about one page of the five.
    const rlim_t room = complete.size() / 3;
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "over a complete PDF" : "no file there");
        const QString pdf = replacing ? old : dir.filePath(QStringLiteral("new.pdf"));
        boxes.boxes.clear();
        answerPrintDialog(pdf, 1, 5);
        PrintOutcome outcome = PrintOutcome::Done;
        {
            corvanta::io::testing::FileSizeLimit limit(room);
            ASSERT_TRUE(limit.active());
            outcome = print(app);
        }
        EXPECT_EQ(outcome, PrintOutcome::Failed);
        EXPECT_EQ(overwriteAsked, replacing ? 1 : 0);
        if (replacing) {
            EXPECT_TRUE(bytesOf(pdf) == complete) << "the old file, byte for byte";
        } else {
            EXPECT_FALSE(QFileInfo::exists(pdf));
        }
        EXPECT_EQ(printedFiles(), "old.pdf") << "nothing beside it";
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const QString text = boxes.boxes[0].text;
        EXPECT_TRUE(text.contains(pdf)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(".printing"))) << text.toStdString();
        EXPECT_TRUE(text.contains(
            corvanta::shell::loadText(replacing ? corvanta::docids::FileKept : corvanta::docids::NoFileWritten)))
            << text.toStdString();
        EXPECT_EQ(app.GetPrinterDefaults()->outputFileName(), pdf);
    }
    boxes.boxes.clear();
    frame->close();
    app.ExitInstance();
}

TEST_F(PrintToFile, AStoppedPrintoutKeepsTheFileThatWasThereAndSaysNothing) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(openLongRecording(app));
    const QString pdf = dir.filePath(QStringLiteral("kept.pdf"));
    const std::string complete = completePdf(app, pdf);
    boxes.boxes.clear();
    answerPrintDialog(pdf, 1, 40);
    EXPECT_EQ(print(app, 3), PrintOutcome::Stopped);
    EXPECT_EQ(overwriteAsked, 1);
    EXPECT_GE(cancelledAt, 3);
    EXPECT_LT(cancelledAt, 40);
    EXPECT_TRUE(bytesOf(pdf) == complete) << "the old file, byte for byte";
    EXPECT_EQ(printedFiles(), "kept.pdf");
    expectNoBoxes();
    frame->close();
    app.ExitInstance();
}

// As a document is saved: through a symbolic link the file it names is replaced (the link stays),
// with the permissions that file had. The user's file named as it plus ".printing" keeps its bytes,
// and so does a hidden file named as a printout that crashed would have left one.
TEST_F(PrintToFile, APrintoutReplacesTheFileALinkNamesKeepsItsPermissionsAndKeepsTheFilesBesideIt) {
    namespace fs = std::filesystem;
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(openLongRecording(app));
    const fs::path folder = dir.path().toStdString();
    const fs::path real = folder / "real.pdf";
    const fs::path link = folder / "link.pdf";
    std::ofstream(real) << "an older printout";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.pdf", link);
    const std::string notes = "the user's notes";
    const std::string left = "left by a printout that was killed";
    std::ofstream(real.string() + ".printing") << notes;
    std::ofstream(folder / ".real.pdf.printing-Ab12Cd34") << left;

    answerPrintDialog(QString::fromStdString(link.string()), 1, 2);
    EXPECT_EQ(print(app), PrintOutcome::Done);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real.pdf");
    EXPECT_EQ(pdfPageCount(QString::fromStdString(real.string())), 2);
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(bytesOf(QString::fromStdString(real.string() + ".printing")), notes);
    EXPECT_EQ(bytesOf(QString::fromStdString((folder / ".real.pdf.printing-Ab12Cd34").string())), left);
    EXPECT_EQ(printedFiles(), ".real.pdf.printing-Ab12Cd34 link.pdf real.pdf real.pdf.printing");
    expectNoBoxes();
    frame->close();
    app.ExitInstance();
}

} // namespace

// The demo's All tab in Print Preview at the preview's own size, from a window of 1600 x 1000: the
// sheet shows the pane several times smaller than the screen does, and the mixed-signal
// instrument's analog row keeps its trace (the demo's flat line, solid across the capture) and its
// grid (a dotted line at each eighth of the row's height, and one at each division of the ruler),
// as the oscilloscope's channel rows keep theirs.
TEST_F(ProgramPrinting, ThePreviewAtItsOwnSizeKeepsEveryAnalogRowsTraceAndGrid) {
    options.workSelectChoice = 2; // the demo
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    frame = app.GetMainFrame();
    frame->resize(1600, 1000);
    settle(20);
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    pane = frame->pane(0, 0);
    ASSERT_NE(pane, nullptr);

    QImage page;
    corvanta::PageLayout layout;
    QSize paneSize;
    frame->printPreviewAnswer = [&](QDialog& dialog) {
        auto* preview = qobject_cast<PrintPreviewDlg*>(&dialog);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(dialog.size(), QSize(900, 700));
        ASSERT_TRUE(waitUntil([&] { return !preview->pagePicture().isNull(); }, 5000));
        settle(10);
        page = preview->pagePicture();
        layout = expectedLayout(app, page, 1);
        paneSize = QSize(pane->viewScale().ClientWidth, pane->viewScale().ClientHeight);
        saveScreenshot(dialog, QStringLiteral("print-preview-demo.png"));
        dialog.reject();
    };
    ASSERT_TRUE(frame->OnCommand(cmd::FilePrintPreview));
    ASSERT_FALSE(page.isNull());
    ASSERT_FALSE(layout.waveform.isEmpty());
    ASSERT_LT(layout.waveform.width() * 3, paneSize.width() * 2) << "the sheet shows the pane smaller than the screen";

    // Pane pixels to the sheet's.
    const double sx = static_cast<double>(layout.waveform.width()) / paneSize.width();
    const double sy = static_cast<double>(layout.waveform.height()) / paneSize.height();
    const auto pageX = [&](int x) { return layout.waveform.left() + static_cast<int>(std::lround(x * sx)); };
    const auto pageY = [&](int y) { return layout.waveform.top() + static_cast<int>(std::lround(y * sy)); };
    const auto inked = [&](int x, int y) { return qGray(page.pixel(x, y)) < 245; };

    int analogRows = 0;
    for (int d = 0; d < GetTotalDeviceSize(); ++d) {
        const SharedMemControlHandle* device = GetDevicePtr(d);
        for (const SignalLabel* label : device->SignalLabelArray) {
            if (!label->OnScreen[0] || label->Class != 1 || !label->IsBus)
                continue;
            SCOPED_TRACE(device->strSketchName + " " + label->Name);
            ++analogRows;
            // The row inside its edges, and the capture's columns.
            const int top = pageY(paneread::py(label->RowHigh[0])) + 2;
            const int bottom = pageY(paneread::py(label->RowLow2[0])) - 2;
            const int x0 = pageX(paneread::px(pane->viewScale().positionToX(device->pSharedMem->ChangeTime[0]))) + 8;
            const int x1 = std::min(pageX(paneread::px(pane->viewScale().positionToX(device->pSharedMem->EndTime))),
                                    layout.waveform.right()) -
                           4;
            ASSERT_LT(top + 20, bottom);
            ASSERT_LT(x0 + 100, x1);
            // Lines across the row (a line may cover two pixel rows of the sheet): a dotted grey
            // one inks most of its columns, the trace darkens every one. Seven of the grid's lines
            // lie inside the row's edges: its middle and three eighths on either side.
            int across = 0, solid = 0;
            bool inLine = false;
            for (int y = top; y <= bottom; ++y) {
                int n = 0, dark = 0;
                for (int x = x0; x <= x1; ++x) {
                    n += inked(x, y) ? 1 : 0;
                    dark += qGray(page.pixel(x, y)) < 200 ? 1 : 0;
                }
                const bool line = n * 10 >= (x1 - x0 + 1) * 6;
                across += line && !inLine ? 1 : 0;
                inLine = line;
                solid += dark == x1 - x0 + 1 ? 1 : 0;
            }
            EXPECT_GE(across, 7) << "the grid's lines across the row";
            EXPECT_GE(solid, 1) << "the trace";
            // A grid line down the row at each division of the ruler.
            int divisions = 0, drawn = 0;
            for (int gx : pane->gridPositions()) {
                const int x = pageX(paneread::px(gx));
                if (x <= layout.waveform.left() + 2 || x >= layout.waveform.right() - 2)
                    continue;
                ++divisions;
                int n = 0;
                for (int y = top; y <= bottom; ++y)
                    n += inked(x - 1, y) || inked(x, y) || inked(x + 1, y) ? 1 : 0;
                drawn += n * 10 >= (bottom - top + 1) * 6 ? 1 : 0;
            }
            EXPECT_GE(divisions, 5);
            EXPECT_EQ(drawn, divisions) << "the division lines down the row";
        }
    }
    EXPECT_EQ(analogRows, 3) << "the mixed-signal instrument's analog row and the oscilloscope's two channels";
    frame->close();
    app.ExitInstance();
}
