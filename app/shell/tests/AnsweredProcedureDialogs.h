#pragma once
// A procedure's dialogs answered by the test: a calibration or an auto-set asks its question in the
// adjust dialog and tells its end in a page message box, both modal on the window's thread.
#include "kit/pages/AdjustDlg.h"
#include "kit/pages/PageMessageBox.h"

#include <QString>

#include <utility>
#include <vector>

// While it lives, the adjust dialog is answered by `answer` (OK by default) and every page message
// box is noted in pageBoxes and closed with OK; what was in place before comes back at its end.
class AnsweredProcedureDialogs {
public:
    explicit AnsweredProcedureDialogs(CAdjustDlg::Answerer answer = [](CAdjustDlg&) { return int(CAdjustDlg::IDOK); })
        : m_previousRunner(corvanta::pagebox::setRunner([this](QWidget*, const QString& text, bool) {
              pageBoxes.push_back(text);
              return true;
          })),
          m_previousAnswerer(CAdjustDlg::setAnswerer(std::move(answer))) {}
    ~AnsweredProcedureDialogs() {
        CAdjustDlg::setAnswerer(std::move(m_previousAnswerer));
        corvanta::pagebox::setRunner(std::move(m_previousRunner));
    }
    AnsweredProcedureDialogs(const AnsweredProcedureDialogs&) = delete;
    AnsweredProcedureDialogs& operator=(const AnsweredProcedureDialogs&) = delete;

    std::vector<QString> pageBoxes;

private:
    corvanta::pagebox::Runner m_previousRunner;
    CAdjustDlg::Answerer m_previousAnswerer;
};
