// The property grid, the "Property Setup" page and the view settings sheet, driven with the
// keyboard and the mouse as a user drives them.
#include "shell/Property.h"
#include "shell/PropertyListCtrl.h"
#include "shell/PropertyListHeader.h"
#include "shell/ViewPropertyPage.h"
#include "shell/ViewPropertySheet.h"
#include "shell/WaveProperty.h"

#include "ShellTestSupport.h"
#include "TextDevices.h"

#include "controls/FlatButton.h"
#include "controls/ImageComboBox.h"
#include "display/DisplayGate.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kernel/Event.h"
#include "settings/ViewSettings.h"
#include "text/ColorRefQt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// One item of every editor kind a module's text may carry, and a spacer with a text.
const char* const kItems = "#DEFAULT\n10\n{\n"
                           "#Item\n3\n{\n#ItemName\nName,Bench,    \n"
                           "#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,1,1\n#Column\n2,0,16777215,-1,1\n}\n"
                           "#Item\n3\n{\n#ItemName\nHigh line,26,    \n"
                           "#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,2,1\n#Column\n2,0,255,4,1\n"
                           "#ComboBoxData\n1,26,31,37\n}\n"
                           "#Item\n3\n{\n#ItemName\nFill bus,Yes,    \n"
                           "#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,3,1\n#Column\n2,0,16777215,-1,1\n"
                           "#ComboBoxData\nYes,No\n}\n"
                           "#Item\n3\n{\n#ItemName\nPicture,2,    \n"
                           "#Column\n0,0,16777215,0,1\n#Column\n1,255,16777215,6,1\n#Column\n2,255,16777215,-1,1\n}\n"
                           "#Item\n3\n{\n#ItemName\nUnit,uS,    \n"
                           "#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,8,1\n#Column\n2,0,16777215,-1,1\n}\n"
                           "#Item\n3\n{\n#ItemName\nClock,D1,    \n"
                           "#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,9,1\n#Column\n2,0,16777215,-1,1\n}\n"
                           "#Item\n3\n{\n#ItemName\nTrigger,2,    \n"
                           "#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,10,1\n#Column\n2,0,16777215,-1,1\n"
                           "#ComboBoxData\n1,4,5,6\n}\n"
                           "#Item\n3\n{\n#ItemName\nLocked,7,spacer\n"
                           "#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,1,0\n#Column\n2,0,12632256,-1,1\n}\n"
                           "#Item\n3\n{\n#ItemName\nView font,System,    \n"
                           "#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,7,1\n#Column\n2,0,16777215,-1,1\n}\n"
                           "}\n";
enum Row { Name, HighLine, FillBus, Picture, Unit, Clock, Trigger, Locked, ViewFont };

