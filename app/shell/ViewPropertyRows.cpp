/*
 * Maps the global view settings to grid rows and back. colourMembers and optionMembers list
 * pointers to the settings' members in row order, so Fill and Store agree on which row belongs to
 * which setting. AddColorRow and AddOptionRow each build one row and its cell kinds, and Store
 * writes only the cells marked as changed.
 */
#include "shell/ViewPropertyRows.h"

#include "settings/ViewSettings.h"

namespace corvanta::shell {

namespace {

// The settings behind the rows, in row order (const or not, as the settings are).
template <class Settings> auto colourMembers(Settings& s) {
    // For a const settings object the array holds pointers to const, which Fill only reads; Store
    // gets writable pointers from the same template.
    return std::array{&s.viewBkColor, &s.timeBarBkColor, &s.timeBarScaleColor, &s.timeBarTextColor};
}
template <class Settings> auto optionMembers(Settings& s) {
    return std::array{&s.showGrid, &s.autoArrangedToolBar, &s.autoDockDeviceBar};
}

} // namespace

int ViewPropertyRows::AddColorRow(PropertyCells& cells, const std::string& name, COLORREF colour, COLORREF nameText,
                                  COLORREF nameBack) {
    // The value text is three spaces, so the colour cell shows only its colour.
    const int row = cells.appendRow({name, "   "});
    cells.setCellInfo(row, 0, nameText, nameBack, kinds::Text, false, false, true, false);
    // The colour itself is the value cell's background, with ValueTextColor as its text colour.
    cells.setCellInfo(row, 1, ValueTextColor, colour, kinds::Color, false, false, true, false);
    return row;
}

int ViewPropertyRows::AddOptionRow(PropertyCells& cells, const std::string& name, bool flag, const Texts& texts,
                                   COLORREF nameText, COLORREF nameBack) {
    const int row = cells.appendRow({name, flag ? texts.on : texts.off, "    "});
    cells.setCellInfo(row, 0, nameText, nameBack, kinds::Text, false, false, true, false);
    cells.setCellInfo(row, 1, ValueTextColor, nameBack, kinds::TextList, false, false, true, false);
    // The choices are the on and off texts joined by ','.
    cells.setValueList(row, texts.on + "," + texts.off);
    return row;
}

void ViewPropertyRows::Fill(PropertyCells& cells, const CViewSettings& settings, const Texts& texts, COLORREF nameText,
                            COLORREF nameBack) {
    const auto colours = colourMembers(settings);
    for (int i = 0; i < ColorRows; ++i)
        AddColorRow(cells, texts.names[i], *colours[i], nameText, nameBack);
    const auto options = optionMembers(settings);
    for (int i = 0; i < RowCount - ColorRows; ++i)
        AddOptionRow(cells, texts.names[ColorRows + i], *options[i] != 0, texts, nameText, nameBack);
}

void ViewPropertyRows::Store(const PropertyCells& cells, CViewSettings& settings, const Texts& texts) {
    const auto colours = colourMembers(settings);
    for (int row = 0; row < ColorRows; ++row)
        if (cells.changed(row, 1))
            *colours[row] = cells.cellColor(row, 1, true);
    const auto options = optionMembers(settings);
    for (int row = ColorRows; row < RowCount; ++row) {
        if (!cells.changed(row, 1))
            continue;
        const std::string value = cells.cellText(row, 1);
        // A changed text that is neither the on nor the off text leaves the option as it was.
        if (value == texts.on)
            *options[row - ColorRows] = 1;
        else if (value == texts.off)
            *options[row - ColorRows] = 0;
    }
}

} // namespace corvanta::shell
