#pragma once
#include "settings/ViewSettingsItems.h"
#include "text/ColorRef.h"

#include <cstdint>
#include <optional>
#include <string>

class CViewSettings;

namespace corvanta::io {
class ByteReader;
class ByteWriter;
} // namespace corvanta::io

namespace corvanta {

// The scale of the document's first view as a project file keeps it (the view's scale values of
// the same names).
struct DocumentViewScale {
    std::int64_t timePerDiv = 1;     // "#VPDIVC"
    std::int64_t startLine = 0;      // "#VSTLN"
    std::int64_t startPosition = 0;  // "#VSTCR": the position at the pane's left edge
    std::int64_t centrePosition = 0; // "#VCOVC"
    std::int64_t halfSpan = 0;       // "#VHOVC"
    std::int64_t pixelLength = 0;    // "#VONPL"
    std::int64_t pageSpan = 0;       // "#VONPC"
    friend bool operator==(const DocumentViewScale&, const DocumentViewScale&) = default;
};

// The display block as read: each value the block named (nullopt for a tag it did not hold).
struct DisplayBlock {
    std::optional<COLORREF> viewBkColor;       // "#VBKCO"
    std::optional<std::int32_t> showGrid;      // "#SGF"
    std::optional<COLORREF> timeBarBkColor;    // "#TBARBKCO"
    std::optional<COLORREF> timeBarScaleColor; // "#TBARSLCO"
    std::optional<COLORREF> timeBarTextColor;  // "#TBARTCO"
    std::optional<LogFont> viewFont;           // "#FONE"
};

// The view block as read: the scale starts at 0 with a time per division of 1; each tag replaces
// its value.
struct ViewBlock {
    DocumentViewScale scale;
    bool anyValue = false; // the block held at least one value (an empty block changes no view)
};

// How reading one of the document's own blocks ended.
struct BlockReadResult {
    bool opened = false;   // the first line met was the block's "{"
    bool complete = false; // its closing "}" was read
    int rejected = 0;      // values read but out of range (not used)
};

// The project file's first lines, each with an empty value and ending in CR LF: "//Title:",
// "//Project Name:", "//User Name:", "//Descript:", "//Memo:", "//Version V1.0".
void WriteDocumentHeader(io::ByteWriter& file);

// The display block from the settings: "{", "#VBKCO" colour, "#SGF" int32, "#TBARBKCO",
// "#TBARSLCO", "#TBARTCO" colours, "#FONE" the view font (height, width, escapement, orientation,
// weight as int32; italic, underline, strike-out, character set, output precision, clip
// precision, quality, pitch and family as bytes; the face name and a zero byte), "}".
void WriteDisplayBlock(io::ByteWriter& file, const CViewSettings& settings);

// The view block: "{", with a view its seven scale values as int64 after "#VPDIVC", "#VSTLN",
// "#VSTCR", "#VCOVC", "#VHOVC", "#VONPL", "#VONPC", then "}". Without a view "{" and "}" alone.
void WriteViewBlock(io::ByteWriter& file, const std::optional<DocumentViewScale>& scale);

// Read the blocks from the file's position with the document's block rules: lines by
// readDocumentLine, "{" and "}" count the depth, a known tag at depth 1 is followed by its value,
// any other line is ignored, the closing "}" of depth 1 ends the block. A value that cannot be
// read ends the block, incomplete. Values are range-checked: a font's sizes and weight, the
// show-grid flag; the view's time per division, pixel length and page span must be positive.
BlockReadResult ReadDisplayBlock(io::ByteReader& file, DisplayBlock& out);
BlockReadResult ReadViewBlock(io::ByteReader& file, ViewBlock& out);

// Puts what the display block named into the settings (the font's description and the font made
// from it).
void ApplyDisplayBlock(const DisplayBlock& block, CViewSettings& settings);

} // namespace corvanta
