/*
 * Writes the project file's header, display block and view block, and reads the two blocks back.
 * Each writer puts out a tag line followed by the tag's binary value. Both readers share
 * readBlock, which walks lines, tracks brace depth and hands each depth-1 line to a handler that
 * reads the value right after its tag. Values read land in optionals or in a scale struct, and
 * out-of-range values are counted as rejected. ApplyDisplayBlock then copies only the values that
 * are present into the settings.
 */
#include "document/DocumentBlocks.h"

#include "settings/ViewSettings.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/DocumentLine.h"

#include <functional>
#include <string>

namespace corvanta {

namespace {

// The document's own blocks: "{" ... "}" with the tags at depth 1. onTag reads the value of a
// tag it knows and returns false when the value could not be read; other lines are ignored.
BlockReadResult readBlock(io::ByteReader& file, const std::function<bool(const std::string& tag)>& onTag) {
    BlockReadResult result;
    int depth = 0;
    std::string line;
    bool first = true;
    while (readDocumentLine(file, line)) {
        if (first) {
            // opened records only whether the very first line is "{". Reading goes on either way,
            // and tags count only once a "{" has raised the depth to 1.
            result.opened = line == "{";
            first = false;
        }
        if (line == "{") {
            ++depth;
            continue;
        }
        // Only a "}" met at depth 1 completes the block. Deeper closers just unwind: for "{", "{",
        // "}", "#SGF" the tag is handled at depth 1 again. A stray "}" at depth 0 is skipped so
        // depth never goes negative.
        if (line == "}") {
            if (depth == 1) {
                result.complete = true;
                return result;
            }
            if (depth > 0)
                --depth;
            continue;
        }
        // A handler's false stops reading at once with complete left false.
        if (depth == 1 && !onTag(line))
            return result;
    }
    // Running out of lines ends the block incomplete.
    return result;
}

// Both bounds are inclusive: inRange(1000, -1000, 1000) is true.
bool inRange(std::int64_t v, std::int64_t low, std::int64_t high) {
    return v >= low && v <= high;
}

} // namespace

void WriteDocumentHeader(io::ByteWriter& f) {
    for (const char* line :
         {"//Title:", "//Project Name:", "//User Name:", "//Descript:", "//Memo:", "//Version V1.0"}) {
        f.writeText(line);
        f.writeText("\r\n");
    }
}

void WriteDisplayBlock(io::ByteWriter& f, const CViewSettings& s) {
    // The font as it is shown: the description the view font was last made from.
    const LogFont& font = s.viewFont ? *s.viewFont : s.viewLogFont;
    f.writeText("{\n");
    f.writeText("#VBKCO\n");
    f.writeColor(s.viewBkColor);
    f.writeText("#SGF\n");
    f.writeI32(s.showGrid);
    f.writeText("#TBARBKCO\n");
    f.writeColor(s.timeBarBkColor);
    f.writeText("#TBARSLCO\n");
    f.writeColor(s.timeBarScaleColor);
    f.writeText("#TBARTCO\n");
    f.writeColor(s.timeBarTextColor);
    f.writeText("#FONE\n");
    // Five int32 then eight bytes, the order the "#FONE" handler in ReadDisplayBlock reads them
    // back, the bytes as one 8-byte run.
    for (std::int32_t v : {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight})
        f.writeI32(v);
    for (std::uint8_t v : {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
                           font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily})
        f.writeU8(v);
    f.writeCString(font.lfFaceName);
    f.writeText("}\n");
}

void WriteViewBlock(io::ByteWriter& f, const std::optional<DocumentViewScale>& scale) {
    f.writeText("{\n");
    // Without a scale the block is only "{" and "}", which ReadViewBlock reads with anyValue left
    // false.
    if (scale) {
        const std::pair<const char*, std::int64_t> values[] = {
            {"#VPDIVC\n", scale->timePerDiv},    {"#VSTLN\n", scale->startLine}, {"#VSTCR\n", scale->startPosition},
            {"#VCOVC\n", scale->centrePosition}, {"#VHOVC\n", scale->halfSpan},  {"#VONPL\n", scale->pixelLength},
            {"#VONPC\n", scale->pageSpan},
        };
        for (const auto& [tag, v] : values) {
            f.writeText(tag);
            f.writeI64(v);
        }
    }
    f.writeText("}\n");
}

BlockReadResult ReadDisplayBlock(io::ByteReader& f, DisplayBlock& out) {
    // Reset first so tags this block lacks stay nullopt instead of keeping values from an earlier
    // read.
    out = DisplayBlock{};
    int rejected = 0;
    auto colour = [&](std::optional<COLORREF>& into) {
        std::uint32_t c = 0;
        if (!f.readColor(c))
            return false;
        into = c;
        return true;
    };
    BlockReadResult result = readBlock(f, [&](const std::string& tag) {
        if (tag == "#VBKCO")
            return colour(out.viewBkColor);
        if (tag == "#TBARBKCO")
            return colour(out.timeBarBkColor);
        if (tag == "#TBARSLCO")
            return colour(out.timeBarScaleColor);
        if (tag == "#TBARTCO")
            return colour(out.timeBarTextColor);
        if (tag == "#SGF") {
            std::int32_t v = 0;
            if (!f.readI32(v))
                return false;
            // Only 0 and 1 are kept. A stored 2 is consumed and counted as rejected, and it leaves
            // showGrid nullopt, so the setting stays unchanged.
            if (v == 0 || v == 1)
                out.showGrid = v;
            else
                ++rejected;
            // A rejected value still returns true, so the rest of the block is read.
            return true;
        }
        if (tag == "#FONE") {
            LogFont font;
            std::uint8_t flags[8] = {};
            std::string face;
            if (!f.readI32(font.lfHeight) || !f.readI32(font.lfWidth) || !f.readI32(font.lfEscapement) ||
                !f.readI32(font.lfOrientation) || !f.readI32(font.lfWeight) || !f.readBytes(flags, sizeof flags) ||
                !f.readLine(face))
                return false;
            font.lfItalic = flags[0];
            font.lfUnderline = flags[1];
            font.lfStrikeOut = flags[2];
            font.lfCharSet = flags[3];
            font.lfOutPrecision = flags[4];
            font.lfClipPrecision = flags[5];
            font.lfQuality = flags[6];
            font.lfPitchAndFamily = flags[7];
            font.setFaceName(face);
            // A font is made from these: sizes a screen can show, a weight of the 0..1000 scale.
            if (inRange(font.lfHeight, -1000, 1000) && inRange(font.lfWidth, -1000, 1000) &&
                inRange(font.lfEscapement, -3600, 3600) && inRange(font.lfOrientation, -3600, 3600) &&
                inRange(font.lfWeight, 0, 1000))
                out.viewFont = font;
            else
                ++rejected;
            return true;
        }
        // Unknown tags are skipped without reading any value after them.
        return true;
    });
    result.rejected = rejected;
    return result;
}

BlockReadResult ReadViewBlock(io::ByteReader& f, ViewBlock& out) {
    out = ViewBlock{};
    int rejected = 0;
    struct Value {
        const char* tag;
        std::int64_t DocumentViewScale::*field;
        std::int64_t low; // values below are not used: they would divide by zero or run backwards
    };
    // low is an inclusive minimum. timePerDiv must be at least 1, and the half span, pixel length
    // and page span at least 0. INT64_MIN accepts any value.
    static constexpr Value kValues[] = {
        {"#VPDIVC", &DocumentViewScale::timePerDiv, 1},
        {"#VSTLN", &DocumentViewScale::startLine, INT64_MIN},
        {"#VSTCR", &DocumentViewScale::startPosition, INT64_MIN},
        {"#VCOVC", &DocumentViewScale::centrePosition, INT64_MIN},
        {"#VHOVC", &DocumentViewScale::halfSpan, 0},
        {"#VONPL", &DocumentViewScale::pixelLength, 0},
        {"#VONPC", &DocumentViewScale::pageSpan, 0},
    };
    BlockReadResult result = readBlock(f, [&](const std::string& tag) {
        for (const Value& value : kValues) {
            if (tag != value.tag)
                continue;
            std::int64_t v = 0;
            if (!f.readI64(v))
                return false;
            // Set before the range check, so a block whose only value is a rejected "#VPDIVC" of 0
            // still reports anyValue. In that case the scale keeps its default time per division
            // of 1.
            out.anyValue = true;
            if (v >= value.low)
                out.scale.*value.field = v;
            else
                ++rejected;
            return true;
        }
        // A tag missing from kValues matches nothing and is skipped without reading a value.
        return true;
    });
    result.rejected = rejected;
    return result;
}

void ApplyDisplayBlock(const DisplayBlock& block, CViewSettings& s) {
    // Each setting is overwritten only when the block named it; an empty block leaves the settings
    // as they were.
    if (block.viewBkColor)
        s.viewBkColor = *block.viewBkColor;
    if (block.showGrid)
        s.showGrid = *block.showGrid;
    if (block.timeBarBkColor)
        s.timeBarBkColor = *block.timeBarBkColor;
    if (block.timeBarScaleColor)
        s.timeBarScaleColor = *block.timeBarScaleColor;
    if (block.timeBarTextColor)
        s.timeBarTextColor = *block.timeBarTextColor;
    if (block.viewFont) {
        s.viewLogFont = *block.viewFont;
        s.viewFont = *block.viewFont;
    }
}

} // namespace corvanta
