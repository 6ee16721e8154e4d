#include "kit/pages/DeviceWaitDlg.h"

#include "kit/WaitDispatch.h"
#include "kit/pages/PageMessageBox.h"
#include "kit/pages/ProcedureTexts.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace texts = corvanta::proceduretexts;

CDeviceWaitDlg::CDeviceWaitDlg(std::shared_ptr<const corvanta::LanguageBundle> bundle, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(corvanta::pagebox::text(bundle, texts::WaitCaption));
    setModal(false);
    m_text = new QLabel(corvanta::pagebox::text(bundle, texts::WaitText), this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setMinimumWidth(280);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(m_text);
}

CDeviceWaitDlg::~CDeviceWaitDlg() = default;

void CDeviceWaitDlg::showNow() {
    show();
    raise();
    // The caller's work follows at once: the window paints first, and again in the work's sleeps.
    // This is the work's wait already: a request that would pull the page or its device from under
    // the work (a close, a device removed) waits its turn as it does in the sleeps.
    if (!corvanta::dispatchOnce(corvanta::WaitFlow::Messages))
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString CDeviceWaitDlg::text() const {
    return m_text->text();
}
