/*
 * Tests of CShrinkingPropSheet, a tabbed sheet that calls a page's OnInitDialog only when the page
 * is first shown. The sheet sizes itself to the first page's designed size. TestPage supplies a
 * natural size (sizeHint) and a designed size (templateSize), and counts initialisations and
 * activations. Its mayLeave flag answers OnKillActive, so tests can refuse a page change. Each
 * test removes its pages before the sheet goes out of scope, or deletes them itself, because the
 * sheet never owns them.
 */
#include "TestSupport.h"
#include "kit/pages/ColorTabCtrl.h"
#include "kit/pages/PropertyPage.h"
#include "kit/pages/ShrinkingPropSheet.h"

#include <QPointer>
#include <gtest/gtest.h>

using corvanta::PropertyPage;

namespace {

// A page of a given natural size and designed size that counts its notifications.
class TestPage : public PropertyPage {
public:
    TestPage(const QString& caption, QSize natural, QSize designed)
        : PropertyPage(caption), m_natural(natural), m_designed(designed) {}
    QSize sizeHint() const override { return m_natural; }
    QSize templateSize() const override { return m_designed; }
    bool OnInitDialog() override {
        ++inits;
        return true;
    }
    bool OnSetActive() override {
        ++activations;
        return true;
    }
    // Returning false here makes the sheet keep this page active.
    bool OnKillActive() override { return mayLeave; }

