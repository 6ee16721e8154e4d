#pragma once
#include <QDialog>
#include <QPixmap>

// The picture shown while the program starts. It lives in the program itself (not in a language
// bundle): the splash bitmap is resource ":/ymso/225.png".
class CSplashDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* BitmapResource = ":/ymso/225.png";
    // Dialog 224's size when the bitmap cannot be loaded.
    static constexpr int TemplateWidth = 362;
    static constexpr int TemplateHeight = 306;

    explicit CSplashDlg(QWidget* parent = nullptr, const QString& bitmapPath = QString::fromLatin1(BitmapResource));

    bool hasBitmap() const { return !m_bitmap.isNull(); }
    int bitmapWidth() const { return m_bitmap.width(); }
    int bitmapHeight() const { return m_bitmap.height(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_bitmap;
};
