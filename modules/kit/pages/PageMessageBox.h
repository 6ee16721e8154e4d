#pragma once
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace corvanta {

class LanguageBundle;

// The message boxes of the control pages: an information box with OK, or a question with Yes and
// No. They run through one runner that a program without a user (a test) may replace; by default
// each is a modal QMessageBox over the parent's window.
namespace pagebox {

// question false: information (the result is true); true: Yes (true) or No (false).
using Runner = std::function<bool(QWidget* parent, const QString& text, bool question)>;

bool information(QWidget* parent, const QString& text);
bool question(QWidget* parent, const QString& text);
// An empty runner restores the default. Returns the runner that was.
Runner setRunner(Runner runner);

// A text of a device's language bundle: the string, or "Error Loading String: %d" ("... ,Continue ?"
// for a question) when the bundle lacks it or there is none.
QString text(const std::shared_ptr<const LanguageBundle>& bundle, unsigned int id);
QString questionText(const std::shared_ptr<const LanguageBundle>& bundle, unsigned int id);

} // namespace pagebox
} // namespace corvanta
