// The text parsers and formatters give the same results under a decimal-comma
// C locale as under "C". As in the program, a QCoreApplication exists (it calls setlocale(LC_ALL,
// "") from the environment) before the locale is switched.
#include "text/PatternText.h"
#include "text/ReadStringCtrl.h"
#include "text/UnitText.h"
#include "text/testing/CommaLocale.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace corvanta;

namespace {

// Every parser and formatter of the text utilities over a fixed set of inputs, as one text.
std::string everyResult() {
    std::string all;
    auto add = [&all](const std::string& s) {
        all += s;
        all += '\n';
    };
    for (double v : {0.0025, -0.0025, 12.5, 0.0, 1500.0, 3.14159e-9, 1e-15, 0.5, 999.995, 123456.789}) {
        std::string s;
        FormatSecondsText(v, s);
        add(s);
        FormatVoltsText(v, s);
        add(s);
    }
    for (const char* t : {"10ns", "1.5 US", "2s", "7p", "0.25ms", "1.001ns", "1,5ms", "5ks", ".5us", "3.75"}) {
        std::int64_t ps = -1;
        const bool ok = TimeStringToPicoseconds(t, ps);
        add(std::to_string(ok) + " " + std::to_string(ps) + " " + std::to_string(IsTimeText(t)));
        auto r = PsToTimeUnits(ps, 1, TimeUnitNanoseconds);
        add(r ? std::to_string(*r) : "fail");
    }
    for (const char* t : {"1.5", "1,5", "12", " 3 ", "0d1.5", "0x1f", "0b101"}) {
        add(std::to_string(IsNumberText(t)) + std::to_string(IsDecimalText(t, false)) +
            std::to_string(IsDecimalText(t, true)) + std::to_string(GetPatternRadix(t)) +
            std::to_string(IsIntegerInRange(t, 0, 100)));
        std::string bits;
        add(std::to_string(PatternTextToBits(t, bits)) + bits);
    }
    std::string text;
    ConvertPatternText("36893488147419103231", RadixDecimal, text, 0, RadixHexadecimal, false);
    add(text);
    ConvertPatternText("1ff", RadixHexadecimal, text, 0, RadixDecimal, false);
    add(text);
    std::int32_t pos = 0;
    std::string field;
    while (ReadCommaField("1.5,2,3.25", pos, field))
        add(field);
    return all;
}

} // namespace

TEST(LocaleIndependence, SameResultsUnderADecimalCommaLocaleAsUnderC) {
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    const std::string underC = everyResult();

    const text::CommaLocale comma;
    ASSERT_FALSE(comma.name().empty()) << "no decimal-comma locale is installed (scripts/setup generates "
                                          "de_DE.UTF-8) and localedef could not make one";

    // The program's way: the environment names the locale and QCoreApplication applies it.
    ::setenv("LC_ALL", comma.name().c_str(), 1);
    int argc = 1;
    char arg0[] = "shared_text_tests";
    char* argv[] = {arg0, nullptr};
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    if (!text::decimalPointIsComma()) {
        ASSERT_TRUE(comma.apply());
    }
    ASSERT_TRUE(text::decimalPointIsComma()) << comma.name();

    // The switch is real: printf and strtod now use the comma.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%3.2f", 2.5);
    EXPECT_STREQ(buffer, "2,50");
    EXPECT_EQ(std::strtod("1,5", nullptr), 1.5);

    EXPECT_EQ(everyResult(), underC);

    std::string s;
    FormatSecondsText(0.0025, s);
    EXPECT_EQ(s, "2.50ms");
    std::int64_t ps = 0;
    EXPECT_TRUE(TimeStringToPicoseconds("1.5us", ps));
    EXPECT_EQ(ps, 1500000);
    EXPECT_FALSE(TimeStringToPicoseconds("1,5us", ps));

    app.reset();
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LC_ALL");
}
