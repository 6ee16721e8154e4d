/*
 * Builds the language dialog: a label and an image combo box on one row, with OK and Cancel
 * right-aligned below. All texts are loaded by resource id from the current bundle, and each
 * widget's object name is its id. OnInitDialog, called at the end of the constructor, fills the
 * image list with the flags and adds items "0" to "2" that draw them. OnOK stores the combo's
 * position before accepting; Cancel only rejects, leaving the stored position at -1.
 */
#include "LanguageDlg.h"

#include "controls/ImageComboBox.h"
#include "resources/Resources.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QString text(unsigned id) {
    return QString::fromStdString(corvanta::resources::loadString(id));
}

// The flags are drawn on white, and white is their transparent colour.
QImage withWhiteTransparent(const QImage& picture) {
    // ARGB32 gives an alpha channel to clear. Every pixel whose colour is pure white, whatever its
    // alpha, becomes 0, which is fully transparent.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                line[x] = 0;
    }
    return image;
}

} // namespace

CLanguageDlg::CLanguageDlg(int initialIndex, QWidget* parent)
    : QDialog(parent), m_flags(QSize(FlagWidth, FlagHeight)), m_initial(initialIndex) {
    setObjectName(QString::number(TemplateId));
    setWindowTitle(text(TemplateId));

    auto* label = new QLabel(text(LabelId), this);
    label->setObjectName(QString::number(LabelId));
    m_combo = new CImageComboBox(this);
    m_combo->setObjectName(QString::number(ComboId));
    m_combo->SetNotifyOwner(false);
    // Ids 1 and 2 supply the OK and Cancel texts.
    m_ok = new QPushButton(text(1), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(text(2), this);
    m_cancel->setObjectName(QStringLiteral("2"));
    connect(m_ok, &QPushButton::clicked, this, &CLanguageDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setVerticalSpacing(14);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_combo, 0, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);

    OnInitDialog();
}

void CLanguageDlg::OnInitDialog() {
    // Each item draws the flag whose number its text gives.
    m_combo->SetItemStyle(CImageComboBox::StyleImageByText);
    // The flag order must match the item numbers: item i draws image i, loaded from FirstFlagId +
    // i.
    for (int index = 0; index < LanguageCount; ++index)
        m_flags.add(withWhiteTransparent(corvanta::resources::loadImage(FirstFlagId + index)));
    m_combo->SetImageList(&m_flags);
    for (int index = 0; index < LanguageCount; ++index)
        m_combo->addItem(QString::number(index));
    // The flag, the drop-down arrow and the frame side by side.
    m_combo->setMinimumWidth(FlagWidth + 40);
    // An index outside the list selects nothing: no flag shows until the user picks one.
    m_combo->setCurrentIndex(m_combo->findText(QString::number(m_initial)));
    // Connected after the initial selection, so presetting the combo does not count as a change.
    // Any later move sets the flag, even one that ends back at the starting item.
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] { m_changed = true; });
}

void CLanguageDlg::OnOK() {
    // currentIndex is -1 when nothing is selected, as when an unknown initial index is left as
    // shown.
    m_selected = m_combo->currentIndex();
    accept();
}
