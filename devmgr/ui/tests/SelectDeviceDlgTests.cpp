/*
 * Tests the instrument chooser dialog: entries are listed newest first, OK keeps the selected
 * entry with its identity and its position in the offered lists, OK without a selection keeps
 * every entry, and names beyond the identities are dropped. The last test drives the bar's user
 * interface through the fixture's dialog answer and checks the index selectDevice returns.
 */
#include "KivaroBarFixture.h"

#include "ui/KivaroBarUi.h"
#include "ui/SelectDeviceDlg.h"

#include <QListWidget>

using namespace kivarobartest;

namespace {

// Builds n identities whose serial byte counts up from 0x30, so an entry's position can be read
// back from SerialNumber[7], as the 0x31 for position 1 shows.
std::vector<USB_DEVICE_ALL_ID> identities(int n) {
    std::vector<USB_DEVICE_ALL_ID> ids;
    for (int i = 0; i < n; ++i)
        ids.push_back(fakeIdentity(kMsoProduct, static_cast<std::uint8_t>(0x30 + i)));
    return ids;
}

} // namespace

TEST(SelectDeviceDlg, ShowsTheLastFoundFirstAndOkKeepsOnlyTheSelectedEntry) {
    CSelectDeviceDlg dialog({"first", "second", "third"}, identities(3));
    QListWidget* list = dialog.list();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text().toStdString(), "third");
    EXPECT_EQ(list->item(2)->text().toStdString(), "first");
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);

    list->item(1)->setSelected(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.names(), std::vector<std::string>{"second"});
    ASSERT_EQ(dialog.ids().size(), 1u);
    EXPECT_EQ(dialog.ids()[0].SerialNumber[7], 0x31);
    EXPECT_EQ(dialog.positions(), std::vector<int>{1});
}

TEST(SelectDeviceDlg, OkWithoutASelectionKeepsEveryEntrySoTheFirstFoundIsChosen) {
    CSelectDeviceDlg dialog({"first", "second"}, identities(2));
    dialog.accept();
    EXPECT_EQ(dialog.names(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(dialog.positions().front(), 0);
}

TEST(SelectDeviceDlg, EntriesWithoutAnIdentityAreNotOffered) {
    CSelectDeviceDlg dialog({"first", "second", "third"}, identities(2));
    EXPECT_EQ(dialog.list()->count(), 2);
    EXPECT_EQ(dialog.names().size(), 2u);
}

// The device manager asks its user interface for an index into the lists it offered.
TEST_F(KivaroBarTest, TheSelectDeviceAnswerIsThePositionOfTheChosenInstrument) {
    KivaroBarUi ui;
    const std::vector<std::string> names{"a", "b", "c"};
    struct Case {
        int row; // the dialog row selected; -1 none
        bool ok;
        int expected;
    };
    // Row 0 shows the last name, so it answers position 2 and row 2 answers 0; no selection
    // answers 0, the first found, and a rejected dialog answers -1.
    const Case cases[] = {{0, true, 2}, {2, true, 0}, {-1, true, 0}, {1, false, -1}};
    for (const Case& c : cases) {
        answer = [&](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>();
            if (c.row >= 0)
                list->item(c.row)->setSelected(true);
            if (!c.ok) {
                dialog.reject();
                return static_cast<int>(QDialog::Rejected);
            }
            dialog.accept();
            return static_cast<int>(QDialog::Accepted);
        };
        EXPECT_EQ(ui.selectDevice(names, identities(3)), c.expected) << c.row << c.ok;
    }
    answer = [](QDialog& dialog) {
        dialog.accept();
        return static_cast<int>(QDialog::Accepted);
    };
    EXPECT_EQ(ui.selectDevice({}, {}), -1) << "nothing to choose from";
}
