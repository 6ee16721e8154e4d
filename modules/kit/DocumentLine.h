#pragma once
#include <cstddef>
#include <string>

namespace corvanta::io {
class ByteReader;
}

namespace corvanta {

// The line rule every reader of a project document shares (the document's own blocks, the
// device-set section and each device's section): tags, braces and comments are text lines ending
// in a line feed, and binary values follow a tag line directly, so a reader takes one line, then
// exactly the bytes of the values it knows.
//
// readDocumentLine reads the next non-empty line: bytes up to a line feed (not kept); zero bytes
// are dropped; a '/' right after a '/' of the same line makes the rest of the line a comment and
// empties it; a line left empty is skipped and the next one read. A line longer than
// MaxDocumentLineBytes keeps only its first bytes (no tag is that long). False when the file ends
// before a line was completed (the bytes collected are in line).
inline constexpr std::size_t MaxDocumentLineBytes = 4096;
bool readDocumentLine(io::ByteReader& file, std::string& line);

} // namespace corvanta
