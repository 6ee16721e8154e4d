#pragma once
#include <QHeaderView>

// The channel list's header: two text lines high and not resizable or clickable. The first three
// items (name, attribute, trigger) are drawn over the whole height; the channel items only in the
// lower half, under a band per pod of nine channels titled "POD %c" (the leftmost pod has the
// highest letter: with 18 channels "POD B" over channels 17 to 9, "POD A" over 8 to 0).
class CChannelHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int FirstChannelItem = 3;
    static constexpr int ChannelsPerPod = 9;
    // The fill runs from white at the top to this colour (COLORREF) at the bottom.
    static constexpr unsigned int FillBottomColor = 0xE6D2D2;

    explicit CChannelHeaderCtrl(QWidget* parent = nullptr);
    ~CChannelHeaderCtrl() override;

    // The pod title over a channel item ("" for the first three items).
    QString PodTitle(int logicalIndex) const;
    int PodCount() const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    void drawItem(QPainter& dc, const QRect& rect, const QString& title) const;
    int podOf(int logicalIndex) const;
};
