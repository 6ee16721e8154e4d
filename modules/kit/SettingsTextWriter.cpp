/*
 * Appends the lines of a settings text to a string the caller owns. BeginText and EndText enclose
 * the whole text, BeginItem and EndItem enclose each item, and in between the Add functions write
 * a tag line followed by its value line. Nothing is buffered, so the order of the caller's calls
 * is the order of the text's lines.
 */
#include "SettingsTextWriter.h"

#include <string>

namespace corvanta::settingstext {

namespace {

void addNumber(std::string& out, long long v) {
    out += std::to_string(v);
}

} // namespace

void BeginText(std::string& out, std::string_view head) {
    out += head;
    out += "\n10\n{\n";
}

void EndText(std::string& out) {
    out += "}\n";
}

void BeginItem(std::string& out, int columns) {
    out += "#Item\n";
    addNumber(out, columns);
    out += "\n{\n";
}

void EndItem(std::string& out) {
    out += "}\n";
}

bool IsCarriableText(std::string_view text) {
    return text.find(',') == std::string_view::npos && text.find("//") == std::string_view::npos;
}

// Example: "a/,/b" loses its ',' and then the "//" that this leaves, giving "ab".
std::string CarriableText(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == ',')
            continue;
        if (c == '/' && !result.empty() && result.back() == '/')
            result.pop_back(); // the pair goes; a third '/' may start the next pair
        else
            result += c;
    }
    return result;
}

void AddItemName(std::string& out, std::initializer_list<std::string_view> texts) {
    out += "#ItemName\n";
    bool first = true;
    for (std::string_view t : texts) {
        if (!first)
            out += ',';
        // A name that can already stand in a field is appended as it is, without building a copy.
        if (IsCarriableText(t))
            out += t;
        else
            out += CarriableText(t);
        first = false;
    }
    out += '\n';
}

void AddColumn(std::string& out, int column, COLORREF textColor, COLORREF background, int kind, int enabled) {
    AddColumn4(out, column, textColor, background, kind);
    // The four-field line ends in LF; replacing that LF with ',' lets the fifth field continue on
    // the same line.
    out.back() = ',';
    addNumber(out, enabled);
    out += '\n';
}

void AddColumn4(std::string& out, int column, COLORREF textColor, COLORREF background, int kind) {
    out += "#Column\n";
    addNumber(out, column);
    out += ',';
    addNumber(out, static_cast<long long>(textColor));
    out += ',';
    addNumber(out, static_cast<long long>(background));
    out += ',';
    addNumber(out, kind);
    out += '\n';
}

void AddComboBoxData(std::string& out, std::string_view list) {
    out += "#ComboBoxData\n";
    out += list;
    out += '\n';
}

void AddNeedOtherItem(std::string& out, const std::vector<std::string>& names) {
    out += "#NeedOtherItem\n";
    bool first = true;
    for (const std::string& n : names) {
        // The reader treats CR as an ordinary character, so the joined names stay on one value
        // line.
        if (!first)
            out += '\r';
        out += n;
        first = false;
    }
    out += '\n';
}

} // namespace corvanta::settingstext
