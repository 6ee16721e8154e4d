/*
 * Runs the control pages' information and question boxes through one replaceable runner, falling
 * back to a modal QMessageBox. Each box is shown while a KeepOpen guard for the parent is alive,
 * whichever runner is used. It also looks up box texts in a language bundle, with an error text as
 * fallback.
 */
#include "kit/pages/PageMessageBox.h"

#include "controls/SCBMiniDockFrameWnd.h"
#include "controls/SizingControlBar.h"
#include "resources/Resources.h"

#include <QMessageBox>
#include <QWidget>

namespace corvanta::pagebox {

namespace {

bool runDefault(QWidget* parent, const QString& text, bool question) {
    // The box is owned by the parent's top-level window, or by none without a parent.
    QWidget* owner = parent != nullptr ? parent->window() : nullptr;
    if (question)
        return QMessageBox::question(owner, QString(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    QMessageBox::information(owner, QString(), text);
    return true;
}

Runner& runner() {
    // One runner per process, empty until setRunner installs one.
    static Runner r;
    return r;
}

bool run(QWidget* parent, const QString& text, bool question) {
    // The box belongs to the page: a floating bar holding the page stays open under it and has the
    // keyboard again after it.
    const CSCBMiniDockFrameWnd::KeepOpen keepOpen(parent);
    // A copy is called, so a runner that calls setRunner while it runs keeps its own object alive.
    const Runner r = runner();
    return r ? r(parent, text, question) : runDefault(parent, text, question);
}

} // namespace

bool information(QWidget* parent, const QString& text) {
    return run(parent, text, false);
}

bool question(QWidget* parent, const QString& text) {
    return run(parent, text, true);
}

Runner setRunner(Runner r) {
    // An empty r leaves the slot empty, and run then uses runDefault again.
    Runner previous = std::move(runner());
    runner() = std::move(r);
    return previous;
}

QString text(const std::shared_ptr<const LanguageBundle>& bundle, unsigned int id) {
    std::string s;
    if (bundle && bundle->findString(id, s))
        return QString::fromStdString(s);
    // A missing bundle or string gives the resources' error text instead of an empty one.
    return QString::fromStdString(resources::errorLoadingString(id));
}

QString questionText(const std::shared_ptr<const LanguageBundle>& bundle, unsigned int id) {
    std::string s;
    if (bundle && bundle->findString(id, s))
        return QString::fromStdString(s);
    return QString::fromStdString(resources::errorLoadingStringContinue(id));
}

} // namespace corvanta::pagebox
