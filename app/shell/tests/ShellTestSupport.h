#pragma once
#include "resources/Resources.h"
#include "shell/ShellUi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Runs the event loop until the condition holds or the time is up; the condition's last value.
template <class Condition> bool waitUntil(Condition condition, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Counts the paint events of the widgets it watches: what a change repainted, and a condition to
// wait on for a paint to have happened.
class PaintCounter : public QObject {
public:
    void watch(QWidget* widget) {
        widget->installEventFilter(this);
        m_counts[widget] = 0;
    }
    int operator[](const QWidget* widget) const { return m_counts.at(widget); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++m_counts[object];
        return false;
    }

private:
    std::map<const QObject*, int> m_counts;
};

// Makes one of the main program's bundles current for a test.
class BundleScope {
public:
    explicit BundleScope(const std::string& name) : m_bundle(corvanta::LanguageBundle::load(name)), m_scope(m_bundle) {
        EXPECT_TRUE(m_bundle) << name << " in " << corvanta::resources::languageDirectory();
    }
    const std::shared_ptr<const corvanta::LanguageBundle>& bundle() const { return m_bundle; }

private:
    std::shared_ptr<const corvanta::LanguageBundle> m_bundle;
    corvanta::ResourceScope m_scope;
};

// Records the message boxes instead of showing them, answering each with its default button.
class BoxRecorder {
public:
    BoxRecorder() {
        corvanta::shell::setMessageBoxObserver([this](const corvanta::shell::MessageBoxRequest& box) {
            boxes.push_back(box);
            return box.defaultButton;
        });
    }
    ~BoxRecorder() { corvanta::shell::setMessageBoxObserver({}); }
    std::vector<corvanta::shell::MessageBoxRequest> boxes;
};

// Saves a screenshot of the widget to $CORVANTA_SCREENS_DIR/<name>, else to screens/ in the
// working folder (ctest runs the tests in the build folder).
inline void saveScreenImage(const QImage& image, const QString& name) {
    QString dir = QString::fromLocal8Bit(qgetenv("CORVANTA_SCREENS_DIR"));
    if (dir.isEmpty())
        dir = QDir::current().filePath(QStringLiteral("screens"));
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(QDir(dir).filePath(name))) << name.toStdString();
}
inline QImage saveScreenshot(QWidget& widget, const QString& name) {
    const QImage image = widget.grab().toImage();
    saveScreenImage(image, name);
    return image;
}
