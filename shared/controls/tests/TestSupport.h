#pragma once
#include "profile/IniProfile.h"

#include <QImage>
#include <QPoint>
#include <QTemporaryDir>
#include <memory>

class QWidget;

namespace corvanta::test {

// An INI profile in a temporary folder, made the process's current profile for its lifetime.
class ScopedProfile {
public:
    ScopedProfile();
    ~ScopedProfile();
    IniProfile& profile() { return *m_profile; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<IniProfile> m_profile;
    Profile* m_previous = nullptr;
};

// Runs the event loop until posted events and zero timers (delayed layouts) have run.
void settle(int milliseconds = 30);

// Mouse events as the window system delivers them: to the widget under the point, going on to
// its parents while nobody accepts them. `point` is in `widget`'s coordinates.
void mousePress(QWidget* widget, const QPoint& point, Qt::MouseButton button = Qt::LeftButton);
void mouseRelease(QWidget* widget, const QPoint& point, Qt::MouseButton button = Qt::LeftButton);
void mouseMove(QWidget* widget, const QPoint& point, Qt::MouseButtons buttons = Qt::NoButton);
void mouseClick(QWidget* widget, const QPoint& point);
void mouseDoubleClick(QWidget* widget, const QPoint& point);

// Saves the image as <CORVANTA_SCREENS_DIR>/<name> (./screens/<name> without the variable); false
// when writing fails.
bool saveScreen(const QImage& image, const char* name);

} // namespace corvanta::test
