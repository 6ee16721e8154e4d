/*
 * Every item, in the popup list and in the closed box, is painted by DrawItem: the delegate
 * forwards the list's paint and size requests to DrawItem and MeasureItem, and paintEvent lets the
 * style draw only the frame and arrow before DrawItem fills the edit field. Three paths end a
 * selection and call OnSelEndOk: the activated signal, hidePopup while the list was open, and a
 * focus loss not caused by the box's own list. OnSelEndOk queues the ownerMessage emission, so the
 * owner sees it after the current event. The four colour slots start as the desktop's window and
 * highlight colours.
 */
#include "controls/ImageComboBox.h"

#include "controls/ImageList.h"
#include "controls/SystemColors.h"
#include "controls/TextNumber.h"
#include "messages/Messages.h"
#include "text/ColorRefQt.h"
#include "text/UnitText.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

using corvanta::COLORREF;
using corvanta::systemColor;
using corvanta::SystemColor;
using corvanta::toQColor;

namespace {

// Units of 0.01 mm in one inch (25.4 mm), used to turn a line width into device pixels.
constexpr int kHimetricPerInch = 2540;

// Draws the popup list's items through the combo box's own DrawItem and MeasureItem.
class ImageComboDelegate : public QAbstractItemDelegate {
public:
    // Parented to the combo box, so it lives exactly as long as the box that draws through it.
    explicit ImageComboDelegate(CImageComboBox* combo) : QAbstractItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const bool disabled = !(option.state & QStyle::State_Enabled);
        painter->save();
        // Saved and restored around DrawItem so its pen, font and fills do not carry into the
        // view's painting of the next item.
        m_combo->DrawItem(*painter, option.rect, index.row(), selected, disabled);
        painter->restore();
    }

    // The row height depends only on the item style, and the width is always the combo's own
    // width.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return m_combo->MeasureItem(index.row());
    }

private:
    CImageComboBox* m_combo;
};

// Only a QStandardItemModel has per-item enabled flags; any other model, or a row with no item,
// counts as enabled.
bool itemEnabled(const QComboBox* combo, int index) {
    const auto* model = qobject_cast<const QStandardItemModel*>(combo->model());
    if (model == nullptr)
        return true;
    const QStandardItem* item = model->item(index, combo->modelColumn());
    return item == nullptr || item->isEnabled();
}

} // namespace

CImageComboBox::CImageComboBox(QWidget* parent)
    : QComboBox(parent), m_textColor(systemColor(SystemColor::WindowText)),
      m_backColor(systemColor(SystemColor::Window)), m_selectedTextColor(systemColor(SystemColor::HighlightText)),
      m_selectedBackColor(systemColor(SystemColor::Highlight)) {
    setItemDelegate(new ImageComboDelegate(this));
    // A chosen item ends the selection (the list's "selection end OK").
    connect(this, &QComboBox::activated, this, [this](int) { OnSelEndOk(); });
}

CImageComboBox::~CImageComboBox() = default;

// doItemsLayout makes the open list ask sizeHint again, because switching between image and text
// styles changes the row height from 22 to 15 or back.
void CImageComboBox::SetItemStyle(int style) {
    m_itemStyle = style;
    update();
    if (view() != nullptr)
        view()->doItemsLayout();
}

void CImageComboBox::SetImageList(const corvanta::ImageList* list) {
    m_imageList = list;
    update();
}

void CImageComboBox::SetColor(int which, COLORREF colour) {
    switch (which) {
    case ColorText:
        m_textColor = colour;
        break;
    case ColorBackground:
        m_backColor = colour;
        break;
    case ColorSelectedText:
        m_selectedTextColor = colour;
        break;
    case ColorSelectedBackground:
        m_selectedBackColor = colour;
        break;
    default:
        return;
    }
    update();
}

COLORREF CImageComboBox::GetColor(int which) const {
    switch (which) {
    case ColorText:
        return m_textColor;
    case ColorBackground:
        return m_backColor;
    case ColorSelectedText:
        return m_selectedTextColor;
    case ColorSelectedBackground:
        return m_selectedBackColor;
    default:
        return 0;
    }
}

QWidget* CImageComboBox::GetNotifyTarget() const {
    // m_owner is a QPointer, so an owner that has been destroyed reads as null and the parent
    // receives the message instead.
    return m_owner ? m_owner.data() : parentWidget();
}

// isAncestorOf covers the line edit of an editable box, which takes the focus instead of the box
// itself.
bool CImageComboBox::HasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == this || isAncestorOf(focus));
}

void CImageComboBox::OnSelEndOk() {
    if (!m_notifyOwner)
        return;
    // Captured as a QPointer, so a target destroyed before the queued call runs arrives as
    // nullptr.
    QPointer<QWidget> target = GetNotifyTarget();
    // Posted: the owner handles it after the event that ended the selection, as a posted message.
    QMetaObject::invokeMethod(
        this, [this, target] { Q_EMIT ownerMessage(target.data(), corvanta::WMU_INPLACE_EDIT_END, 0, 0); },
        Qt::QueuedConnection);
}

