// Many seeded mutations of a cell text through the reader: it never reads outside the text (the
// sanitizer build checks), and what it gives back keeps the shape the handlers rely on.
#include "Mutator.h"

#include "kit/SettingsTextReader.h"
#include "kit/testing/SettingsTextRows.h"

#include <gtest/gtest.h>

namespace {

std::string validCellText() {
    std::string t = "#DEFAULT\n3\n{\n";
    for (int row = 0; row < 3; ++row) {
        t += "#Item\n" + std::to_string(row) + ",3\n{\n";
        t += "#SubItem\n0,0,Item " + std::to_string(row) + ",16777215,0,0\n";
        t += "#SubItem\n1,5,value,16777215,1,0\n";
        t += "#SubItem\n2,4, ,255,0,0\n}\n";
    }
    return t + "}\n";
}

} // namespace

TEST(SettingsTextMutations, TheReaderStaysInsideTheTextAndKeepsItsShape) {
    const std::string base = validCellText();
    ASSERT_EQ(corvanta::ReadCellText(base, "#DEFAULT").items.size(), 3u);
    // The whole text and the broken ones of the reader's golden tests.
    const std::string item = "#Item\n0,3\n{\n#SubItem\n0,0,A,0,1,0\n}\n";
    const std::string corpus[] = {base,
                                  "#DEFAULT\n1\n" + item,
                                  "#DEFAULT\n1\n{\n#Item \n0,3\n{\n}\n}\n",
                                  item + "{\n}\n",
                                  "#CHECK\n2\n{\n" + item + item + "}\n",
                                  "#DEFAULT\n{\n" + item + "}\n",
                                  "#DEFAULT\n1\n{\n#Item//x\n0,3\n{\n}\n" + item + "}\n"};
    const std::uint32_t seed = corvanta::testing::mutationSeed(1919);
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, settingsTextTokens());
    const int rounds = corvanta::testing::mutationCount(5000);
    for (int i = 0; i < rounds; ++i) {
        const std::string text = mutator.mutate(corpus[static_cast<std::size_t>(i) % std::size(corpus)]);
        for (const char* head : {"#DEFAULT", "#CHECK"}) {
            const corvanta::CellText cell = corvanta::ReadCellText(text, head);
            for (const corvanta::SettingsItem& item : cell.items) {
                // At most the row line's two fields, then whole or partial cells of six.
                for (const std::string& f : item.fields) {
                    ASSERT_EQ(f.find('\n'), std::string::npos) << "mutation " << i;
                    ASSERT_LE(f.size(), text.size()) << "mutation " << i;
                }
                (void)item.anyChanged();
                (void)item.color();
                (void)item.refusal();
            }
        }
        corvanta::SettingsTextReader reader(text);
        for (std::string line; reader.ReadLine(line);) {
            ASSERT_FALSE(line.empty()) << "mutation " << i;
            ASSERT_EQ(line.find('\0'), std::string::npos) << "mutation " << i;
        }
    }
}
