#pragma once
#include "DsoControlBarFixture.h"

#include "pages/TriggerConditionDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <functional>

// The Normal page of a connected oscilloscope whose bar is open, driven as a user drives it:
// clicks, keys and typing. Its acquisition hands over quickly (nobody shows its captures here).
class DsoNormalPageTest : public DsoControlBarTest, public corvanta::test::PageInput {
protected:
    void SetUp() override {
        DsoControlBarTest::SetUp();
        dev = &makeDevice(1);
        connect(*dev);
        dev->app->SetHandOverTimeouts({50, 50, 50});
        ASSERT_NE(openBar(*dev, 0, 0), nullptr);
        page = dev->app->NormalPage();
        setInputPage(page);
    }

public:
    // Clicks the button and, once the trigger-condition dialog is up, hands it to use (which ends
    // it). False when no dialog came up.
    bool withConditionDialog(int button, const std::function<void(CTriggerConditionDlg&)>& use) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CTriggerConditionDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            seen = true;
            use(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        click(button);
        return seen;
    }
    bool reconfigured() const { return dev->app->ReConfigEvent()->wait(0); }

    Device* dev = nullptr;
    CDSO5300_Normal* page = nullptr;
};
