#pragma once
#include <QSize>
#include <QString>
#include <QWidget>

class CShrinkingPropSheet;

namespace corvanta {

// One page of a property sheet: a widget with a caption (its tab's text) and a designed size.
// The sheet calls OnInitDialog once, when it first shows the page (the first page while the sheet
// is being created), and OnSetActive / OnKillActive as the user switches pages. Pages belong to
// whoever made them; a sheet only shows them.
class PropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPage(const QString& caption = {}, QWidget* parent = nullptr);
    ~PropertyPage() override;

    QString caption() const { return m_caption; }
    // Also renames the page's tab.
    void setCaption(const QString& caption);

    // The size the page was laid out for (what a dialog template's size was): the sheet makes its
    // page area exactly this size. Default: the page's size hint.
    virtual QSize templateSize() const;

    // Called once, when the sheet first shows the page; false is only passed on.
    virtual bool OnInitDialog();
    // The page becomes the active one.
    virtual bool OnSetActive();
    // The page is about to be left; false keeps it active.
    virtual bool OnKillActive();

    // OnInitDialog has run.
    bool isPageCreated() const { return m_created; }
    // The sheet showing the page, or null.
    CShrinkingPropSheet* sheet() const { return m_sheet; }

Q_SIGNALS:
    void captionChanged(const QString& caption);

private:
    friend class ::CShrinkingPropSheet;
    bool m_created = false;
    CShrinkingPropSheet* m_sheet = nullptr;
    QString m_caption;
};

} // namespace corvanta