    int inits = 0;
    int activations = 0;
    bool mayLeave = true;

private:
    QSize m_natural;
    QSize m_designed;
};

// This returns the height of the first tab, which is where the page area starts. It needs at least
// one tab.
int tabHeight(const CShrinkingPropSheet& sheet) {
    return sheet.GetTabControl()->tabRect(0).height();
}

TEST(ShrinkingPropSheet, CreatesOnlyTheFirstPageAndTheOthersWhenShown) {
    TestPage normal(QStringLiteral("Normal"), {300, 200}, {300, 200});
    TestPage probe(QStringLiteral("Probe"), {300, 200}, {300, 200});
    CShrinkingPropSheet sheet;
    sheet.AddPage(&normal);
    sheet.AddPage(&probe);
    // A page that is already in the sheet is ignored, and so is null; the count stays 2.
    sheet.AddPage(&normal); // already in: ignored
    sheet.AddPage(nullptr);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(normal.inits, 0);

    ASSERT_TRUE(sheet.Create(nullptr));
    // A second Create on a created sheet fails.
    EXPECT_FALSE(sheet.Create(nullptr));
    EXPECT_EQ(sheet.GetActivePage(), &normal);
    EXPECT_EQ(normal.inits, 1);
    EXPECT_EQ(probe.inits, 0);
    EXPECT_EQ(sheet.GetTabControl()->count(), 2);
    EXPECT_EQ(sheet.GetTabControl()->tabText(1), QStringLiteral("Probe"));
    EXPECT_EQ(sheet.GetTabControl()->GetDrawMode(), 2);
    EXPECT_EQ(CColorTabCtrl::GetLookFlags(), 3u);

    // The user picks the second tab: created then, once.
    sheet.GetTabControl()->setCurrentIndex(1);
    EXPECT_EQ(sheet.GetActivePage(), &probe);
    EXPECT_EQ(probe.inits, 1);
    EXPECT_EQ(probe.activations, 1);
    EXPECT_TRUE(probe.isVisibleTo(&sheet));
    EXPECT_FALSE(normal.isVisibleTo(&sheet));
    // Returning to a page that is already created calls OnSetActive again but not OnInitDialog.
    sheet.SetActivePage(0);
    sheet.SetActivePage(1);
    EXPECT_EQ(probe.inits, 1);
    EXPECT_EQ(probe.activations, 2);

    // A page that refuses to be left stays, its tab too.
    probe.mayLeave = false;
    // A refused change fails through SetActivePage and through a tab click alike. The click is
    // reverted, so the current tab index stays 1.
    EXPECT_FALSE(sheet.SetActivePage(0));
    sheet.GetTabControl()->setCurrentIndex(0);
    EXPECT_EQ(sheet.GetActivePage(), &probe);
    EXPECT_EQ(sheet.GetTabControl()->currentIndex(), 1);
    probe.mayLeave = true;

    // A new caption renames the tab.
    probe.setCaption(QStringLiteral("Probes"));
    EXPECT_EQ(sheet.GetTabControl()->tabText(1), QStringLiteral("Probes"));
    // After the first removal the remaining page moves to index 0, so index 0 is removed twice.
    sheet.RemovePage(0);
    sheet.RemovePage(0);
}

struct FitCase {
    const char* name;
    QSize largest;  // natural size of the second (largest) page
    QSize designed; // designed size of the first page
};

class SheetFit : public ::testing::TestWithParam<FitCase> {};

// The second page's larger natural size does not matter. With designed 300x200 and 25 px tabs, the
// "shrinks" case gives a first page of 300x200 and a sheet of 305x230, and the tab control matches
// the sheet.
TEST_P(SheetFit, TheSheetTakesTheFirstPagesDesignedSize) {
    const FitCase c = GetParam();
    TestPage first(QStringLiteral("Normal"), c.designed, c.designed);
    TestPage second(QStringLiteral("Probe"), c.largest, c.largest);
    CShrinkingPropSheet sheet;
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    ASSERT_TRUE(sheet.Create(nullptr));
    EXPECT_EQ(first.size(), c.designed) << c.name;
    EXPECT_EQ(sheet.size(), QSize(c.designed.width() + 5, tabHeight(sheet) + c.designed.height() + 5)) << c.name;
    EXPECT_EQ(sheet.GetTabControl()->size(), sheet.size()) << c.name;
    sheet.RemovePage(&second);
    sheet.RemovePage(&first);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SheetFit,
                         ::testing::Values(FitCase{"shrinks", {500, 400}, {300, 200}},
                                           FitCase{"grows", {200, 100}, {320, 240}},
                                           FitCase{"equal", {300, 200}, {300, 200}},
                                           FitCase{"mixed", {500, 100}, {300, 240}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShrinkingPropSheet, EqualSizesLeaveEveryWindowUntouched) {
    TestPage page(QStringLiteral("Normal"), {300, 200}, {300, 200});
    CShrinkingPropSheet sheet;
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create(nullptr));
    // No design to fit (an invalid size) keeps what the sheet chose: the largest page.
    TestPage undesigned(QStringLiteral("x"), {250, 150}, QSize());
    CShrinkingPropSheet other;
    other.AddPage(&undesigned);
    ASSERT_TRUE(other.Create(nullptr));
    EXPECT_EQ(undesigned.size(), QSize(250, 150));
    sheet.RemovePage(&page);
    other.RemovePage(&undesigned);
}

TEST(ShrinkingPropSheet, PageAreaKeepsAFivePixelMarginOnlyWhereThereIsRoom) {
    TestPage page(QStringLiteral("Normal"), {100, 100}, {100, 100});
    CShrinkingPropSheet sheet;
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create(nullptr));
    const int tabs = tabHeight(sheet);
    // At 200 wide and 150 below the tabs, the page gets 195x145. At 4 wide and 5 below the tabs
    // there is no room for the margin, so the page takes the whole 4x5.
    sheet.resize(200, tabs + 150);
    sheet.LayoutChildren();
    EXPECT_EQ(page.geometry(), QRect(0, tabs, 195, 145));
    sheet.resize(4, tabs + 5);
    sheet.LayoutChildren();
    EXPECT_EQ(page.geometry(), QRect(0, tabs, 4, 5));
    sheet.RemovePage(&page);
}

TEST(ShrinkingPropSheet, NeverOwnsItsPages) {
    // QPointer goes null on deletion, so the test can tell whether the sheet deleted a page.
    QPointer<TestPage> a = new TestPage(QStringLiteral("A"), {100, 100}, {100, 100});
    QPointer<TestPage> b = new TestPage(QStringLiteral("B"), {100, 100}, {100, 100});
    {
        CShrinkingPropSheet sheet;
        sheet.AddPage(a);
        sheet.AddPage(b);
        ASSERT_TRUE(sheet.Create(nullptr));
        EXPECT_EQ(a->parentWidget(), &sheet);
        // A page deleted by its maker while shown leaves the sheet; the next page becomes active.
        delete a.data();
        EXPECT_EQ(sheet.GetPageCount(), 1);
        EXPECT_EQ(sheet.GetActivePage(), b.data());
        EXPECT_EQ(sheet.GetTabControl()->count(), 1);
    }
    // The sheet is gone; the remaining page is not.
    ASSERT_FALSE(b.isNull());
    // A page still in the sheet when the sheet is destroyed is unparented and forgets its sheet,
    // and then the test deletes it.
    EXPECT_EQ(b->parentWidget(), nullptr);
    EXPECT_EQ(b->sheet(), nullptr);
    delete b.data();
}

TEST(ShrinkingPropSheet, PagesAddedAfterCreationGetTabs) {
    TestPage first(QStringLiteral("Normal"), {100, 100}, {100, 100});
    TestPage later(QStringLiteral("Later"), {100, 100}, {100, 100});
    CShrinkingPropSheet sheet;
    // A sheet can be created with no pages, and then no page is active.
    ASSERT_TRUE(sheet.Create(nullptr)); // no pages at all
    EXPECT_EQ(sheet.GetActivePage(), nullptr);
    sheet.AddPage(&first);
    // The first page added to a created sheet becomes active at once and is initialised. Later
    // pages only get tabs.
    EXPECT_EQ(sheet.GetActivePage(), &first);
    EXPECT_EQ(first.inits, 1);
    sheet.AddPage(&later);
    EXPECT_EQ(sheet.GetTabControl()->count(), 2);
    EXPECT_EQ(later.inits, 0);
    sheet.RemovePage(&first);
    // Removing the active page activates the next one, which is initialised then. Removing the
    // last page leaves none active.
    EXPECT_EQ(sheet.GetActivePage(), &later);
    EXPECT_EQ(later.inits, 1);
    sheet.RemovePage(&later);
    EXPECT_EQ(sheet.GetActivePage(), nullptr);
    sheet.RemovePage(0); // nothing left: nothing happens
}

} // namespace
