#pragma once
#include "text/ColorRef.h"

#include <QComboBox>
#include <QPointer>

namespace corvanta {
class ImageList;
}

// The owner-drawn combo box of toolbars, dialogs and the property grid. Its items are drawn in one
// of four styles: the item text, a line as thick as the text says (in 0.01 mm), the image whose
// index the text gives (else the item's data, Qt::UserRole), or the image of the item's index
// followed by the text.
//
// The end of a selection (an item chosen, the list closed up, the focus lost) is posted to the
// owner as WMU_INPLACE_EDIT_END (wParam 0, lParam 0): the ownerMessage signal, delivered from the
// event loop after the current event, as a posted message arrives. The target is the owner set
// with SetOwner, else the parent widget.
class CImageComboBox : public QComboBox {
    Q_OBJECT
public:
    // Item styles.
    static constexpr int StyleText = 0;
    static constexpr int StyleLineWidth = 1;
    static constexpr int StyleImageByText = 2;
    static constexpr int StyleImageAndText = 3;
    // Colour slots of SetColor.
    static constexpr int ColorText = 0;
    static constexpr int ColorBackground = 1;
    static constexpr int ColorSelectedText = 2;
    static constexpr int ColorSelectedBackground = 3;
    // The text colour of disabled items.
    static constexpr corvanta::COLORREF DisabledTextColor = 0x808080;
    // Item heights (MeasureItem).
    static constexpr int ImageItemHeight = 22;
    static constexpr int TextItemHeight = 15;

    explicit CImageComboBox(QWidget* parent = nullptr);
    ~CImageComboBox() override;

    // 0..3 (see above); other values draw like 0. Repaints.
    void SetItemStyle(int style);
    int GetItemStyle() const { return m_itemStyle; }
    // Not owned; used by styles 2 and 3.
    void SetImageList(const corvanta::ImageList* list);
    const corvanta::ImageList* GetImageList() const { return m_imageList; }
    // which: 0 text, 1 background, 2 selected text, 3 selected background; others are ignored.
    void SetColor(int which, corvanta::COLORREF colour);
    corvanta::COLORREF GetColor(int which) const;
    // On by default; the control pages switch it off.
    void SetNotifyOwner(bool notify) { m_notifyOwner = notify; }
    bool GetNotifyOwner() const { return m_notifyOwner; }
    // The window that receives the end-of-selection message; the parent when none is set.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    QWidget* GetNotifyTarget() const;

    // The keyboard focus is on the combo box or one of its children (the edit part).
    bool HasFocus() const;

    // Draws item `index` into rect; nothing for an empty list or an index out of range.
    void DrawItem(QPainter& dc, const QRect& rect, int index, bool selected, bool disabled) const;
    // The item's size: the combo's width, 22 high for the image styles and 15 for the others.
    QSize MeasureItem(int index) const;
    // Items are never sorted against each other: always "equal".
    int CompareItem(int, int) const { return 0; }

    // Posts the end-of-selection message when notifying is on.
    void OnSelEndOk();

    void hidePopup() override;

Q_SIGNALS:
    // A message posted to target (a window of this process): message number and parameters.
    void ownerMessage(QWidget* target, unsigned int message, quintptr wParam, qintptr lParam);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_itemStyle = StyleText;
    const corvanta::ImageList* m_imageList = nullptr;
    corvanta::COLORREF m_textColor;
    corvanta::COLORREF m_backColor;
    corvanta::COLORREF m_selectedTextColor;
    corvanta::COLORREF m_selectedBackColor;
    bool m_notifyOwner = true;
    QPointer<QWidget> m_owner;
};
