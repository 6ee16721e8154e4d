#pragma once
#include "shell/PropertyCells.h"

#include <array>
#include <string>

class CViewSettings;

namespace corvanta::shell {

// The rows of the view settings page, without a window: four colours and three on/off options of
// the global view settings, and what OK writes back into them. Only cells the user changed are
// written; the settings write themselves to the profile at exit.
class ViewPropertyRows {
public:
    static constexpr int ColorRows = 4; // rows 0-3: colours; rows 4-6: options
    static constexpr int RowCount = 7;
    // The rows' names: strings of the language bundle.
    static constexpr std::array<unsigned, RowCount> NameIds = {61466, 61467, 61468, 61469, 61470, 61538, 61539};
    // The value text of colour rows is blank: the cell shows the colour itself.
    static constexpr COLORREF ValueTextColor = 0x0000FF;

    struct Texts {
        std::array<std::string, RowCount> names;
        std::string on;
        std::string off;
    };

    // One row each: the name in the given colours; the value a colour cell (kind 4) showing the
    // colour, or a list cell (kind 3) of the on and off texts.
    static int AddColorRow(PropertyCells& cells, const std::string& name, COLORREF colour, COLORREF nameText,
                           COLORREF nameBack);
    static int AddOptionRow(PropertyCells& cells, const std::string& name, bool flag, const Texts& texts,
                            COLORREF nameText, COLORREF nameBack);

    // The seven rows from the settings, in their order.
    static void Fill(PropertyCells& cells, const CViewSettings& settings, const Texts& texts, COLORREF nameText,
                     COLORREF nameBack);
    // OK: every changed row into its setting (a colour cell's colour; an option 1 for the on text and
    // 0 for the off text).
    static void Store(const PropertyCells& cells, CViewSettings& settings, const Texts& texts);
};

} // namespace corvanta::shell
