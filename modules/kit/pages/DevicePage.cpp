/*
 * Builds a device settings page whose controls sit on a fixed-size content widget inside a scroll
 * area that covers the page, with the device frame as the first control on that content. Controls
 * made through add, or passed to registerControl, are kept in a map by layout id, and GetDlgItem
 * looks them up there. The page's size comes from the frame's geometry, not from the content
 * widget. The scroll area and content fill no background, so the gradient drawn by paintEvent
 * shows behind the controls.
 */
#include "kit/pages/DevicePage.h"

#include "controls/FillGradientRect.h"
#include "controls/ImageComboBox.h"
#include "controls/SystemColors.h"
#include "kit/pages/RoundGroupBox.h"

#include <QPainter>
#include <QScrollArea>
#include <QStyle>

namespace corvanta {

DevicePage::DevicePage(const QString& caption, QPoint frameOrigin, QSize frameSize) : PropertyPage(caption) {
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content keeps the size given below rather than following the viewport, so scroll bars
    // appear once the page is smaller than the frame.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("NormalPageContent"));
    m_content->setAutoFillBackground(false);
    // A click on the page's background takes the focus, which ends any edit.
    m_content->setFocusPolicy(Qt::ClickFocus);
    // The content reaches 4 pixels past the frame's bottom-right corner: a frame at (10, 10) of
    // 600 x 300 gives content of 614 x 314.
    m_content->resize(frameOrigin.x() + frameSize.width() + 4, frameOrigin.y() + frameSize.height() + 4);
    m_scroll->setWidget(m_content);
    m_frame = add<CRoundGroupBox>(IDC_DEVICE_FRAME, m_content, QRect(frameOrigin, frameSize));
}

DevicePage::~DevicePage() = default;

void DevicePage::registerControl(int id, QWidget* widget) {
    // Id 0 is neither named nor kept, so GetDlgItem never returns such a control.
    if (id == 0)
        return;
    widget->setObjectName(QStringLiteral("Control%1").arg(id));
    // A second control registered under the same id replaces the first in the map.
    m_controls[id] = widget;
}

void DevicePage::styleTextCombo(CImageComboBox* combo) {
    combo->SetItemStyle(CImageComboBox::StyleText);
    combo->SetColor(CImageComboBox::ColorText, EditTextColor);
    combo->SetColor(CImageComboBox::ColorBackground, EditBackColor);
    combo->SetColor(CImageComboBox::ColorSelectedText, 0);
    combo->SetColor(CImageComboBox::ColorSelectedBackground, ComboSelectedBackColor);
    combo->SetNotifyOwner(false);
}

void DevicePage::styleImageCombo(CImageComboBox* combo, const ImageList* images, int style) {
    combo->SetImageList(images);
    combo->SetItemStyle(style);
    // Texts beside the pictures are drawn dark on the light green.
    combo->SetColor(CImageComboBox::ColorText, style == CImageComboBox::StyleImageAndText ? 0 : EditTextColor);
    combo->SetColor(CImageComboBox::ColorBackground, ImageComboBackColor);
    combo->SetColor(CImageComboBox::ColorSelectedText, 0);
    combo->SetColor(CImageComboBox::ColorSelectedBackground, ComboSelectedBackColor);
    combo->SetNotifyOwner(false);
}

void DevicePage::styleImageCombo(CImageComboBox* combo, const ImageList* images) {
    styleImageCombo(combo, images, CImageComboBox::StyleImageByText);
}

QSize DevicePage::GetPageSize() const {
    const QRect frame = m_frame->geometry();
    // The 4-pixel margin of the content is not counted: a frame at (10, 10) of 600 x 300 with a
    // 16-pixel scroll bar gives 626 x 326.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return {frame.x() + frame.width() + scrollBar, frame.y() + frame.height() + scrollBar};
}

QSize DevicePage::templateSize() const {
    return GetPageSize();
}

void DevicePage::resizeEvent(QResizeEvent* event) {
    PropertyPage::resizeEvent(event);
    // The scroll area is in no layout, so without this it would not follow the page's size.
    m_scroll->setGeometry(rect());
}

void DevicePage::paintEvent(QPaintEvent*) {
    // The device pages' background: a vertical gradient from the light to the dark edge colour.
    QPainter dc(this);
    FillGradientRect(&dc, rect(), systemColor(SystemColor::ButtonHighlight), systemColor(SystemColor::ButtonShadow),
                     true);
}

void DevicePage::SetDeviceFrameText(const QString& caption) {
    m_frame->setTitle(caption);
    m_frame->update();
}

QString DevicePage::GetDeviceFrameText() const {
    return m_frame->title();
}

QWidget* DevicePage::GetDlgItem(int id) const {
    const auto it = m_controls.find(id);
    return it != m_controls.end() ? it->second : nullptr;
}

} // namespace corvanta
