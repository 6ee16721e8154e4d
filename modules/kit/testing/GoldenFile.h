#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

// The lines of a golden file (a register log a module's tests compare with) in folder, without
// "//" comment lines and blank lines.
inline std::vector<std::string> readGoldenLines(const std::string& folder, const std::string& name) {
    std::ifstream in(folder + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.rfind("//", 0) == 0)
            continue;
        lines.push_back(line);
    }
    return lines;
}
