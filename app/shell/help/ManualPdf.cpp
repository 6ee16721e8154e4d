// Build tool: turns the user manual's HTML into the PDF the program opens (Help > User Manual).
// Usage: corvanta-manual-pdf <manual.html> <output.pdf>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv) {
    // Set before QGuiApplication exists so that the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exit code 2 marks wrong usage, and 1 marks an unreadable input or a missing output.
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvanta-manual-pdf <manual.html> <output.pdf>\n");
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "corvanta-manual-pdf: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument manual;
    manual.setHtml(QString::fromUtf8(input.readAll()));
    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setTitle(manual.metaInformation(QTextDocument::DocumentTitle));
    pdf.setCreator(QStringLiteral("Corvanta"));
    // A4 portrait with 18-point margins on each side, since points are QPageLayout's default unit.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18)));
    pdf.setResolution(150);
    manual.print(&pdf);
    // Success is judged by whether the output file exists once printing returns.
    return QFile::exists(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
