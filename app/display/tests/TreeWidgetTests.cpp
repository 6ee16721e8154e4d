// The instrument tree as a widget: checking rows with the mouse, expanding a bus, dragging a row's
// height, the row geometry it writes into the labels at each paint, and the texts it keeps measured
// between paints.
#include "DisplayFixture.h"

#include <QPainter>
#include <QTest>

#include <thread>

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

class TreeWidget : public ::testing::Test {
protected:
    TreeWidget() : stage(1, 1, QSize(600, 400)) {
        stage.addDevice().write(MsoSignals{});
        stage.show({});
    }
    CInstrumentTreeCtrl& tree() { return stage.tree(); }
    TreeItem* item(const std::string& name) {
        TreeItem* found = nullptr;
        tree().model().forEach([&](TreeItem* it) {
            if (it->label && it->label->Name == name)
                found = it;
        });
        return found;
    }
    QPoint inside(TreeItem* it) { return QPoint(60, tree().model().rowTop(it) + 5); }
    void click(TreeItem* it, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(&tree(), Qt::LeftButton, mods, inside(it));
        Stage::settle();
    }

    Stage stage;
};

TEST_F(TreeWidget, ClicksCheckRowsAndTheLabelsFollow) {
    TreeItem* podA = item("LAPOD A");
    TreeItem* podB = item("LAPOD B");
    TreeItem* analog = item("DSO");
    ASSERT_TRUE(podA && podB && analog);
    const int before = stage.host.sink.count(WMU_SIGNAL_TREES_REFRESH);
    click(podB);
    EXPECT_TRUE(podB->checked);
    EXPECT_EQ(podB->label->Selected, 1);
    EXPECT_FALSE(podA->checked);
    click(analog, Qt::ControlModifier);
    EXPECT_TRUE(podB->checked && analog->checked);
    click(podB, Qt::ControlModifier);
    EXPECT_FALSE(podB->checked);
    EXPECT_EQ(podB->label->Selected, 0);
    click(podA, Qt::ShiftModifier); // from the click to the first checked row
    EXPECT_TRUE(podA->checked && podB->checked && analog->checked);
    click(podB); // a plain click on one of several checked rows keeps only it
    EXPECT_TRUE(podB->checked);
    EXPECT_FALSE(podA->checked || analog->checked);
    EXPECT_GT(stage.host.sink.count(WMU_SIGNAL_TREES_REFRESH), before);
}

TEST_F(TreeWidget, TheExpanderOpensABusWithoutTouchingTheChecks) {
    TreeItem* podA = item("LAPOD A");
    click(item("DSO"));
    ASSERT_FALSE(podA->expanded);
    const int rowsBefore = tree().CountRows();
    const QPoint box(podA->record.boxX + 5, podA->record.boxY + tree().model().originY() + 5);
    QTest::mouseClick(&tree(), Qt::LeftButton, Qt::NoModifier, box);
    Stage::settle();
    EXPECT_TRUE(podA->expanded);
    EXPECT_EQ(tree().CountRows(), rowsBefore + 9);
    EXPECT_TRUE(item("DSO")->checked);
    EXPECT_FALSE(podA->checked);
    // The analog bus has no expander.
    TreeItem* analog = item("DSO");
    const QPoint analogBox(analog->record.boxX + 5, analog->record.boxY + tree().model().originY() + 5);
    QTest::mouseClick(&tree(), Qt::LeftButton, Qt::NoModifier, analogBox);
    EXPECT_FALSE(analog->expanded);
}

TEST_F(TreeWidget, ARowHeightDragStopsElevenPixelsFromTheEnds) {
    TreeItem* podB = item("LAPOD B");
    const int top = tree().model().rowTop(podB);
    const int border = top + tree().model().rowHeight(podB);
    QTest::mousePress(&tree(), Qt::LeftButton, Qt::NoModifier, QPoint(60, border));
    QTest::mouseRelease(&tree(), Qt::LeftButton, Qt::NoModifier, QPoint(60, top + 3));
    Stage::settle();
    EXPECT_EQ(podB->label->RowHeight[0], 11);
    EXPECT_EQ(podB->label->RowParam[0], Himetric::pixelsToY(12) - 200);
    const int newBorder = tree().model().rowTop(podB) + 11;
    QTest::mousePress(&tree(), Qt::LeftButton, Qt::NoModifier, QPoint(60, newBorder));
    QTest::mouseRelease(&tree(), Qt::LeftButton, Qt::NoModifier, QPoint(60, tree().height() + 50));
    Stage::settle();
    EXPECT_EQ(podB->label->RowHeight[0], tree().clientArea().bottom() - 11 - tree().model().rowTop(podB));
}

