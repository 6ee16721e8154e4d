/*
 * Builds the trigger's pulse-width comparison dialog, fills it from an oscilloscope page device,
 * and checks its times when OK is pressed. The constructor places every widget at a fixed position
 * converted from dialog units. SetDevice must come before exec(): it loads the captions, the
 * comparison list, the stored comparison and both time texts. ShowTimeRows shows or hides the time
 * rows whenever the chosen comparison changes. accept() keeps the dialog open on any refused
 * input; otherwise it hands the comparison and both texts to the device.
 */
#include "pages/TriggerConditionDlg.h"

#include "pages/DsoPageDevice.h"
#include "pages/DsoPageStrings.h"

#include "kit/SettingsTextChecks.h"
#include "kit/pages/ColorEdit.h"
#include "kit/pages/PageMessageBox.h"
#include "text/UnitText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace ids = DsoPageStrings;

namespace {

// The layout's dialog units in pixels of the dialog's font.
constexpr double kDlu = 1.7;

// Each value is scaled by kDlu and rounded, so the dialog's 187 x 129 units become 318 x 219
// pixels (317.9 and 219.3 rounded).
QRect dlu(int x, int y, int width, int height) {
    const auto px = [](double v) { return static_cast<int>(std::lround(v * kDlu)); };
    return {px(x), px(y), px(width), px(height)};
}

} // namespace

CTriggerConditionDlg::CTriggerConditionDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CTriggerConditionDlg"));
    setModal(true);
    // Only the size of the rectangle is used, so the dialog cannot be resized from 318 x 219
    // pixels.
    setFixedSize(dlu(0, 0, 187, 129).size());
    m_compareLabel = new QLabel(this);
    m_compareLabel->setGeometry(dlu(20, 21, 58, 10));
    m_compare = new QComboBox(this);
    m_compare->setGeometry(dlu(81, 18, 70, 14));
    for (int row = 0; row < 2; ++row) {
        m_timeLabel[row] = new QLabel(this);
        m_timeLabel[row]->setGeometry(dlu(20, row == 0 ? 44 : 67, 58, 10));
        m_time[row] = new QLineEdit(this);
        m_time[row]->setGeometry(dlu(81, row == 0 ? 41 : 65, 70, 14));
    }
    m_ok = new QPushButton(this);
    m_ok->setGeometry(dlu(34, 108, 50, 14));
    // As the default button, OK is also run when Enter is pressed in an edit.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setGeometry(dlu(107, 108, 50, 14));
    // Each widget is named "Control" followed by its id, and OK and Cancel take 1 and 2, so
    // callers can find a control by name.
    const std::pair<QWidget*, int> named[] = {
        {m_compareLabel, IDC_COMPARE_LABEL},
        {m_compare, IDC_COMPARE},
        {m_time[0], IDC_TIME1},
        {m_time[1], IDC_TIME2},
        {m_timeLabel[0], IDC_TIME1_LABEL},
        {m_timeLabel[1], IDC_TIME2_LABEL},
        {m_ok, 1},
        {m_cancel, 2},
    };
    for (const auto& [widget, id] : named)
        widget->setObjectName(QStringLiteral("Control%1").arg(id));
    connect(m_ok, &QPushButton::clicked, this, &CTriggerConditionDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CTriggerConditionDlg::reject);
    // Choosing another comparison shows or hides the second time row at once.
    connect(m_compare, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ShowTimeRows(true); });
}

CTriggerConditionDlg::~CTriggerConditionDlg() = default;

QString CTriggerConditionDlg::text(unsigned int id) const {
    // Without a device a null bundle is passed, so the texts come from whatever the page box gives
    // for no bundle.
    return corvanta::pagebox::text(m_device ? m_device->bundle() : nullptr, id);
}

void CTriggerConditionDlg::tell(unsigned int id, const QString& appended) {
    corvanta::pagebox::information(this, text(id) + appended);
}

