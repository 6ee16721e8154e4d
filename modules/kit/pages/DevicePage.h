#pragma once
#include "kit/pages/PropertyPage.h"

#include <QPoint>
#include <QSize>

#include <map>

class CImageComboBox;
class CRoundGroupBox;
class QScrollArea;

namespace corvanta {

class ImageList;

// What every device's settings page is laid out on: one frame (control 1039, captioned with the
// device's names) inside a scroll area, so that the page scrolls when the bar is smaller than the
// frame; its controls found by their layout ids; text and picture combos and edits in the pages'
// colours; the pages' gradient background.
class DevicePage : public PropertyPage {
    Q_OBJECT
public:
    static constexpr int IDC_DEVICE_FRAME = 1039;
    // Value and number edit boxes: green on black. Combos: green on black, selected black on orange;
    // image combos on light green. The knobs' value in blue.
    static constexpr unsigned int EditTextColor = 0x00FF00;
    static constexpr unsigned int EditBackColor = 0x000000;
    static constexpr unsigned int ComboSelectedBackColor = 0x0080FF;
    static constexpr unsigned int ImageComboBackColor = 0x80FF80;
    static constexpr unsigned int KnobValueColor = 0xFF0000;

    ~DevicePage() override;

    // The size the bar needs to show the whole page: the bottom-right corner of the frame plus the
    // width of a vertical and the height of a horizontal scroll bar.
    QSize GetPageSize() const;
    QSize templateSize() const override;
    // The frame's caption.
    void SetDeviceFrameText(const QString& text);
    QString GetDeviceFrameText() const;
    // The control with a layout id, null for another id.
    QWidget* GetDlgItem(int id) const;
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    // A page whose frame lies at frameOrigin with frameSize.
    DevicePage(const QString& caption, QPoint frameOrigin, QSize frameSize);

    // A control of the layout: made on parent at geometry, found by its id (0: not kept).
    template <class W> W* add(int id, QWidget* parent, const QRect& geometry) {
        auto* w = new W(parent);
        registerControl(id, w);
        w->setGeometry(geometry);
        return w;
    }
    // A control made elsewhere, found by its id from now on (0: not kept).
    void registerControl(int id, QWidget* widget);
    void styleTextCombo(CImageComboBox* combo);
    // style: the image combo's item style (pictures only, or pictures and their texts); without
    // one, the pictures with their texts as tooltips.
    void styleImageCombo(CImageComboBox* combo, const ImageList* images, int style);
    void styleImageCombo(CImageComboBox* combo, const ImageList* images);
    CRoundGroupBox* frame() const { return m_frame; }
    QWidget* content() const { return m_content; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    QWidget* m_content = nullptr;      // the scrolled widget the frame lies on
    CRoundGroupBox* m_frame = nullptr; // the device's frame

private:
    std::map<int, QWidget*> m_controls;
    QScrollArea* m_scroll = nullptr;
};

} // namespace corvanta
