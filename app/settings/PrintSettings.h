#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What is printed and how the page is laid out. Not kept in the profile: every run starts with
// the defaults (CViewSettings::ResetPrintSettings). The print setup pages write it, the printing
// code of the view and of the analysis bar reads it.
struct PrintSettings {
    enum Subject : int { SubjectWaveforms = 0, SubjectSpectrum = 1 };
    enum RangeMode : int { RangeAll = 0, RangeSelection = 1, RangeBetweenBars = 2, RangePages = 3 };
    enum Align : int { AlignLeft = 0, AlignCentre = 1, AlignRight = 2 };

    static constexpr float MinMargin = 0.0f;
    static constexpr float MaxMargin = 250.0f;
    static constexpr std::size_t MaxHeaderFooterChars = 200;

    int subject = SubjectWaveforms;
    int rangeMode = RangeAll; // RangeSelection is never offered
    int firstBar = 0;         // time bars that bound RangeBetweenBars
    int secondBar = 1;
    std::string pageListText = "1";
    int pageNumbers = 1; // print "Page %d" under each page
    int pageNumberAlign = AlignCentre;
    int signalNames = 1;        // the signal tree beside the waveforms
    int namesFirstPageOnly = 0; // 0 on every page, 1 on the first only
    int keepProportions = 1;    // 0 stretches the pane image to the printable area
    int header = 0;
    std::string headerText;
    int footer = 0;
    std::string footerText;
    int whiteBackground = 1;
    int blackInk = 1;
    int landscape = 1;
    float topMargin = 25.0f; // millimetres
    float bottomMargin = 25.0f;
    float leftMargin = 25.0f;
    float rightMargin = 25.0f;
    std::int64_t printStart = 0;         // set by the printing code
    std::int64_t savedViewStart = 0;     // the view's start before printing, restored afterwards
    std::int64_t spectrumPrintStart = 0; // first position of a spectrum printout
    std::vector<std::uint16_t> pageList; // ascending, no duplicates
};

namespace corvanta {

// The page-list check made when the user leaves the page edit: trailing tabs, blanks and commas
// are dropped; blanks and tabs at the start and beside a comma or hyphen are allowed; the rest
// must be decimal numbers separated by single commas or hyphens, starting with a digit. An empty
// text, a blank between two digits ("1 2"), a leading or doubled separator ("1,,2") and any other
// character are refused. A range holds one hyphen: "1-2-3" is refused too.
bool ValidatePageListText(std::string_view text);

// Reads a valid page list into ascending pages without duplicates ("5-3,1,3" gives 1, 3, 4, 5).
// Pages are 1 to 65535 (they are kept as 16-bit values): a text that fails the check above, or
// names page 0 or a page beyond 65535, gives false and leaves `pages` unchanged.
bool ParsePageListText(std::string_view text, std::vector<std::uint16_t>& pages);

// Page n (1-based) of the list: entry n-1, the last entry for n at or beyond the list's length,
// 0 for an empty list or n below 1.
int ListedPage(const std::vector<std::uint16_t>& pages, int n);

// Limits a margin to 0..250 millimetres (not-a-number gives 0).
float ClampMargin(float millimetres);

} // namespace corvanta