TEST_F(TreeWidget, RowsBelowTheClientAreaKeepTheirGeometryButAreNotOnScreen) {
    item("LAPOD A")->expanded = true;
    item("LAPOD B")->expanded = true;
    stage.repaintTrees();
    const SignalLabel& analog = *stage.host.devices[0]->analog;
    const int top = tree().model().rowTop(item("DSO"));
    ASSERT_GT(top, tree().clientArea().bottom());
    EXPECT_EQ(analog.OnScreen[0], 0);
    const RowGeometry g = RowGeometry::fromRow(analog.RowHeight[0], top + analog.RowHeight[0]);
    EXPECT_EQ(analog.RowTop[0], g.top);
    EXPECT_EQ(analog.RowParam[0], g.waveHeight);
    // A collapsed bus's members have no rows on screen.
    item("LAPOD A")->expanded = false;
    stage.repaintTrees();
    EXPECT_EQ(stage.host.devices[0]->label("LA_A3")->OnScreen[0], 0);
    EXPECT_EQ(stage.host.devices[0]->label("LA_A3")->CreatedFlag, 1);
}

// A row's frame has the pixels of the one-pixel lines it stands for, light along its top and left,
// dark along its right and bottom: Qt's own lines drawn here are the reference.
TEST_F(TreeWidget, ARowsFrameHasThePixelsOfItsOnePixelLines) {
    for (const char* name : {"DSO", "LAPOD B"}) {
        const TreeItem* row = item(name);
        ASSERT_TRUE(row && row->record.onScreen) << name;
        const QImage& picture = tree().lastPicture();
        const QRect frame(QPoint(1, row->record.top), QPoint(tree().clientArea().width() - 1, row->record.bottom));
        const QColor light = QApplication::palette().color(QPalette::Active, QPalette::Light);
        const QColor dark = QApplication::palette().color(QPalette::Active, QPalette::Dark);
        const QColor none(255, 0, 255);
        QImage reference(picture.size(), picture.format());
        reference.fill(none);
        {
            QPainter p(&reference);
            p.setPen(light);
            p.drawLine(frame.left(), frame.top(), frame.right() - 1, frame.top());
            p.drawLine(frame.left(), frame.top(), frame.left(), frame.bottom() - 1);
            p.setPen(dark);
            p.drawLine(frame.right(), frame.top(), frame.right(), frame.bottom());
            p.drawLine(frame.left(), frame.bottom(), frame.right(), frame.bottom());
        }
        int lined = 0;
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x)
                if (reference.pixel(x, y) != none.rgb()) {
                    ++lined;
                    ASSERT_EQ(picture.pixel(x, y), reference.pixel(x, y)) << name << " at " << x << "," << y;
                }
        EXPECT_EQ(lined, 2 * (frame.width() + frame.height()) - 4) << name; // the four lines, nothing more
    }
}

TEST(TreeRows, TwoTreesWriteTheirOwnRowGeometry) {
    Stage stage(2, 1, QSize(500, 300));
    TestDevice& d = stage.addDevice();
    d.write(MsoSignals{});
    for (SignalLabel* l : d.h.SignalLabelArray)
        l->RowHeight[1] = 40;
    stage.show({});
    const SignalLabel& podB = *d.label("LAPOD B");
    EXPECT_EQ(podB.OnScreen[0], 1);
    EXPECT_EQ(podB.OnScreen[1], 1);
    EXPECT_EQ(podB.RowParam[0], Himetric::pixelsToY(28) - 200);
    EXPECT_EQ(podB.RowParam[1], Himetric::pixelsToY(41) - 200);
    EXPECT_NE(podB.RowTop[0], podB.RowTop[1]);
}

TEST(TreeRows, ADeviceTabShowsOnlyThatDevice) {
    Stage stage(1, 1, QSize(500, 400));
    stage.addDevice().write(MsoSignals{});
    stage.addDevice().write(MsoSignals{});
    stage.show({});
    EXPECT_EQ(stage.tree().CountRows(), 6);
    stage.host.settings.SetDeviceTabIndex(2);
    stage.repaintTrees();
    EXPECT_EQ(stage.tree().CountRows(), 3);
    int device = -1;
    stage.tree().GetLabelAtRow(0, &device);
    EXPECT_EQ(device, 1);
    EXPECT_EQ(stage.host.devices[0]->label("LAPOD B")->OnScreen[0], 0);
}

