#pragma once
// The mutation run over profile files: each round writes a mutated profile file, makes it the
// process's profile and hands it to the test's checks, which read it as the program does.
#include "Mutator.h"

#include "profile/IniProfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace corvanta::testing {

// The words of profile files that a mutation puts in.
inline std::vector<std::string> profileTokens() {
    return {"[", "]", "=", "\n", "\r\n", "\\", "%", "\"", ",", ";", "@ByteArray(", ")", "@Variant(", "\\x0"};
}

// The bytes of the profile's file once write() has put its values in, the sections named emptied
// first: a corpus entry written by the program's own writers.
inline std::string profileFileWith(IniProfile& profile, const std::vector<std::string>& sections,
                                   const std::function<void()>& write) {
    for (const std::string& section : sections)
        profile.removeSection(section);
    write();
    profile.flush();
    return readFileBytes(profile.filePath());
}

inline void mutateProfileFiles(const std::vector<std::string>& corpus, Mutator& mutator, int rounds,
                               const std::string& path, const std::function<void(IniProfile&)>& check) {
    Profile* const previous = Profile::current();
    for (int round = 0; round < rounds; ++round) {
        const std::string text = mutator.mutate(corpus[static_cast<std::size_t>(round) % corpus.size()]);
        SCOPED_TRACE("mutation " + std::to_string(round) + ":\n" + escaped(text));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        {
            IniProfile profile(path);
            Profile::setCurrent(&profile);
            {
                // What the checks write is stored once, at the end.
                ProfileBatch batch(&profile);
                check(profile);
            }
            Profile::setCurrent(previous);
        }
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace corvanta::testing
