/*
 * Test helpers for widget tests: a profile that lives in a temporary folder and is the current one
 * only while the object lives, a step that runs the event loop, mouse events sent straight to
 * widgets, and saving of screenshots. Every mouse helper goes through one private sender, which
 * picks the visible child under the point and maps the point into that child's coordinates before
 * delivering the event. The ScopedProfile must outlive any code in the test that reads
 * Profile::current().
 */
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace corvanta::test {

ScopedProfile::ScopedProfile() {
    // m_dir is declared before m_profile, so the temporary folder exists before the INI path is
    // built from it, and it is removed only after the profile is destroyed.
    m_profile = std::make_unique<IniProfile>(QDir(m_dir.path()).filePath("Y_MSO.ini").toStdString());
    // The previous profile is kept so the destructor can restore it; nested ScopedProfiles
    // therefore have to end in reverse order of creation.
    m_previous = Profile::current();
    Profile::setCurrent(m_profile.get());
}

ScopedProfile::~ScopedProfile() {
    // This runs before the members are destroyed, so the current profile never points at the
    // deleted IniProfile.
    Profile::setCurrent(m_previous);
}

void settle(int milliseconds) {
    QTest::qWait(milliseconds);
    // qWait runs the loop for the given time; the two calls after it flush events that were posted
    // during its last pass.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

namespace {

void send(QWidget* widget, QEvent::Type type, const QPoint& point, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget* target = widget->childAt(point);
    if (target == nullptr)
        target = widget;
    const QPoint local = target->mapFrom(widget, point);
    // The global position comes from the target's own mapping, so it matches the local point even
    // for nested children.
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

void mousePress(QWidget* widget, const QPoint& point, Qt::MouseButton button) {
    // On a press, the buttons state already holds the pressed button, as the window system reports
    // it.
    send(widget, QEvent::MouseButtonPress, point, button, button);
}

void mouseRelease(QWidget* widget, const QPoint& point, Qt::MouseButton button) {
    // On a release, the buttons state is empty, because the released button is no longer held.
    send(widget, QEvent::MouseButtonRelease, point, button, Qt::NoButton);
}

void mouseMove(QWidget* widget, const QPoint& point, Qt::MouseButtons buttons) {
    send(widget, QEvent::MouseMove, point, Qt::NoButton, buttons);
}

void mouseClick(QWidget* widget, const QPoint& point) {
    mousePress(widget, point);
    mouseRelease(widget, point);
}

void mouseDoubleClick(QWidget* widget, const QPoint& point) {
    mousePress(widget, point);
    mouseRelease(widget, point);
    // A double click arrives as press, release, double-click event, release; the double-click
    // event stands in for the second press and always uses the left button.
    send(widget, QEvent::MouseButtonDblClick, point, Qt::LeftButton, Qt::LeftButton);
    mouseRelease(widget, point);
}

bool saveScreen(const QImage& image, const char* name) {
    // ctest runs the tests in the build folder, so screens/ there is the same folder when the
    // variable does not come through.
    QString dir = qEnvironmentVariable("CORVANTA_SCREENS_DIR");
    if (dir.isEmpty())
        dir = QDir::current().filePath(QStringLiteral("screens"));
    // mkpath also succeeds when the folder already exists; if it fails, image.save fails and
    // returns false.
    QDir().mkpath(dir);
    return image.save(QDir(dir).filePath(QString::fromLatin1(name)));
}

} // namespace corvanta::test
