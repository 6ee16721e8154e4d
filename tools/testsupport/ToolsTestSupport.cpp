/*
 * Test helpers on Qt: saveScreen writes an image into the screens folder, creating that folder
 * first, and waitUntil polls a condition while pending events run.
 */
#include "ToolsTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

namespace corvanta::tooltest {

bool saveScreen(const QImage& image, const QString& name) {
    QString dir = qEnvironmentVariable("CORVANTA_SCREENS_DIR");
    if (dir.isEmpty())
        dir = QDir::current().filePath(QStringLiteral("screens"));
    QDir().mkpath(dir);
    return image.save(QDir(dir).filePath(name));
}

bool waitUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // Past the limit the condition is asked once more, so one that turned true during the last
        // pause still counts.
        if (timer.elapsed() > milliseconds)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace corvanta::tooltest