void CTriggerConditionDlg::SetDevice(DsoPageDevice* device) {
    m_device = device;
    setWindowTitle(text(ids::IdsTriggerCondition));
    m_compareLabel->setText(text(ids::IdsCompareLabel));
    m_timeLabel[0]->setText(text(ids::IdsTime1Label));
    m_timeLabel[1]->setText(text(ids::IdsTime2Label));
    m_ok->setText(text(ids::IdsOk));
    m_cancel->setText(text(ids::IdsCancel));
    // Blocking signals keeps clear() and setCurrentIndex() from calling ShowTimeRows on a
    // half-filled list; it is called once at the end.
    const QSignalBlocker quiet(m_compare);
    m_compare->clear();
    m_compare->addItems(text(ids::IdsCompareList).split(QLatin1Char('|')));
    const int compare = device ? device->get(DsoPageDevice::PulseWidthCompare) : -1;
    // A stored value outside 0..8, or -1 when there is no device, leaves no entry chosen, so OK
    // will first ask for a comparison.
    m_compare->setCurrentIndex(compare >= 0 && compare < Comparisons ? compare : -1);
    m_time[0]->setText(QString::fromStdString(device ? device->pulseWidthTime(0) : std::string()));
    m_time[1]->setText(QString::fromStdString(device ? device->pulseWidthTime(1) : std::string()));
    ShowTimeRows(true);
}

// For example, item 7 shows both time rows, item 2 only the first, and item -1 neither; with show
// false the comparison list is hidden too.
void CTriggerConditionDlg::ShowTimeRows(bool show) {
    const int item = m_compare->currentIndex();
    const bool chosen = show && item >= 0 && item < Comparisons;
    const bool two = chosen && item >= FirstRangeComparison;
    m_compareLabel->setVisible(show);
    m_compare->setVisible(show);
    m_compare->setEnabled(show);
    for (int row = 0; row < 2; ++row) {
        const bool shown = row == 0 ? chosen : two;
        m_timeLabel[row]->setVisible(shown);
        m_time[row]->setVisible(shown);
        m_time[row]->setEnabled(shown);
    }
}

void CTriggerConditionDlg::accept() {
    const int item = m_compare->currentIndex();
    if (item < 0 || item >= Comparisons) {
        tell(ids::IdsChooseComparison, {});
        m_compare->setFocus(Qt::OtherFocusReason);
        return;
    }
    const std::string first = m_time[0]->text().toStdString();
    const std::string second = m_time[1]->text().toStdString();
    // The text "10ns~167mS" is appended to the range message.
    const QString range = QStringLiteral("%1~%2").arg(QLatin1String(LowestTime), QLatin1String(HighestTime));
    const bool firstTaken = corvanta::IsTimeTextInRange(first, LowestTime, HighestTime);
    // An empty first text is refused without a message.
    if (!firstTaken && !first.empty())
        tell(ids::IdsTimeRange, range);
    // For a one-time comparison the second text is not checked, though it is still passed on as
    // typed.
    if (item < FirstRangeComparison) {
        if (!firstTaken) {
            corvanta::focusRefusedText(m_time[0]);
            return;
        }
    } else {
        bool secondTaken = false;
        // An empty second text, or one that is not a time at all, is refused without a message.
        if (firstTaken && !second.empty() && corvanta::IsTimeText(second)) {
            // A time text that does not convert ("5ks") or that the trigger's counter cannot hold
            // would be programmed as another time: it is refused with the range.
            secondTaken = corvanta::IsTimeTextInRange(second, LowestTime, HighestTime);
            if (!secondTaken)
                tell(ids::IdsTimeRange, range);
        }
        if (!secondTaken) {
            corvanta::focusRefusedText(m_time[1]);
            return;
        }
    }
    // Without a device nothing is stored, but the dialog still closes as accepted.
    if (m_device)
        m_device->setPulseWidth(item, first, second);
    QDialog::accept();
}
