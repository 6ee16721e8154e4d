#pragma once
#include <QDialog>
#include <QImage>
#include <QPageLayout>

#include <functional>
#include <vector>

class QLabel;
class QSpinBox;
class QToolButton;
class CFlatButton;

// The print preview: one page of the printout at a time, drawn when it is shown and only then, so
// that a printout of any length costs the memory of one page picture. The buttons at the top page
// through it (first, previous, the page number, next, last); Print closes the preview with
// printRequested() set, and the caller goes on to the print dialog.
class PrintPreviewDlg : public QDialog {
    Q_OBJECT
public:
    // Draws page `page` (1-based) with a painter whose device is one sheet of the layout's paper.
    using PagePainter = std::function<void(QPainter& sheet, int page)>;

    PrintPreviewDlg(QWidget* parent, const QPageLayout& layout, int pageCount, PagePainter paint);

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_page; }
    // Shows page n (limited to 1..pageCount), drawn at once at the size the dialog gives it.
    void showPage(int page);
    // The picture of the page shown (a sheet at screen resolution).
    const QImage& pagePicture() const { return m_picture; }
    // Every page drawn since the preview opened, in order (one drawn again for a new size again).
    const std::vector<int>& pagesDrawn() const { return m_drawn; }
    bool printRequested() const { return m_print; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void drawPage();
    void updateButtons();

    QPageLayout m_layout;
    int m_pageCount;
    PagePainter m_paint;
    int m_page = 1;
    QImage m_picture;
    std::vector<int> m_drawn;
    bool m_print = false;
    QToolButton* m_first = nullptr;
    QToolButton* m_previous = nullptr;
    QSpinBox* m_number = nullptr;
    QLabel* m_of = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_last = nullptr;
    CFlatButton* m_printButton = nullptr;
    QToolButton* m_close = nullptr;
    QWidget* m_sheet = nullptr; // where the page picture is shown
};
