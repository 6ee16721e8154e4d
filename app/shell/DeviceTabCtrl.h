#pragma once
#include "controls/TextAdvanceCache.h"
#include "text/ColorRef.h"

#include <QImage>
#include <QPainter>
#include <QTabBar>

#include <functional>
#include <vector>

class CViewSettings;
struct SharedMemControlHandle;

// The tab strip above the signal trees: tab 0 "All" shows every device, each further tab picks one
// device (its sketch name as text, its control block as item data). The selected index is kept in
// the view settings; the trees and the panes read it when they paint. Each tab's tip reads its text,
// "=" and the device's display name.
class CDeviceTabCtrl : public QTabBar {
    Q_OBJECT
public:
    static constexpr int ControlId = 114;
    static constexpr corvanta::COLORREF TabColour = 0x78C878;
    static constexpr corvanta::COLORREF SelectedTabColour = 0x7878C8;
    static constexpr int MaxTipLength = 99;

    CDeviceTabCtrl(CViewSettings* settings, QWidget* parent = nullptr);

    // Appends a tab; a device's tab gets its tip from the device's display name.
    int AddTab(const QString& text, SharedMemControlHandle* device);
    void DeleteAllItems();
    SharedMemControlHandle* GetItemData(int index) const;
    // The tip of a tab as the pointer over it shows it.
    QString TipText(int index) const;

    // Called after the selection changed and was stored (the trees repaint).
    std::function<void()> selectionChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;

private:
    void onCurrentChanged(int index);
    // One tab: its colour and its caption at the bottom, centred.
    static void drawTab(QPainter& dc, const QRect& item, const QColor& fill, const QColor& text,
                        const QString& caption);
    // Copies the tab from its last drawing of the same look (drawn into an image of the screen's
    // format); false when it cannot be copied as it is, to be drawn directly.
    bool copyTab(QPainter& dc, const QRect& item, const QColor& fill, const QColor& text, const QString& caption);

    // The tabs' last drawings: the strip repaints whenever a tab is added or picked, and shaping
    // its captions costs more than the rest of its paint.
    struct TabLook {
        QSize size;
        QColor fill, text;
        QString caption;
        QFont font;
        QImage::Format format = QImage::Format_Invalid;
        QPainter::RenderHints hints;
        QImage pixels;
    };
    std::vector<TabLook> m_tabLooks;

    CViewSettings* m_settings;
    // The strip lays every tab out again at each tab added: each caption is measured once.
    mutable corvanta::TextAdvanceCache m_captionWidths;
};
