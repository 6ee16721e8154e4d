/*
 * A modal question with three buttons whose texts come from a language bundle, and each button
 * ends the dialog with its own result code. DoModal either runs the dialog or, when a process-wide
 * answerer has been installed through setAnswerer, hands the built dialog to that answerer and
 * returns whatever it returns.
 */
#include "kit/pages/AdjustDlg.h"

#include "controls/FlatButton.h"
#include "kit/pages/PageMessageBox.h"
#include "kit/pages/ProcedureTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace texts = corvanta::proceduretexts;

namespace {

// A function-local static, so there is one answerer per process, created on first use and shared
// by DoModal and setAnswerer.
CAdjustDlg::Answerer& answerer() {
    static CAdjustDlg::Answerer a;
    return a;
}

} // namespace

CAdjustDlg::CAdjustDlg(std::shared_ptr<const corvanta::LanguageBundle> bundle, QWidget* parent) : QDialog(parent) {
    using corvanta::pagebox::text;
    setWindowTitle(text(bundle, texts::AdjustCaption));
    auto* question = new QLabel(text(bundle, texts::AdjustText), this);
    question->setWordWrap(true);
    question->setMinimumWidth(360);
    m_calibrate = new CFlatButton(text(bundle, texts::AdjustCalibrate), this);
    m_restore = new CFlatButton(text(bundle, texts::AdjustRestore), this);
    m_cancel = new CFlatButton(text(bundle, texts::AdjustCancel), this);
    for (CFlatButton* b : {m_calibrate, m_restore, m_cancel})
        b->setMinimumSize(120, 30);
    m_calibrate->setDefault(true);
    // Each button ends exec() with its own code, and DoModal passes that code through.
    connect(m_calibrate, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(m_restore, &QPushButton::clicked, this, [this] { done(IDC_RESTORE_FACTORY); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_calibrate);
    buttons->addWidget(m_restore);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addWidget(question);
    layout->addLayout(buttons);
}

CAdjustDlg::~CAdjustDlg() = default;

int CAdjustDlg::DoModal() {
    // A copy, so an answerer that calls setAnswerer while it runs does not replace the function
    // being executed.
    const Answerer a = answerer();
    if (a)
        return a(*this);
    const int result = exec();
    // Any other exec() result, such as the 0 that a rejected dialog gives on Escape or on closing,
    // becomes IDCANCEL.
    return result == IDOK || result == IDC_RESTORE_FACTORY ? result : IDCANCEL;
}

CFlatButton* CAdjustDlg::button(int id) const {
    switch (id) {
    case IDOK:
        return m_calibrate;
    case IDC_RESTORE_FACTORY:
        return m_restore;
    case IDCANCEL:
        return m_cancel;
    default:
        return nullptr;
    }
}

CAdjustDlg::Answerer CAdjustDlg::setAnswerer(Answerer a) {
    Answerer previous = std::move(answerer());
    answerer() = std::move(a);
    return previous;
}
