#pragma once
#include "SetupMessages.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The installer's boxes ("Tervalon Corvanta Setup") over the window that runs, and the progress
// of a run handed to whoever shows it.
class DialogSetupUi : public corvanta::setup::SetupUi {
public:
    void setOwner(QWidget* owner) { m_owner = owner; }
    void message(const std::string& text, bool error) override;
    bool question(const std::string& text) override;
    void progress(int done, int total) override;

    std::function<void(int done, int total)> onProgress;

private:
    QPointer<QWidget> m_owner;
};
