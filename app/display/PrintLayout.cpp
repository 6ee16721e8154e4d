/*
 * Works out which pages a printout covers and where each page starts, and splits a sheet into
 * rectangles for the header, the picture, the names, the footer and the page number.
 * PreparePrintPages derives the range from the range mode, the recording and the time bars. Page
 * counts are clamped to MaxPrintPages while neededPages keeps the uncut count. PrintPageStart
 * places page n at n - 1 page spans after the settings' printStart, and LayoutWaveformPage stacks
 * the page's pieces downwards from the top margin.
 */
#include "PrintLayout.h"

#include "settings/PrintSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvanta {

namespace {

// A count of 0 or less becomes 1, and 70000 becomes 65535.
int clampPages(std::int64_t pages) {
    return static_cast<int>(std::clamp<std::int64_t>(pages, 1, MaxPrintPages));
}

// (later - earlier) / span + 1 without overflow for any pair of positions.
std::int64_t pagesBetween(std::int64_t earlier, std::int64_t later, std::int64_t span) {
    // The difference is taken in 128 bits because positions near opposite ends of int64 would
    // overflow in 64 bits. Example: 0 to 2500 with a span of 1000 gives 2500 / 1000 + 1 = 3 pages.
    const __int128 d = static_cast<__int128>(later) - earlier;
    return static_cast<std::int64_t>(std::min<__int128>(d / span + 1, std::numeric_limits<std::int64_t>::max()));
}

void setPages(PrintPageRange& range, std::int64_t needed) {
    // neededPages keeps the unclamped count (at least 1), so cut() can tell when more than
    // MaxPrintPages were needed.
    range.neededPages = std::max<std::int64_t>(needed, 1);
    range.maxPage = clampPages(needed);
}

} // namespace

PrintPageRange PreparePrintPages(const PrintSettings& print, std::int64_t recordStart, std::int64_t recordEnd,
                                 std::int64_t pageSpan, const std::vector<std::int64_t>& barTimes) {
    PrintPageRange range;
    // A span of 0 or less becomes 1, so no division here has a zero divisor. An end before the
    // start is taken as the start, which gives one page.
    const std::int64_t span = std::max<std::int64_t>(pageSpan, 1);
    const std::int64_t s = recordStart;
    const std::int64_t e = std::max(recordEnd, recordStart);
    const auto barCount = static_cast<int>(barTimes.size());
    const bool barsExist =
        print.firstBar >= 0 && print.firstBar < barCount && print.secondBar >= 0 && print.secondBar < barCount;
    switch (print.rangeMode) {
    case PrintSettings::RangeBetweenBars:
        if (barsExist) {
            const std::int64_t a = barTimes[static_cast<std::size_t>(print.firstBar)];
            const std::int64_t b = barTimes[static_cast<std::size_t>(print.secondBar)];
            range.printStart = std::min(a, b);
            setPages(range, pagesBetween(std::min(a, b), std::max(a, b), span));
            range.set = true;
            break;
        }
        // This is reached only when a bar index lies outside barTimes: the whole recording is
        // printed instead.
        [[fallthrough]];
    case PrintSettings::RangeAll:
        range.printStart = s;
        setPages(range, pagesBetween(s, e, span));
        range.set = true;
        break;
    case PrintSettings::RangePages: {
        // This is the number of whole page spans, e.g. 0 to 2500 with a span of 1000 gives 2.
        // Listed numbers outside 1 .. that count are ignored, and a list with none inside still
        // yields one page.
        const std::int64_t whole = pagesBetween(s, e, span) - 1;
        int listed = 0;
        for (std::uint16_t p : print.pageList)
            if (p >= 1 && p <= whole)
                ++listed;
        range.printStart = s;
        setPages(range, listed);
        range.set = true;
        break;
    }
    // Other modes leave set false, so the caller keeps its page range.
    default:
        break;
    }
    return range;
}

bool PrintPageStart(const PrintSettings& print, int page, std::int64_t pageSpan, std::int64_t* start) {
    int n = page;
    switch (print.rangeMode) {
    case PrintSettings::RangeAll:
    case PrintSettings::RangeBetweenBars:
        break;
    case PrintSettings::RangePages:
        n = ListedPage(print.pageList, page);
        break;
    default:
        return false;
    }
    // Computed in long double so that (n - 1) x span + printStart cannot overflow before it is
    // clamped to the int64 range. Page 1 starts at printStart.
    const long double at =
        static_cast<long double>(n - 1) * static_cast<long double>(std::max<std::int64_t>(pageSpan, 1)) +
        static_cast<long double>(print.printStart);
    const long double lo = static_cast<long double>(INT64_MIN), hi = static_cast<long double>(INT64_MAX);
    *start = at <= lo ? INT64_MIN : (at >= hi ? INT64_MAX : static_cast<std::int64_t>(at));
    return true;
}

PageLayout LayoutWaveformPage(const PrintSettings& print, const PageLayoutInput& in) {
    PageLayout out;
    // Margins in millimetres are rounded to device units. A sheet smaller than its margins gives
    // an empty printable rectangle, not a negative one.
    const int left = static_cast<int>(std::lround(print.leftMargin * in.unitsPerMmX));
    const int right = static_cast<int>(std::lround(print.rightMargin * in.unitsPerMmX));
    const int top = static_cast<int>(std::lround(print.topMargin * in.unitsPerMmY));
    const int bottom = static_cast<int>(std::lround(print.bottomMargin * in.unitsPerMmY));
    out.printable =
        QRect(left, top, std::max(in.paper.width() - left - right, 0), std::max(in.paper.height() - top - bottom, 0));
    const int w = out.printable.width();
    const int room = std::max(out.printable.height() - in.headerHeight - in.footerHeight - in.pageNumberHeight, 0);

    QSize image(w, room);
    if (print.keepProportions && !in.pane.isEmpty())
        image = in.pane.scaled(w, room, Qt::KeepAspectRatio);
    out.header = QRect(left, top, w, in.headerHeight);
    out.image = QRect(QPoint(left, top + in.headerHeight), image);

    out.waveform = out.image;
    if (!in.treeClient.isEmpty() && !in.pane.isEmpty() && !image.isEmpty()) {
        // The ruler takes the same share of the printed picture as of the pane: 400 printed rows
        // for a 200-pixel pane with a 20-pixel ruler give 40.
        const int share =
            static_cast<int>(std::lround(static_cast<double>(image.height()) * in.paneRulerPixels / in.pane.height()));
        const int treeHeight = std::max(image.height() - share, 0);
        // The names are as wide as the tree's aspect gives at treeHeight, but no wider than the
        // image. The waveform takes the rest of the width at the full image height.
        const int treeWidth = std::min(static_cast<int>(std::lround(static_cast<double>(treeHeight) *
                                                                    in.treeClient.width() / in.treeClient.height())),
                                       image.width());
        out.tree = QRect(out.image.left(), out.image.top() + share, treeWidth, treeHeight);
        out.waveform = QRect(out.image.left() + treeWidth, out.image.top(), image.width() - treeWidth, image.height());
    }
    // The footer and page number follow the picture's actual height, so with kept proportions they
    // sit right below it rather than at the bottom of the sheet.
    out.footer = QRect(left, out.image.top() + image.height(), w, in.footerHeight);
    out.pageNumber = QRect(left, out.footer.top() + in.footerHeight, w, in.pageNumberHeight);
    return out;
}

} // namespace corvanta
