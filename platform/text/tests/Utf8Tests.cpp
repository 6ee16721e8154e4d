/*
 * Checks validUtf8 and isValidUtf8 against a table of inputs. Each case gives the expected
 * repaired text, and the input counts as valid exactly when repair leaves it unchanged.
 */
#include "text/Utf8.h"

#include <gtest/gtest.h>

using corvanta::text::isValidUtf8;
using corvanta::text::validUtf8;

// Each byte of a rejected sequence is replaced on its own, so the overlong slash gives two
// replacements, the surrogate three and the form past U+10FFFF four.
TEST(Utf8, WholeSequencesAreKeptAndEveryOtherByteBecomesOneReplacement) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"ASCII", "DSO CH1", "DSO CH1"},
        {"two, three and four bytes", "\xC3\xA9\xE9\x80\x9A\xF0\x9F\x98\x80", "\xC3\xA9\xE9\x80\x9A\xF0\x9F\x98\x80"},
        {"a lone continuation byte", "a\x80z", "a" + r + "z"},
        {"a sequence cut at the end", "ab\xE9\x80", "ab" + r + r},
        {"a sequence cut in the middle", "\xE9\x80z", r + r + "z"},
        {"an overlong slash", "\xC0\xAF", r + r},
        {"a surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"a byte no sequence begins with", "\xFF", r},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validUtf8(c.in), c.out);
        EXPECT_EQ(isValidUtf8(c.in), c.in == c.out);
        // Whatever the input, repairing it must give text that passes the check.
        EXPECT_TRUE(isValidUtf8(validUtf8(c.in)));
    }
}
