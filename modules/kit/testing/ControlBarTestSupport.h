#pragma once
// The control-bar tests' set-up every module shares (header-only, for test programs that link the
// kit's pages and the shared controls' test support): a main window for the bars, the pages'
// message boxes recorded, bars opened as the device manager opens them; and a page driven as a
// user drives it.
#include "TestSupport.h"

#include "controls/SizingControlBar.h"
#include "kit/DeviceModuleApp.h"
#include "kit/pages/KnobCtrl.h"
#include "kit/pages/PageMessageBox.h"
#include "kit/pages/ScopeNormalPage.h"
#include "resources/LanguageBundle.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvanta::test {

class BarTestFrame {
public:
    // A shown, active main window (so that the keyboard focus moves as it does for a user);
    // message boxes are recorded in boxes, questions answered from answers (No when empty).
    void setUp() {
        frame = std::make_unique<QMainWindow>();
        frame->setWindowTitle(QStringLiteral("Corvanta"));
        auto* view = new QLabel(QStringLiteral("waveform view"));
        view->setAlignment(Qt::AlignCenter);
        frame->setCentralWidget(view);
        frame->setGeometry(40, 30, 1100, 760);
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        settle();
        m_previousRunner = pagebox::setRunner([this](QWidget*, const QString& text, bool question) {
            boxes.push_back(text);
            if (!question)
                return true;
            const bool answer = !answers.empty() && answers.front();
            if (!answers.empty())
                answers.pop_front();
            return answer;
        });
    }

    // After the devices' bars were closed: no bar is left.
    void tearDown() {
        pagebox::setRunner(m_previousRunner);
        frame.reset();
        EXPECT_EQ(CSizingControlBar::BarListSize(), 0u);
    }

    // The device's bar in the frame, as the device manager creates it (the bars closed since are
    // dropped from its list first). Null when none was made.
    CSizingControlBar* openBar(CDeviceModuleApp& device, MessageTarget kivaroPage, int n, int mode) {
        std::erase_if(hostBars, [](CSizingControlBar* b) { return CSizingControlBar::IndexInBarList(b) < 0; });
        CSizingControlBar* bar = device.CreateThisDeviceCtrlDialog(frame.get(), kivaroPage, hostBars, n, mode);
        settle();
        return bar;
    }

    // Where a bar opened floating stands: the corner that centres a 700 x 400 window on the frame,
    // whatever the bar's own size.
    QPoint floatingCorner() const {
        const QPoint centre = frame->mapToGlobal(QPoint(frame->width() / 2, frame->height() / 2));
        return {std::max(0, centre.x() - 350), std::max(0, centre.y() - 200)};
    }

    std::unique_ptr<QMainWindow> frame;
    std::vector<CSizingControlBar*> hostBars;
    std::vector<QString> boxes;
    std::deque<bool> answers;

private:
    pagebox::Runner m_previousRunner;
};

// A module's device tests (DeviceTest, a ModuleDeviceTest) with the bar test frame and the module's
// language bundle, loaded from a folder. Each device made for a test is handed to listed(), which
// gives it the bundle; its bar is closed at the end (which ends its threads), as the device manager
// removes a device.
template <class DeviceTest> class ControlBarTestOf : public DeviceTest, protected BarTestFrame {
protected:
    using Device = typename DeviceTest::Device;

    ControlBarTestOf(std::string bundleFolder, std::string bundleName)
        : m_bundleFolder(std::move(bundleFolder)), m_bundleName(std::move(bundleName)) {}

    void SetUp() override {
        DeviceTest::SetUp();
        bundle = LanguageBundle::loadFrom(m_bundleFolder, m_bundleName);
        ASSERT_TRUE(bundle);
        BarTestFrame::setUp();
    }

    void TearDown() override {
        for (Device* d : m_made)
            d->app->CloseThisDeviceBar();
        m_made.clear();
        BarTestFrame::tearDown();
        DeviceTest::TearDown();
    }

    Device& listed(Device& d) {
        d.block->hinstHardWareLibrary = bundle;
        m_made.push_back(&d);
        return d;
    }

    // Opened once: connect status 1, the instrument closed again.
    static void connect(Device& d) {
        ASSERT_TRUE(d.app->GetDevice());
        d.app->CloseUSB();
        ASSERT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    }

    // The device's bar, as its module has it after the device manager opened it; null when none.
    auto* openBar(Device& d, int n, int mode) {
        return BarTestFrame::openBar(*d.app, DeviceTest::kKivaroPage, n, mode) ? d.app->ControlBar() : nullptr;
    }

    QString text(unsigned int id) const { return QString::fromStdString(bundle->loadString(id)); }

    std::shared_ptr<const LanguageBundle> bundle;

private:
    std::string m_bundleFolder;
    std::string m_bundleName;
    std::vector<Device*> m_made;
};

