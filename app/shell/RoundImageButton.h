#pragma once
#include "shell/RoundButtonBase.h"

namespace corvanta {
class MarkerImageList;
}

// The hover button of the output bar (and the analysis bar): a title row, a middle row with two
// images and two texts in their own colours, and a bottom text.
class CRoundImageButton : public RoundButtonBase {
    Q_OBJECT
public:
    explicit CRoundImageButton(const QString& caption, QWidget* parent = nullptr);

    // Not owned: the view settings' marker images.
    void SetImageList(const corvanta::MarkerImageList* list);
    // Stores what differs; 1 when anything changed (the caller then repaints), else 0. An image
    // index below 0 means none.
    int SetInfo(int leftImage, int rightImage, const QString& title, const QString& leftText, const QString& rightText,
                const QString& bottomText, corvanta::COLORREF leftColour, corvanta::COLORREF rightColour);

    const QString& title() const { return m_title; }
    const QString& leftText() const { return m_leftText; }
    const QString& rightText() const { return m_rightText; }
    const QString& bottomText() const { return m_bottomText; }
    int leftImage() const { return m_leftImage; }
    int rightImage() const { return m_rightImage; }

protected:
    void DrawRows(QPainter& dc, const QRect& rect) override;

private:
    QString m_title;
    QString m_leftText;
    QString m_rightText;
    QString m_bottomText;
    corvanta::COLORREF m_leftColour = 0;
    corvanta::COLORREF m_rightColour = 0;
    int m_leftImage = -1;
    int m_rightImage = -1;
    const corvanta::MarkerImageList* m_images = nullptr;
};
