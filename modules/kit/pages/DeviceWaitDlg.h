#pragma once
#include <QDialog>

#include <memory>

class QLabel;

namespace corvanta {
class LanguageBundle;
}

// The "please wait" window (layout 1007) a Normal page shows, modeless and without a parent,
// while an automatic set-up or a calibration keeps the user-interface thread busy. Its texts come
// from the device's language bundle.
class CDeviceWaitDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1007;

    explicit CDeviceWaitDlg(std::shared_ptr<const corvanta::LanguageBundle> bundle, QWidget* parent = nullptr);
    ~CDeviceWaitDlg() override;

    // Shows the window and lets it paint before the caller's work begins; the work's sleeps on the
    // user-interface thread let it paint again (WaitDispatch.h), so it shows its text throughout.
    void showNow();
    QString text() const;

private:
    QLabel* m_text = nullptr;
};
