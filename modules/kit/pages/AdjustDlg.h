#pragma once
#include <QDialog>

#include <functional>
#include <memory>

class CFlatButton;

namespace corvanta {
class LanguageBundle;
}

// The question before a calibration (layout 1006): calibrate now (IDOK), restore the factory
// calibration (1080) or cancel (IDCANCEL). Modal; its texts come from the device's language
// bundle.
class CAdjustDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1006;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    static constexpr int IDC_RESTORE_FACTORY = 1080;

    explicit CAdjustDlg(std::shared_ptr<const corvanta::LanguageBundle> bundle, QWidget* parent = nullptr);
    ~CAdjustDlg() override;

    // Runs the dialog and gives the button's result (IDOK, 1080 or IDCANCEL; closing the window
    // is IDCANCEL).
    int DoModal();
    CFlatButton* button(int id) const;

    // What answers DoModal in a program without a user (a test): it gets the built dialog and
    // gives the result. An empty answerer restores the modal run. Returns the one that was.
    using Answerer = std::function<int(CAdjustDlg&)>;
    static Answerer setAnswerer(Answerer answerer);

private:
    CFlatButton* m_calibrate = nullptr;
    CFlatButton* m_restore = nullptr;
    CFlatButton* m_cancel = nullptr;
};