// A "Property Setup" page in one-device mode over hand-made devices, shown on the screen.
class PropertyPageTest : public ::testing::Test {
public:
    PropertyPageTest() {
        // The gate is set before the page is built, so everything the page constructs sees it
        // already set.
        corvanta::displayGate()->set(); // as once the panes exist
        devices.defaults[0] = kItems;
        devices.selected = {""};
        // The page reads its item text from this object; the kItems entry has to be in place
        // before this line.
        page = std::make_unique<CWaveProperty>(nullptr, &devices);
        page->SetMode(1, 0);
        // Installed before OnInitDialog fills the grid. The Clock row's list offers these three
        // names, so "D1" with one step down gives "CLK".
        grid()->SetSignalSource([] {
            return std::vector<CPropertyListCtrl::SignalEntry>{{"D0", nullptr}, {"D1", nullptr}, {"CLK", nullptr}};
        });
        page->OnInitDialog();
        page->resize(620, 420);
        page->show();
        // EXPECT rather than ASSERT here: a failed exposure is reported, and the test still runs
        // on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }

    CPropertyListCtrl* grid() const { return page->grid(); }
    // Returns a QPoint, and gtest's ASSERT macros only work in functions that return void. So a
    // missing cell is reported with EXPECT, and the centre of the empty rectangle is returned.
    QPoint cellCentre(int row, int column) const {
        QRect rect;
        EXPECT_TRUE(grid()->GetCellRect(row, column, CPropertyListCtrl::LVIR_BOUNDS, &rect));
        return rect.center();
    }
    void click(int row, int column) {
        // The click goes to the viewport, not the grid itself, because the table view takes its
        // mouse events on its viewport.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(row, column));
    }
    // Lets the posted ends of editing arrive.
    void settle() {
        // Five rounds of event processing: an editor's end of editing may post further events when
        // it is handled.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Declared first, so the bundle exists before devices and page are built and outlives both;
    // the page's texts come from it.
    BundleScope bundle{"YMSO_ENU"};
    TextDevices devices;
    std::unique_ptr<CWaveProperty> page;
};

// Chooses entry `steps` below the current one of the open list with the keyboard.
void chooseInList(CImageComboBox* list, int steps) {
    // ASSERT in a void helper returns only from the helper. The calling test then goes on and
    // fails on its own expectations.
    ASSERT_NE(list, nullptr);
    // Waits up to 2000 ms for the popup view to appear after the click that opened the list.
    ASSERT_TRUE(waitUntil([list] { return list->view()->isVisible(); }, 2000));
    QWidget* popup = list->view();
    for (int i = 0; i < steps; ++i)
        QTest::keyClick(popup, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    // Return takes the highlighted entry and closes the popup, which ends the in-place list's
    // editing.
    QTest::keyClick(popup, Qt::Key_Return);
}

// Answers the colour dialog that the next editor opens: types the colour as "#rrggbb" and presses
// Enter, as a user would.
void answerColourDialog(const QString& colour) {
    // Queued with a zero timeout, the lambda runs only once an event loop spins. That is the modal
    // dialog's own loop, started by the click that follows. So the helper must be called before
    // that click.
    QTimer::singleShot(0, [colour] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (edit->text().startsWith(QLatin1Char('#'))) {
                edit->selectAll();
                QTest::keyClicks(edit, colour);
                QTest::keyClick(edit, Qt::Key_Return);
                return;
            }
        // Rejecting closes the modal loop. Without it the test would hang waiting on the dialog
        // before FAIL is reached.
        dialog->reject();
        FAIL() << "no colour field";
    });
}

TEST_F(PropertyPageTest, EveryEditorKindGivesBackTheChosenText) {
    struct Case {
        const char* name;
        int row;
        int column;
        std::function<void(PropertyPageTest&)> act;
        const char* expected;
        bool reported; // the module was asked to check the edit
    };
    // All cases run in order on one page, so each starts from what the ones before left. The three
    // edit-box cases each find "Bench" only because the first two leave it unchanged.
    const Case cases[] = {
        {"edit box, Escape drops the typing", Name, 1,
         [](PropertyPageTest& t) {
             CPropertyListEdit* edit = t.grid()->GetInPlaceEdit();
             ASSERT_NE(edit, nullptr);
             QTest::keyClicks(edit, "Lab");
             QTest::keyClick(edit, Qt::Key_Escape);
         },
         "Bench", false},
        {"edit box, the same text again", Name, 1,
         [](PropertyPageTest& t) { QTest::keyClick(t.grid()->GetInPlaceEdit(), Qt::Key_Return); }, "Bench", false},
        {"edit box, Enter", Name, 1,
         [](PropertyPageTest& t) {
             QTest::keyClicks(t.grid()->GetInPlaceEdit(), "Lab 2");
             QTest::keyClick(t.grid()->GetInPlaceEdit(), Qt::Key_Return);
         },
         "Lab 2", true},
        {"line widths", HighLine, 1, [](PropertyPageTest& t) { chooseInList(t.grid()->GetInPlaceList(), 1); }, "31",
         true},
        {"yes/no list", FillBus, 1, [](PropertyPageTest& t) { chooseInList(t.grid()->GetInPlaceList(), 1); }, "No",
         true},
        {"time units", Unit, 1, [](PropertyPageTest& t) { chooseInList(t.grid()->GetInPlaceList(), 1); }, "mS", true},
        {"signals of every device", Clock, 1, [](PropertyPageTest& t) { chooseInList(t.grid()->GetInPlaceList(), 1); },
         "CLK", true},
        {"image picker", Picture, 1, [](PropertyPageTest& t) { chooseInList(t.grid()->GetInPlaceList(), 3); }, "5",
         true},
        {"condition pictures", Trigger, 1, [](PropertyPageTest& t) { chooseInList(t.grid()->GetInPlaceList(), -1); },
         "1", true},
        {"disabled cell opens nothing", Locked, 1,
         [](PropertyPageTest& t) { EXPECT_FALSE(t.grid()->GetInPlaceEdit()); }, "7", false},
        {"name column opens nothing", FillBus, 0,
         [](PropertyPageTest& t) { EXPECT_FALSE(t.grid()->GetInPlaceEdit() || t.grid()->GetInPlaceList()); },
         "Fill bus", false},
    };
    // Each case clicks its cell, acts, lets editing end, and then checks the cell text and whether
    // the module was asked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting before the act shows whether this case added exactly one check, whatever
        // earlier cases recorded.
        const std::size_t checks = devices.checked.size();
        click(c.row, c.column);
        c.act(*this);
        settle();
        // Once the posted end of editing has arrived, neither an edit box nor a list may remain
        // open over the grid.
        EXPECT_FALSE(grid()->GetInPlaceEdit() || grid()->GetInPlaceList());
        EXPECT_TRUE(grid()->verticalScrollBar()->isEnabled()); // the rows move again
        EXPECT_EQ(grid()->GetItemText(c.row, c.column).toStdString(), c.expected);
        EXPECT_EQ(devices.checked.size(), checks + (c.reported ? 1 : 0));
        // The size test keeps back() from being read when the check the case expected never came.
        if (c.reported && devices.checked.size() > checks) {
            // The check carries the edited row last, with the new text marked changed.
            const std::string& check = devices.checked.back().second;
            // For the HighLine case this builds "#SubItem\n1," plus the cell type plus ",31".
            // Column, type and text must appear together in the text sent to the module.
            const std::string cell = "#SubItem\n" + std::to_string(c.column) + "," +
                                     std::to_string(grid()->GetCellType(c.row, c.column)) + "," + c.expected;
            // Rows are numbered from zero in the check text; the Name row must appear as
            // "#Item\n0,3\n".
            EXPECT_NE(check.find("#Item\n" + std::to_string(c.row) + ",3\n"), std::string::npos) << check;
            EXPECT_NE(check.find(cell), std::string::npos) << check;
            EXPECT_TRUE(grid()->GetChanged(c.row, c.column));
        }
    }
    // Every accepted change set the grid's modified flag, and no case clears it.
    EXPECT_TRUE(grid()->GetModified());
}

TEST_F(PropertyPageTest, AColourFromTheDialogAndTheTextGivenBackOnOk) {
    // Queued before the click, so it answers the dialog the colour cell opens.
    answerColourDialog(QStringLiteral("#00ff00"));
    click(HighLine, 2);
    settle();
    EXPECT_EQ(grid()->GetCellColor(HighLine, 2, true), 0x00FF00u);
    // Only the colour the dialog answered changes; the cell's other colour stays 0xFF00FF.
    EXPECT_EQ(grid()->GetCellColor(HighLine, 2, false), 0xFF00FFu);
    EXPECT_TRUE(grid()->GetChanged(HighLine, 2));
    EXPECT_TRUE(grid()->GetModified());

    // The same colour again changes nothing more.
    grid()->SetChanged(HighLine, 2, false);
    answerColourDialog(QStringLiteral("#00ff00"));
    click(HighLine, 2);
    settle();
    EXPECT_FALSE(grid()->GetChanged(HighLine, 2));

    // Records the message boxes shown while it lives, instead of letting them block the test.
    BoxRecorder boxes;
    // Leaving the page applies the modified text to the device; the page still lets focus go.
    EXPECT_TRUE(page->OnKillActive());
    ASSERT_EQ(devices.applied.size(), 1u);
    // 65280 is 0x00FF00, the colour chosen in the dialog, written into column 2 of the applied
    // text.
    EXPECT_NE(devices.applied[0].second.find("#SubItem\n2,4,    ,65280,0,0\n"), std::string::npos);
    ASSERT_EQ(boxes.boxes.size(), 1u); // "applied"
    EXPECT_EQ(boxes.boxes[0].text, "The settings have been applied.");
    // The second leave finds nothing modified: no apply and no further box.
    EXPECT_TRUE(page->OnKillActive()); // nothing changed since: no device is asked again
    EXPECT_EQ(devices.applied.size(), 1u);
}

TEST_F(PropertyPageTest, ARefusedEditKeepsThePageOnItsRow) {
    // A nonzero result naming Name + 1 refuses the edit. The cell is marked for rechecking, and
    // the current row stays on Name.
    devices.checkResult = Name + 1;
    click(Name, 1);
    QTest::keyClicks(grid()->GetInPlaceEdit(), "X");
    QTest::keyClick(grid()->GetInPlaceEdit(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(grid()->GetRecheck(Name, 1));
    EXPECT_EQ(grid()->currentRow(), static_cast<int>(Name));

    // The module refuses the whole text too: OK keeps the sheet open on the row it names.
    devices.applyResult = Unit + 1;
    CProperty sheet(QStringLiteral("Property Setup"), nullptr, 0, 1, 0, nullptr, &devices);
    // Without the modified flag, OK would have nothing to apply, and the refusal would never
    // happen.
    sheet.page()->grid()->SetModified(true);
    sheet.show();
    // The button named "1" is OK, as the view sheet tests below mark it.
    QTest::mouseClick(sheet.findChild<CFlatButton*>(QStringLiteral("1")), Qt::LeftButton);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.page()->grid()->currentRow(), static_cast<int>(Unit));
}

TEST_F(PropertyPageTest, OkWhileTypingKeepsTheTypedValue) {
    BoxRecorder boxes;
    CProperty sheet(QStringLiteral("Property Setup"), nullptr, 0, 1, 0, nullptr, &devices);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    CPropertyListCtrl* grid = sheet.page()->grid();
    QRect cell;
    ASSERT_TRUE(grid->GetCellRect(Name, 1, CPropertyListCtrl::LVIR_BOUNDS, &cell));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_NE(grid->GetInPlaceEdit(), nullptr);
    QTest::keyClicks(grid->GetInPlaceEdit(), "Lab 3");
    // OK is pressed while the edit box still has focus. The typed "Lab 3" must be committed before
    // the text is applied, and the sheet then closes.
    QTest::mouseClick(sheet.findChild<CFlatButton*>(QStringLiteral("1")), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_EQ(devices.applied.size(), 1u);
    EXPECT_NE(devices.applied[0].second.find("#SubItem\n1,1,Lab 3,16777215,1,0\n"), std::string::npos);
}

TEST_F(PropertyPageTest, TheFontDialogSetsTheViewFontAtItsOwnSize) {
    CViewSettings settings;
    settings.viewLogFont.lfHeight = 10;
    settings.viewLogFont.lfWidth = 7;
    grid()->SetViewSettings(&settings);
    QString offered;
    // Answers the font dialog when its modal loop starts, keeping the family it offered so the
    // test can compare against it.
    QTimer::singleShot(0, [&offered] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        offered = dialog->currentFont().family();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    click(ViewFont, 1);
    settle();
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_EQ(grid()->GetItemText(ViewFont, 1), offered);
    // The face name keeps at most the first 31 characters of the family.
    EXPECT_EQ(settings.viewLogFont.lfFaceName, offered.left(31).toStdString());
    // Height and width are reset from 10 and 7 to 0 when the dialog's font is taken.
    EXPECT_EQ(settings.viewLogFont.lfHeight, 0);
    EXPECT_EQ(settings.viewLogFont.lfWidth, 0);
    ASSERT_TRUE(settings.viewFont.has_value());
    EXPECT_EQ(*settings.viewFont, settings.viewLogFont);
    EXPECT_TRUE(grid()->GetChanged(ViewFont, 1));
    // No check was recorded for the view font cell.
    EXPECT_TRUE(devices.checked.empty()); // the font is the program's own: no module is asked
}

TEST_F(PropertyPageTest, KeyboardOpensTheValueOfTheCurrentRow) {
    grid()->setFocus();
    // SelectRow makes Unit current without a click, so F2 must open the editor from the current
    // row alone.
    grid()->SelectRow(Unit);
    QTest::keyClick(grid(), Qt::Key_F2);
    // Two steps down from "uS" is expected to reach "S", one past the "mS" the mouse case picks.
    chooseInList(grid()->GetInPlaceList(), 2);
    settle();
    EXPECT_EQ(grid()->GetItemText(Unit, 1), "S");
}

// Two devices' selected signals in one sheet: the pen width they disagree on shows "Different";
// the width chosen then goes to both.
TEST(PropertySetupSheet, SelectedSignalsOfTwoDevicesDifferAndTakeOneValue) {
    BundleScope bundle("YMSO_ENU");
    corvanta::displayGate()->set();
    // Builds a module text with two items. Only the high line's width and colour vary between the
    // devices.
    const auto text = [](const char* width, const char* colour) {
        return std::string("#DEFAULT\n10\n{\n#Item\n3\n{\n#ItemName\nHigh line,") + width +
               ",    \n#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,2,1\n#Column\n2,0," + colour +
               ",4,1\n#ComboBoxData\n1,26,31,37\n}\n#Item\n3\n{\n#ItemName\nShow name,Yes,    \n"
               "#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,3,1\n#Column\n2,0,16777215,-1,1\n"
               "#ComboBoxData\nYes,No\n}\n}\n";
    };
    TextDevices devices;
    // The two devices disagree on width (26 and 37) and colour (255 and 65280), and agree on
    // "Yes". So only row 0's value and colour cells are different.
    devices.selected = {text("26", "255"), text("37", "65280")};
    CProperty sheet(QStringLiteral("Property Setup"), nullptr, 0, 0, -1, nullptr, &devices);
    CPropertyListCtrl* grid = sheet.page()->grid();
    // The sheet fills its grid in its constructor, before it is shown.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_TRUE(grid->GetDifferent(0, 1));
    EXPECT_TRUE(grid->GetDifferent(0, 2));
    EXPECT_FALSE(grid->GetDifferent(1, 1));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    saveScreenshot(sheet, QStringLiteral("property-setup-different.png"));

    QRect cell;
    ASSERT_TRUE(grid->GetCellRect(0, 1, CPropertyListCtrl::LVIR_BOUNDS, &cell));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    chooseInList(grid->GetInPlaceList(), 2); // "26" is current: two down is "37"
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->GetItemText(0, 1), "37");
    // Choosing a value for every selected signal clears the different mark on that cell only.
    EXPECT_FALSE(grid->GetDifferent(0, 1));
    EXPECT_TRUE(devices.checked.empty()); // selected signals are not checked edit by edit

    QTest::mouseClick(sheet.findChild<CFlatButton*>(QStringLiteral("1")), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_EQ(devices.applied.size(), 2u);
    for (const auto& [device, applied] : devices.applied) {
        EXPECT_NE(applied.find("#SubItem\n1,2,37,16777215,1,0\n"), std::string::npos) << device;
        // Column 2 was never edited. It keeps its different flag, the trailing 1, and the first
        // device's colour 255.
        EXPECT_NE(applied.find("#SubItem\n2,4,    ,255,0,1\n"), std::string::npos) << device; // still different
    }
    EXPECT_EQ(devices.panes.back(), -1); // no tree asked: every pane
}

// What a cell shows, read off the screen.
TEST(PropertyGridDrawing, MarksDisabledCellsAndSpacers) {
    BundleScope bundle("YMSO_ENU");
    CPropertyListCtrl grid;
    // Columns are given as "title,width" pairs separated by semicolons.
    grid.InsertColumns(QStringLiteral("Item,120;Value,120;Color,120"));
    grid.resize(380, 200);
    // A row's cells come from comma-separated text; the call returns the index of the new row.
    const int spacer = grid.AddRowFromText(QStringLiteral("Spacer,hidden text,x"));
    grid.SetCellInfo(spacer, 1, 0, 0x00FFFF, -1, false, false, true, false);
    const int grey = grid.AddRowFromText(QStringLiteral("Grey,WWWW"));
    grid.SetCellInfo(grey, 1, 0x000000, 0xFFFFFF, 1, false, false, false, false);
    const int colour = grid.AddRowFromText(QStringLiteral("Colour, ,    "));
    grid.SetCellInfo(colour, 2, 0xFFFFFF, 0x0000FF, 4, true, false, true, false);
    const int different = grid.AddRowFromText(QStringLiteral("Width,26"));
    grid.SetCellInfo(different, 1, 0, 0xFFFFFF, 2, false, true, true, false);
    const int line = grid.AddRowFromText(QStringLiteral("Width2,200"));
    grid.SetCellInfo(line, 1, 0x0000FF, 0xFFFFFF, 2, false, false, true, false);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QImage image = grid.viewport()->grab().toImage();
    // Counts the colours inside a cell. The alpha byte is masked off, and the outermost pixel on
    // each side is skipped, so grid lines and borders don't count.
    const auto cellPixels = [&](int row, int column) {
        QRect rect;
        grid.GetCellRect(row, column, CPropertyListCtrl::LVIR_BOUNDS, &rect);
        std::map<QRgb, int> counts;
        // QRect's bottom() and right() are the last pixel inside, so stopping before them leaves
        // out the cell's edge on all four sides.
        for (int y = rect.top() + 1; y < rect.bottom(); ++y)
            for (int x = rect.left() + 1; x < rect.right(); ++x)
                ++counts[image.pixel(x, y) & 0xFFFFFF];
        return counts;
    };
    // A spacer shows its background only, whatever its text.
    EXPECT_EQ(cellPixels(spacer, 1).size(), 1u);
    EXPECT_EQ(cellPixels(spacer, 1).begin()->first, 0xFFFF00u); // 0x00FFFF as a COLORREF is yellow
    // A disabled cell writes grey, never black.
    const auto greyCell = cellPixels(grey, 1);
    EXPECT_TRUE(greyCell.count(0x808080));
    EXPECT_FALSE(greyCell.count(0x000000));
    // A colour cell is painted in its colour.
    EXPECT_GT(cellPixels(colour, 2)[0xFF0000], 100);
    // A line width in 0.01 mm: 2 mm is several rows of black pixels.
    EXPECT_GT(cellPixels(line, 1)[0x000000], 3 * 100);
    // "Different" instead of the line.
    EXPECT_LT(cellPixels(different, 1)[0x000000], 100);
}

TEST(PropertyGridHeader, WidthsComeBackOnlyForTheSameColumns) {
    CPropertyListCtrl grid;
    grid.InsertColumns(QStringLiteral("Item,300;Pixel/Value,100;Color,100"));
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.columnWidth(0), 300);
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "Pixel/Value");
    // Header titles are centred horizontally, whatever their vertical alignment.
    EXPECT_EQ(grid.horizontalHeaderItem(1)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    auto writer = corvanta::io::ByteWriter::toMemory();
    ASSERT_TRUE(grid.GetHeaderCtrl()->Serialize(writer));
    // Three columns are written as 16 bytes.
    EXPECT_EQ(writer.bytes().size(), 16u);

    grid.setColumnWidth(0, 50);
    auto reader = corvanta::io::ByteReader::fromMemory(writer.bytes().data(), writer.bytes().size());
    // Loading gives back the stored width 300, over the 50 set after saving.
    ASSERT_TRUE(grid.GetHeaderCtrl()->Load(reader));
    EXPECT_EQ(grid.columnWidth(0), 300);

    CPropertyListCtrl two;
    two.InsertColumns(QStringLiteral("A,10;B,20"));
    auto again = corvanta::io::ByteReader::fromMemory(writer.bytes().data(), writer.bytes().size());
    // Load still reports success when the column count differs; it only leaves the widths as they
    // were.
    ASSERT_TRUE(two.GetHeaderCtrl()->Load(again));
    EXPECT_EQ(two.columnWidth(0), 10); // three widths for two columns: ignored
}

// The view settings sheet over settings of the test's own.
class ViewSheetTest : public ::testing::Test {
protected:
    ViewSheetTest() {
        // Set before any sheet is opened, so the first row shows this background and the grid row
        // shows "On".
        settings.viewBkColor = 0x454545;
        settings.showGrid = 1;
    }
    // Can be called again: make_unique replaces the previous sheet, and a new one is built from
    // the current settings.
    void open() {
        sheet = std::make_unique<CViewPropertySheet>(QStringLiteral("View Settings"), nullptr, 0, settings);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    }
    CPropertyListCtrl* grid() const { return sheet->page()->grid(); }
    void click(int row, int column) {
        QRect rect;
        ASSERT_TRUE(grid()->GetCellRect(row, column, CPropertyListCtrl::LVIR_BOUNDS, &rect));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Buttons are found by object name: "1" is OK and "2" is Cancel.
    void press(const char* button) { QTest::mouseClick(sheet->findChild<CFlatButton*>(button), Qt::LeftButton); }

    CViewSettings settings;
    std::unique_ptr<CViewPropertySheet> sheet;
};

TEST_F(ViewSheetTest, SevenRowsOfTheSettings) {
    BundleScope bundle("YMSO_ENU");
    open();
    ASSERT_EQ(grid()->rowCount(), 7);
    EXPECT_EQ(grid()->horizontalHeaderItem(0)->text(), "Item");
    EXPECT_EQ(grid()->GetItemText(0, 0), "View background colour");
    EXPECT_EQ(grid()->GetCellColor(0, 1, true), 0x454545u);
    // The background row uses cell type 4, the type the colour cells of the module text carry.
    EXPECT_EQ(grid()->GetCellType(0, 1), 4);
    EXPECT_EQ(grid()->GetItemText(4, 1), "On");
    EXPECT_EQ(grid()->GetValueList(4), "On,Off");
    // The last row follows whatever the settings object holds, so the test does not fix its value.
    EXPECT_EQ(grid()->GetItemText(6, 1), settings.autoDockDeviceBar ? "On" : "Off");
    saveScreenshot(*sheet, QStringLiteral("view-settings.png"));
}

TEST_F(ViewSheetTest, OkStoresTheChangedRowsAndCancelNothing) {
    BundleScope bundle("YMSO_ENU");
    open();
    answerColourDialog(QStringLiteral("#102030"));
    click(0, 1);
    // The colour dialog closes before this click, so the list opens on a page with no editor left.
    click(4, 1);
    chooseInList(grid()->GetInPlaceList(), 1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->GetItemText(4, 1), "Off");
    press("2"); // Cancel
    // Cancel writes nothing back: the colour chosen and the grid turned "Off" are both dropped.
    EXPECT_EQ(settings.viewBkColor, 0x454545u);
    EXPECT_EQ(settings.showGrid, 1);

    open();
    // Answering with the colour the row already holds does not mark the cell changed.
    answerColourDialog(QStringLiteral("#454545")); // the same colour: not a change
    click(0, 1);
    answerColourDialog(QStringLiteral("#102030"));
    // The second row is the time bar background and takes the new colour.
    click(1, 1);
    click(4, 1);
    chooseInList(grid()->GetInPlaceList(), 1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid()->GetChanged(0, 1));
    // OK writes back into the test's own settings object, so the changes show up in it below.
    press("1"); // OK
    // The unchanged first row leaves the view background as it was.
    EXPECT_EQ(settings.viewBkColor, 0x454545u);
    EXPECT_EQ(settings.timeBarBkColor, corvanta::RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(settings.showGrid, 0);
    // A row left untouched keeps its value through OK.
    EXPECT_EQ(settings.autoArrangedToolBar, 1);
}

TEST_F(ViewSheetTest, EveryLanguageFitsItsColumns) {
    // Each language builds a new sheet under its own bundle, so texts and widths are measured per
    // language.
    for (const char* language : {"YMSO_ENU", "YMSO_CHT", "YMSO_CHS"}) {
        SCOPED_TRACE(language);
        BundleScope bundle(language);
        open();
        const QFontMetrics metrics(grid()->font());
        for (int row = 0; row < grid()->rowCount(); ++row)
            for (int column = 0; column < 2; ++column)
                EXPECT_LE(metrics.horizontalAdvance(grid()->GetItemText(row, column)) + 4, grid()->columnWidth(column))
                    << row;
        // Row 0 must be at least as high as one line of the grid's font.
        EXPECT_GE(grid()->rowHeight(0), metrics.height());
        if (std::string(language) == "YMSO_CHT") {
            EXPECT_EQ(grid()->GetItemText(4, 1), "開");
            saveScreenshot(*sheet, QStringLiteral("view-settings-cht.png"));
        }
    }
}

} // namespace
