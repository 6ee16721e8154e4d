/*
 * Runs every parser and formatter over fixed inputs under the "C" locale. It runs them again under
 * a decimal-comma locale applied after a QCoreApplication exists, and requires the two lists of
 * result texts to be equal entry by entry.
 */
#include "text/Numbers.h"
#include "text/testing/CommaLocale.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

using namespace corvanta::text;

namespace {

// Everything the layer parses and formats, as one list of texts.
std::vector<std::string> runAll() {
    std::vector<std::string> out;
    // "1,5" checks that a comma stays unread under both locales; " 3.5 " and ".5" cover trimming
    // and a leading point.
    for (const char* t : {"1.5", "-2.25", "1e-3", " 3.5 ", "1,5", "12", "-7", "0.1", ".5"}) {
        const auto d = parseDouble(t);
        // The error is printed as its number, so a change of ParseError shows as a difference too.
        out.push_back(std::string(t) + " -> " + formatShortest(d.value) + "/" + std::to_string(int(d.error)));
        out.push_back(formatShortest(leadingDouble(t)));
        out.push_back(std::to_string(parseInt(t).value) + "/" + std::to_string(int(parseInt(t).error)));
        out.push_back(std::to_string(leadingInt(t)));
    }
    for (double v : {3.14159265, -0.0025, 12.5, 1e-7, 123456.789, 2.5e10}) {
        out.push_back(formatFixed(v, 9, 5));
        out.push_back(formatFixed(v, 3, 2));
        out.push_back(formatGeneral(v));
        out.push_back(formatGeneral(v, 12, 3));
        out.push_back(formatScientific(v, 0, 4));
        out.push_back(formatShortest(v));
        out.push_back(formatPrintf("%3.2f%cV|%g|%e|%9.5f", v, ' ', v, v, v));
    }
    out.push_back(formatInt(-1234567, 10));
    return out;
}

} // namespace

// Qt's QCoreApplication switches the C library to the user's locale; a decimal-comma locale must
// change nothing here.
TEST(Locale, DecimalCommaLocaleChangesNothing) {
    // Copied, because the text setlocale returns may be overwritten by later setlocale calls.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_EQ(std::setlocale(LC_ALL, "C") != nullptr, true);
    const std::vector<std::string> underC = runAll();

    const CommaLocale comma;
    ASSERT_FALSE(comma.name().empty()) << "no decimal-comma locale is installed (scripts/setup generates "
                                          "de_DE.UTF-8) and localedef could not make one";
    int argc = 1;
    char name[] = "text_tests";
    char* argv[] = {name, nullptr};
    // Created before apply, so the comma locale is the one in effect whatever locale the
    // application set.
    QCoreApplication app(argc, argv);
    ASSERT_TRUE(comma.apply()) << comma.name();

    // The switch is real: the C library now writes a decimal comma.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", 1.5);
    EXPECT_STREQ(buffer, "1,50") << comma.name();

    const std::vector<std::string> underComma = runAll();
    // The original locale is restored before the lists are compared.
    std::setlocale(LC_ALL, before.c_str());
    ASSERT_EQ(underC.size(), underComma.size());
    for (std::size_t i = 0; i < underC.size(); ++i)
        EXPECT_EQ(underC[i], underComma[i]) << "under " << comma.name();
}