// A Normal page's controls used with the mouse and the keys (a fixture may derive from it and set
// its page once the page exists).
class PageInput {
public:
    explicit PageInput(const CScopeNormalPage* page = nullptr) : m_page(page) {}
    void setInputPage(const CScopeNormalPage* page) { m_page = page; }

    template <class W = QWidget> W* item(int id) const {
        auto* w = qobject_cast<W*>(m_page->GetDlgItem(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    void click(int id) const {
        QWidget* w = item(id);
        m_page->scrollArea()->ensureWidgetVisible(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QCoreApplication::processEvents();
    }
    // Steps a combo box with the arrow keys to the entry, as a user does with the list closed.
    void choose(int id, int index) const {
        auto* combo = item<QComboBox>(id);
        combo->setFocus();
        for (int guard = 0; combo->currentIndex() != index && guard < 40; ++guard)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(combo->currentIndex(), index) << id;
    }
    // Types into an edit box and ends the edit with the key.
    void type(int id, const QString& text, Qt::Key end = Qt::Key_Return) const {
        auto* edit = item<QLineEdit>(id);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, end);
        QCoreApplication::processEvents();
    }
    void keys(int id, Qt::Key key, int times) const {
        QWidget* w = item(id);
        m_page->scrollArea()->ensureWidgetVisible(w);
        w->setFocus();
        for (int i = 0; i < times; ++i)
            QTest::keyClick(w, key);
    }
    QString comboText(int id) const { return item<QComboBox>(id)->currentText(); }
    QString editText(int id) const { return item<QLineEdit>(id)->text(); }
    QString buttonText(int id) const { return item(id)->property("text").toString(); }
    // Each knob's middle shows the text of its edit (pairs of knob and edit ids); after names the
    // step that came before.
    void expectKnobsShowTheirEdits(std::initializer_list<std::pair<int, int>> knobsAndEdits, const char* after) const {
        for (const auto& [knob, edit] : knobsAndEdits)
            EXPECT_EQ(item<CKnobCtrl>(knob)->ValueText().toStdString(), editText(edit).toStdString())
                << after << ", knob " << knob;
    }

private:
    const CScopeNormalPage* m_page;
};

// An edit's value refused, then the next value typed as a user goes on typing: straight after the
// refusal, nothing selected by hand.
struct RefusedThenTaken {
    const char* name;
    int edit;                    // control id
    const char* refused;         // typed over the edit's text, ended with Enter: refused
    bool message;                // the refusal says why in a message box
    const char* next;            // typed straight after, ended with Enter: taken
    const char* shown;           // what the edit shows then
    std::function<bool()> taken; // the value reached the device's settings
};

// The next value replaces the refused text (it is not appended to it), is taken and shown as taken.
inline void expectRefusedTextReplaced(QLineEdit* edit, const RefusedThenTaken& c, const std::vector<QString>& boxes) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(edit->isEnabled() && !edit->isReadOnly());
    const std::size_t before = boxes.size();
    const std::size_t refusal = before + (c.message ? 1 : 0);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::fromUtf8(c.refused));
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.size(), refusal) << "the refusal's message";
    ASSERT_TRUE(edit->hasFocus()) << "the refused edit takes the focus back";
    QTest::keyClicks(edit, QString::fromUtf8(c.next));
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.size(), refusal) << "refused again: " << boxes.back().toStdString();
    EXPECT_EQ(edit->text().toStdString(), c.shown);
    EXPECT_TRUE(c.taken()) << "the value typed after the refusal is taken";
}

} // namespace corvanta::test
