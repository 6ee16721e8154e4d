#pragma once
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

struct PrintSettings;

// Which part of a recording a printout covers and where each piece of a printed page goes. Engine
// code: the view prints with it, the tests check the printed pages against it.
namespace corvanta {

// The most pages one printout may have (page numbers are kept as 16-bit values).
inline constexpr int MaxPrintPages = 65535;

// The pages of a waveform printout: the first page starts at `printStart`, each page covers one
// page span of the pane. `set` is false when the range mode leaves the page range as it was.
// `neededPages` is what the whole range takes; beyond MaxPrintPages only the first MaxPrintPages
// are printed, and the range is cut.
struct PrintPageRange {
    bool set = false;
    std::int64_t printStart = 0;
    int minPage = 1;
    int maxPage = 1;
    std::int64_t neededPages = 1;
    bool cut() const { return neededPages > maxPage; }
};

// Mode 0: the whole recording from its start; mode 2: from the earlier to the later of the two time
// bars (the whole recording when a bar does not exist); mode 3: the listed pages that lie inside
// the recording's whole page spans (at least one). `barTimes` are the time bars' positions.
PrintPageRange PreparePrintPages(const PrintSettings& print, std::int64_t recordStart, std::int64_t recordEnd,
                                 std::int64_t pageSpan, const std::vector<std::int64_t>& barTimes);

// The start position of page n (1-based) of a printout, or false when the range mode leaves the
// view's start alone. Mode 3 prints the n-th listed page.
bool PrintPageStart(const PrintSettings& print, int page, std::int64_t pageSpan, std::int64_t* start);

// What a waveform page is made of, in the page's device units (y growing downwards).
struct PageLayoutInput {
    QSize paper;            // the whole sheet
    double unitsPerMmX = 1; // device units per millimetre
    double unitsPerMmY = 1;
    int headerHeight = 0; // 0 when there is no header (footer, page number likewise)
    int footerHeight = 0;
    int pageNumberHeight = 0;
    QSize pane; // the pane's picture (pixels)
    int paneRulerPixels = 0;
    QSize treeClient; // the signal tree's client area (pixels); empty: no names printed
};

struct PageLayout {
    QRect printable; // the sheet less the margins
    QRect header;    // at the top of the printable area
    QRect image;     // the pane's picture with the names beside it
    QRect tree;      // the signal names (empty when not printed)
    QRect waveform;  // the pane's picture
    QRect footer;    // below the image
    QRect pageNumber;
};

// Lays out a page: the header at the top of the printable area, the image below it (keeping the
// pane's proportions within what the header, footer and page number leave, or filling that space),
// the names at the image's left below its ruler share as wide as the tree's aspect gives, then the
// footer and the page number below the image.
PageLayout LayoutWaveformPage(const PrintSettings& print, const PageLayoutInput& in);

} // namespace corvanta