TEST(TreeRows, AnEmptyTreePaintsAndIgnoresTheMouse) {
    Stage stage(1, 1, QSize(300, 200));
    stage.show({});
    EXPECT_EQ(stage.tree().CountRows(), 0);
    QTest::mouseClick(&stage.tree(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseClick(&stage.tree(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    Stage::settle();
    EXPECT_FALSE(stage.tree().lastPicture().isNull());
}

// ---- Texts kept between paints ------------------------------------------------------------------

TreeItem* itemOf(CInstrumentTreeCtrl& tree, const std::string& name) {
    TreeItem* found = nullptr;
    tree.model().forEach([&](TreeItem* it) {
        if (it->label && it->label->Name == name)
            found = it;
    });
    return found;
}

// Changes of what the tree shows as an item's text: a rename of a row on screen and of one below the
// client area, a label that asks for its device's short name, and that name changed.
void changeTexts(Stage& stage) {
    CInstrumentTreeCtrl& tree = stage.tree();
    itemOf(tree, "LAPOD B")->text = "LAPOD B, renamed to a name far wider than the tree";
    itemOf(tree, "DSO")->text = "DSO, renamed below the client area";
    itemOf(tree, "LA_A3")->label->SketchName = 0;
    stage.host.devices[0]->h.strSketchName = "MIXEDSIGNAL0";
}

// A tree that already painted its items measures and draws them after those changes exactly as a
// tree whose first paint shows the changed texts: the kept widths and texts follow every change.
TEST(TreeTexts, ARepaintAfterTextChangesMatchesAFirstPaintOfTheChangedTexts) {
    const std::vector<std::string> expanded{"LAPOD A", "LAPOD B"};
    Stage changed(1, 1, QSize(600, 400));
    changed.addDevice().write(MsoSignals{});
    changed.show(expanded);
    const int widthBefore = changed.tree().paintedWidth();
    const QImage pictureBefore = changed.tree().lastPicture().copy();
    ASSERT_GT(changed.tree().model().rowTop(itemOf(changed.tree(), "DSO")), changed.tree().clientArea().bottom());
    changeTexts(changed);
    changed.repaintTrees();

    // The reference: the same changes made before the tree's first paint of its items.
    Stage fresh(1, 1, QSize(600, 400));
    fresh.addDevice().write(MsoSignals{});
    fresh.window->show();
    Stage::settle();
    fresh.pane().OnInitialUpdate();
    changeTexts(fresh);
    for (const std::string& name : expanded)
        itemOf(fresh.tree(), name)->expanded = true;
    fresh.repaintTrees();

    fresh.tree().model().forEach([&](TreeItem* it) {
        const TreeItem* same = itemOf(changed.tree(), it->label->Name);
        ASSERT_TRUE(same);
        EXPECT_EQ(same->record.right, it->record.right) << it->label->Name;
    });
    EXPECT_EQ(changed.tree().paintedWidth(), fresh.tree().paintedWidth());
    EXPECT_GT(changed.tree().paintedWidth(), widthBefore); // the changes did widen the tree
    EXPECT_NE(changed.tree().lastPicture(), pictureBefore);
    EXPECT_EQ(changed.tree().lastPicture(), fresh.tree().lastPicture());
}

// A row that scrolls above the client area loses its on-screen flag and keeps its geometry, and a
// paint leaves no device's mutex held (the paint holds it across its rows).
TEST(TreeRows, RowsScrolledAboveTheClientAreaAreNotOnScreenAndThePaintFreesTheDevices) {
    Stage stage(1, 1, QSize(500, 400));
    stage.addDevice().write(MsoSignals{});
    stage.addDevice().write(MsoSignals{});
    stage.show({});
    TreeItem* first = stage.tree().model().topLevel().front().get();
    ASSERT_EQ(first->label->OnScreen[0], 1);
    stage.tree().setVerticalPosition(2);
    stage.repaintTrees();
    const int top = stage.tree().model().rowTop(first);
    ASSERT_LT(top, 0);
    EXPECT_EQ(first->label->OnScreen[0], 0);
    const RowGeometry g = RowGeometry::fromRow(first->label->RowHeight[0], top + first->label->RowHeight[0]);
    EXPECT_EQ(first->label->RowTop[0], g.top);
    EXPECT_EQ(first->label->RowBottom[0], g.bottom);
    int onScreen = 0;
    stage.tree().model().forEach([&](TreeItem* it) { onScreen += it->label->OnScreen[0]; });
    EXPECT_EQ(onScreen, stage.tree().CountOnScreenRows());
    EXPECT_EQ(onScreen, stage.tree().CountRows() - 2);

    for (const auto& device : stage.host.devices) {
        bool free = false;
        std::thread other([&] {
            free = device->h.hFreeMutex->lock(5000); // a render worker may hold it a moment
            if (free)
                device->h.hFreeMutex->unlock();
        });
        other.join();
        EXPECT_TRUE(free) << device->h.strSketchName;
    }
}

} // namespace