void CImageComboBox::hidePopup() {
    // Qt also calls this when the box is disabled or hidden with its list closed: only a list that
    // was open ends a selection.
    const bool open = view() != nullptr && view()->isVisible();
    // Whether the list was open has to be read before the base class hides it.
    QComboBox::hidePopup();
    if (open)
        OnSelEndOk(); // the list closed up
}

void CImageComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Opening the own list moves no focus away; anything else losing it ends the selection.
    const bool ownList = event->reason() == Qt::PopupFocusReason || (view() != nullptr && view()->isVisible());
    // HasFocus is checked after the base handler, so focus moving into the box's own child is not
    // taken as a loss.
    if (!ownList && !HasFocus())
        OnSelEndOk();
}

// Index -1 (no current item in the closed box) always gets the text height, even in the image
// styles.
QSize CImageComboBox::MeasureItem(int index) const {
    const int height = (index >= 0 && (m_itemStyle == StyleImageByText || m_itemStyle == StyleImageAndText))
                           ? ImageItemHeight
                           : TextItemHeight;
    return QSize(width(), height);
}

void CImageComboBox::DrawItem(QPainter& dc, const QRect& itemRect, int index, bool selected, bool disabled) const {
    if (count() == 0 || index < 0 || index >= count())
        return;
    // An item is drawn disabled when the caller says so, the whole box is disabled, or the model
    // disables that row.
    disabled = disabled || !isEnabled() || !itemEnabled(this, index);
    const QString text = itemText(index);
    QRect r = itemRect;

    // The disabled grey overrides the text colour only; the background still follows the
    // selection.
    const COLORREF textColour = disabled ? DisabledTextColor : (selected ? m_selectedTextColor : m_textColor);
    const COLORREF backColour = selected ? m_selectedBackColor : m_backColor;
    dc.fillRect(r, toQColor(backColour));
    dc.setPen(toQColor(textColour));
    dc.setFont(font());

    const QSize imageSize = m_imageList != nullptr ? m_imageList->imageSize() : QSize();
    switch (m_itemStyle) {
    case StyleLineWidth: {
        // The text is the width in 0.01 mm, drawn in the colour the item's text would have
        // without the combo's own colours.
        const int himetric = corvanta::leadingInt(text);
        // A negative width draws nothing but the background. Otherwise it is rounded to the
        // nearest pixel with a minimum of one: 100 at 96 dpi gives (9600 + 1270) / 2540 = 4
        // pixels.
        if (himetric < 0)
            break;
        const int dpi = logicalDpiX();
        const int pixels = std::max(1, (himetric * dpi + kHimetricPerInch / 2) / kHimetricPerInch);
        const QColor lineColour =
            toQColor(systemColor(selected ? SystemColor::HighlightText : SystemColor::WindowText));
        const int middle = r.top() + r.height() / 2;
        // The line is centred on the row: 4 pixels start two above the middle.
        dc.fillRect(QRect(r.left(), middle - pixels / 2, r.width(), pixels), lineColour);
        break;
    }
    case StyleImageByText: {
        if (m_imageList == nullptr)
            break;
        const std::string utf8 = text.toStdString();
        // A numeric text gives the image index; any other text falls back to the int stored as the
        // item's data.
        const int image = corvanta::IsNumberText(utf8) ? corvanta::leadingInt(text) : itemData(index).toInt();
        if (image < 0)
            break;
        // Centred in the row: a 16x16 image in a 100x22 rectangle sits 42 pixels in and 3 down.
        const QPoint at(r.left() + (r.width() - imageSize.width()) / 2,
                        r.top() + (r.height() - imageSize.height()) / 2);
        m_imageList->draw(&dc, image, at, disabled);
        break;
    }
    case StyleImageAndText:
        if (m_imageList != nullptr) {
            // Here the image index is the item's own index, and the text is centred in the space
            // right of the image.
            m_imageList->draw(&dc, index, QPoint(r.left(), r.top() + (r.height() - imageSize.height()) / 2), disabled);
            r.setLeft(r.left() + imageSize.width());
        }
        dc.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
        break;
    default:
        // StyleText and every unknown style draw the centred text alone.
        dc.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
        break;
    }
}

void CImageComboBox::paintEvent(QPaintEvent* event) {
    // An editable box is painted by the base class so its line edit still shows what is typed.
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // With text and icon cleared, the style draws only the frame and arrow, leaving the field for
    // DrawItem.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The closed box shows the current item drawn like a list item, selected while it has the focus.
    DrawItem(painter, field, currentIndex(), HasFocus(), !isEnabled());
}
