/*
 * Tests the language dialog through CParlanzaApp::DoParlanzaDlg. A modal runner shows the dialog,
 * performs a scripted action on it and returns its result instead of entering exec. The fixture's
 * destructor clears the runner, the language directory and the current bundle, so each test starts
 * from the defaults. The cases cover which index comes back for OK, Cancel and unknown indexes,
 * that the dialog uses its own bundle and restores the caller's, and that no dialog appears when
 * the bundle is missing.
 */
#include "LanguageDlg.h"
#include "ParlanzaApp.h"

#include "ToolsTestSupport.h"

#include "controls/ImageComboBox.h"
#include "resources/Resources.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using corvanta::tooltest::saveScreen;

namespace {

// Drives the dialog instead of a user: the runner sees it shown and acts on it.
class LanguageDialogTest : public ::testing::Test {
protected:
    ~LanguageDialogTest() override {
        CParlanzaApp::setModalRunner({});
        corvanta::resources::setLanguageDirectory(std::string());
        corvanta::resources::setCurrent(nullptr);
    }

    int choose(int current, const std::function<void(CLanguageDlg&)>& act) {
        // The runner captures act by reference and is used only within this call. result() is
        // whatever accept or reject set, and 0 (Rejected) if the action closed nothing.
        CParlanzaApp::setModalRunner([&](QDialog& dialog) {
            auto& language = static_cast<CLanguageDlg&>(dialog);
            language.show();
            act(language);
            return dialog.result();
        });
        CParlanzaApp app;
        return app.DoParlanzaDlg(current);
    }
};

TEST_F(LanguageDialogTest, OkReturnsAChangedChoiceOnlyCancelNeverDoes) {
    const auto pick = [](int position) {
        return [position](CLanguageDlg& d) { d.combo()->setCurrentIndex(position); };
    };
    const auto ok = [](CLanguageDlg& d) { d.okButton()->click(); };
    const auto cancel = [](CLanguageDlg& d) { d.cancelButton()->click(); };
    struct Case {
        const char* what;
        int current;
        std::function<void(CLanguageDlg&)> pickStep; // null: the choice is left as shown
        std::function<void(CLanguageDlg&)> end;
        int expected;
    };
    const Case cases[] = {
        {"OK without a change", 0, nullptr, ok, 0},
        {"OK without a change, unknown index", 7, nullptr, ok, 7},
        {"the flag of item 2 and OK", 0, pick(2), ok, 2},
        {"English from Traditional Chinese", 0, pick(1), ok, 1},
        {"Cancel after a change", 1, pick(2), cancel, 1},
        {"unknown index, then a flag and OK", 7, pick(0), ok, 0},
        {"picked away and back", 1,
         [](CLanguageDlg& d) {
             d.combo()->setCurrentIndex(0);
             d.combo()->setCurrentIndex(1);
         },
         ok, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int result = choose(c.current, [&](CLanguageDlg& dialog) {
            if (c.pickStep)
                c.pickStep(dialog);
            c.end(dialog);
        });
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(LanguageDialogTest, ShowsItsOwnTextsAndFlagsAndPutsTheCallersBundleBack) {
    // The caller's bundle has a single string, so its being current again afterwards can be
    // checked by identity.
    const auto caller = corvanta::LanguageBundle::fromText("Caller", "1\tCaller's OK\n");
    corvanta::resources::setCurrent(caller);
    bool checked = false;
    const int result = choose(0, [&](CLanguageDlg& dialog) {
        checked = true;
        EXPECT_EQ(corvanta::resources::current()->name(), "Parlanza");
        EXPECT_EQ(dialog.windowTitle(), "Language Select Dialog");
        // The label is found by its resource id, which the dialog uses as its object name.
        EXPECT_EQ(dialog.findChild<QWidget*>("19001")->property("text").toString(), "Language :");
        EXPECT_EQ(dialog.okButton()->text(), "OK");
        EXPECT_EQ(dialog.cancelButton()->text(), "Cancel");
        ASSERT_EQ(dialog.combo()->count(), 3);
        EXPECT_EQ(dialog.combo()->itemText(2), "2");
        EXPECT_EQ(dialog.combo()->currentIndex(), 0);

        // Three flags of 150 x 18, white made transparent; each differs from the others.
        ASSERT_EQ(dialog.flags().count(), 3);
        EXPECT_EQ(dialog.flags().imageSize(), QSize(150, 18));
        for (int i = 0; i < 3; ++i) {
            const QImage flag = dialog.flags().image(i);
            EXPECT_EQ(qAlpha(flag.pixel(149, 0)), 0) << i;   // the white margin
            EXPECT_EQ(qAlpha(flag.pixel(10, 12)), 255) << i; // inside the flag
        }
        EXPECT_NE(dialog.flags().image(0), dialog.flags().image(1));
        EXPECT_NE(dialog.flags().image(1), dialog.flags().image(2));

        // The closed combo shows the flag of the chosen language: red for Traditional Chinese.
        QImage shown = dialog.combo()->grab().toImage();
        // This point, an eighth of the way across and just below the middle of the closed combo,
        // falls inside the drawn flag of item 0.
        const QColor field = shown.pixelColor(shown.width() / 8, shown.height() / 2 + 4);
        EXPECT_GT(field.red(), 150);
        EXPECT_LT(field.blue(), 120);

        // The screenshot: the dialog with its list open below it.
        dialog.combo()->showPopup();
        QAbstractItemView* list = dialog.combo()->view();
        const QImage dialogImage = dialog.grab().toImage();
        const QImage listImage = list->grab().toImage();
        // The dialog goes on top and the open list 6 pixels below it, aligned with the combo's
        // left edge, all on white.
        QImage both(std::max(dialogImage.width(), listImage.width()), dialogImage.height() + listImage.height() + 6,
                    QImage::Format_ARGB32);
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawImage(0, 0, dialogImage);
        painter.drawImage(dialog.combo()->geometry().left(), dialogImage.height() + 6, listImage);
        painter.end();
        EXPECT_TRUE(saveScreen(both, QStringLiteral("language-dialog.png")));
        dialog.combo()->hidePopup();
        // Rejecting makes the result Rejected, so the given index 0 comes back.
        dialog.reject();
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(corvanta::resources::current(), caller);
}

TEST_F(LanguageDialogTest, WithoutItsBundleNoDialogAndMinusOne) {
    QTemporaryDir empty;
    // An empty folder makes the own bundle fail to load, so DoParlanzaDlg returns before building
    // the dialog and the runner never runs.
    corvanta::resources::setLanguageDirectory(empty.path().toStdString());
    bool shown = false;
    EXPECT_EQ(choose(1, [&](CLanguageDlg&) { shown = true; }), -1);
    EXPECT_FALSE(shown);
}

} // namespace
