// Many seeded mutations of a cell text through the reader: it never reads outside the text (the
// sanitizer build checks), and what it gives back keeps the shape the handlers rely on.
#include "kit/SettingsTextReader.h"
#include "kit/testing/SettingsTextMutator.h"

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
    SettingsTextMutator mutator(1919);
    const std::string base = validCellText();
    ASSERT_EQ(corvanta::ReadCellText(base, "#DEFAULT").items.size(), 3u);
    for (int i = 0; i < 5000; ++i) {
        const std::string text = mutator.mutate(base);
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
