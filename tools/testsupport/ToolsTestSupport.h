#pragma once
#include <QImage>
#include <QString>

#include <functional>

class QWidget;

namespace corvanta::tooltest {

// Saves an image to $CORVANTA_SCREENS_DIR/<name> (screens/ in the working folder without it).
bool saveScreen(const QImage& image, const QString& name);
// Runs the event loop until the condition holds or the time is up; the condition's last value.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 5000);

} // namespace corvanta::tooltest
