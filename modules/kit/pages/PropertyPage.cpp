#include "kit/pages/PropertyPage.h"

#include "kit/pages/ShrinkingPropSheet.h"

namespace corvanta {

PropertyPage::PropertyPage(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption) {}

PropertyPage::~PropertyPage() {
    // A page deleted while a sheet still shows it leaves the sheet first.
    if (m_sheet != nullptr)
        m_sheet->RemovePage(this);
}

void PropertyPage::setCaption(const QString& caption) {
    if (caption == m_caption)
        return;
    m_caption = caption;
    Q_EMIT captionChanged(caption);
}

QSize PropertyPage::templateSize() const {
    return sizeHint();
}

bool PropertyPage::OnInitDialog() {
    return true;
}

bool PropertyPage::OnSetActive() {
    return true;
}

bool PropertyPage::OnKillActive() {
    return true;
}

} // namespace corvanta
