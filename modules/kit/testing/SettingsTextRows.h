#pragma once
// Cell texts as the settings editor returns them, for the modules' settings-text tests.
#include <string>
#include <vector>

// One row of three cells: the name, the value in column 1 (a list) and its changed flag.
inline std::string settingsRow(int index, const std::string& name, const std::string& value, int changed = 1) {
    return "#Item\n" + std::to_string(index) + ",3\n{\n#SubItem\n0,0," + name + ",16777215,0,0\n#SubItem\n1,5," +
           value + ",16777215," + std::to_string(changed) + ",0\n#SubItem\n2,-1,    ,16777215,0,0\n}\n";
}

// The head ("#DEFAULT" or "#CHECK"), the count, and the rows in braces.
inline std::string settingsCellText(const std::string& head, int count, const std::string& rows) {
    return head + "\n" + std::to_string(count) + "\n{\n" + rows + "}\n";
}

// The words of settings texts that the mutation tests put in.
inline std::vector<std::string> settingsTextTokens() {
    return {"#DEFAULT\n", "#CHECK\n", "#Item\n", "#SubItem\n", "{\n", "}\n", "//",
            "\n",         "\r",       ",",       "-",          "9",   " ",   std::string("\0", 1)};
}
