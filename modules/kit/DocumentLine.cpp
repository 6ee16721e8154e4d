/*
 * Reads one non-empty line of a project document, dropping zero bytes and everything from a '//'
 * to the line feed, and capping the line's length.
 */
#include "DocumentLine.h"

#include "io/ByteReader.h"

namespace corvanta {

bool readDocumentLine(io::ByteReader& file, std::string& line) {
    line.clear();
    bool comment = false;
    std::uint8_t c = 0;
    while (file.readU8(c)) {
        if (c == '\n') {
            if (!line.empty())
                return true;
            comment = false;
            continue;
        }
        if (c == 0 || comment)
            continue;
        // For "ab//x\n" the second '/' empties "ab/", the 'x' is skipped, and at the feed the
        // empty line is passed over.
        if (c == '/' && !line.empty() && line.back() == '/') {
            line.clear();
            comment = true;
            continue;
        }
        if (line.size() < MaxDocumentLineBytes)
            line.push_back(static_cast<char>(c));
    }
    return false;
}

} // namespace corvanta
