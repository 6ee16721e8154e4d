/*
 * Builds the print setup page that edits the print part of the view settings: paper colours, four
 * margins, scaling and orientation. Each control gets its numeric id as its object name, so check,
 * radio and margin can find it by id. The constructor ends with OnInitDialog, which loads the
 * stored values and takes the orientation from the printer accessor when one is given. OnOK writes
 * the values back with the margins clamped, then passes the orientation to the printer when a
 * setter is given.
 */
#include "shell/PrintEdge.h"

#include "settings/ViewSettings.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace corvanta::shell;

namespace {
// Sets a widget's object name to its numeric id and returns it, so creation and naming fit in one
// expression.
template <class W> W* made(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}
} // namespace

CPrintEdge::CPrintEdge(CViewSettings& settings, PrinterOrientationAccess printer, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_printer(std::move(printer)) {
    // The page itself is found by the object name "102".
    setObjectName(QStringLiteral("102"));

    auto* colours = new QGroupBox(loadText(ids::PrintColours), this);
    m_white = made(new QCheckBox(loadText(ids::PrintWhiteBackground), colours), 4047);
    m_black = made(new QCheckBox(loadText(ids::PrintBlackInk), colours), 4048);
    auto* colourLayout = new QVBoxLayout(colours);
    colourLayout->addWidget(m_white);
    colourLayout->addWidget(m_black);

    auto* margins = new QGroupBox(loadText(ids::PrintMargins), this);
    auto* marginLayout = new QFormLayout(margins);
    // Ties each margin member to its edit id, spin-button id and label string, so the loop below
    // builds all four alike.
    const struct {
        QDoubleSpinBox** spin;
        int edit;
        int button;
        unsigned label;
    } edges[] = {{&m_top, 4029, 4026, ids::PrintTop},
                 {&m_bottom, 4031, 4030, ids::PrintBottom},
                 {&m_left, 4034, 4033, ids::PrintLeft},
                 {&m_right, 4037, 4036, ids::PrintRight}};
    for (const auto& edge : edges) {
        // The edit and its spin button in one control: the spin steps by whole millimetres and
        // never leaves 0..250.
        auto* spin = made(new QDoubleSpinBox(margins), edge.edit);
        spin->setRange(PrintSettings::MinMargin, PrintSettings::MaxMargin);
        // One decimal, so a stored 12.5 mm shows as is, and one step up gives 13.5.
        spin->setDecimals(1);
        spin->setSingleStep(1.0);
        spin->setSuffix(QLatin1Char(' ') + loadText(ids::PrintMillimetres));
        // The edit and its spin button are one widget, so the spin button's id is kept as a
        // property on it.
        spin->setProperty("spinButtonId", edge.button);
        marginLayout->addRow(loadText(edge.label), spin);
        *edge.spin = spin;
    }

    auto* scaling = new QGroupBox(loadText(ids::PrintScaling), this);
    m_keep = made(new QRadioButton(loadText(ids::PrintKeepProportions), scaling), 4044);
    m_stretch = made(new QRadioButton(loadText(ids::PrintStretch), scaling), 4043);
    auto* scalingLayout = new QVBoxLayout(scaling);
    scalingLayout->addWidget(m_keep);
    scalingLayout->addWidget(m_stretch);

    auto* orientation = new QGroupBox(loadText(ids::PrintOrientation), this);
    m_portrait = made(new QRadioButton(loadText(ids::PrintPortrait), orientation), 4041);
    m_landscape = made(new QRadioButton(loadText(ids::PrintLandscape), orientation), 4040);
    auto* orientationLayout = new QVBoxLayout(orientation);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);

    // Each pair gets its own exclusive group, so choosing keep or stretch never touches the
    // portrait/landscape choice.
    for (auto pair : {std::pair{m_keep, m_stretch}, std::pair{m_portrait, m_landscape}}) {
        auto* group = new QButtonGroup(this);
        group->addButton(pair.first);
        group->addButton(pair.second);
    }

    auto* right = new QVBoxLayout;
    right->addWidget(scaling);
    right->addWidget(orientation);
    right->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(colours);
    left->addWidget(margins);
    left->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    // The controls show the stored values as soon as the page exists.
    OnInitDialog();
}

// The lookups return null for an id that names no control of that type.
QCheckBox* CPrintEdge::check(int id) const {
    return findChild<QCheckBox*>(QString::number(id));
}
QRadioButton* CPrintEdge::radio(int id) const {
    return findChild<QRadioButton*>(QString::number(id));
}
QDoubleSpinBox* CPrintEdge::margin(int id) const {
    return findChild<QDoubleSpinBox*>(QString::number(id));
}

void CPrintEdge::OnInitDialog() {
    const PrintSettings& p = m_settings.print;
    m_white->setChecked(p.whiteBackground != 0);
    m_black->setChecked(p.blackInk != 0);
    // Stored margins are clamped before display, so an out-of-range value shows at the limit.
    m_top->setValue(corvanta::ClampMargin(p.topMargin));
    m_bottom->setValue(corvanta::ClampMargin(p.bottomMargin));
    m_left->setValue(corvanta::ClampMargin(p.leftMargin));
    m_right->setValue(corvanta::ClampMargin(p.rightMargin));
    (p.keepProportions ? m_keep : m_stretch)->setChecked(true);
    // The printer's current orientation wins over the stored flag when the reader is set.
    const bool landscape = m_printer.isLandscape ? m_printer.isLandscape() : p.landscape != 0;
    (landscape ? m_landscape : m_portrait)->setChecked(true);
}

void CPrintEdge::OnOK() {
    PrintSettings& p = m_settings.print;
    p.whiteBackground = m_white->isChecked() ? 1 : 0;
    p.blackInk = m_black->isChecked() ? 1 : 0;
    // The spin value is narrowed to float, then clamped again before storing.
    p.topMargin = corvanta::ClampMargin(static_cast<float>(m_top->value()));
    p.bottomMargin = corvanta::ClampMargin(static_cast<float>(m_bottom->value()));
    p.leftMargin = corvanta::ClampMargin(static_cast<float>(m_left->value()));
    p.rightMargin = corvanta::ClampMargin(static_cast<float>(m_right->value()));
    p.keepProportions = m_keep->isChecked() ? 1 : 0;
    p.landscape = m_landscape->isChecked() ? 1 : 0;
    // The printer's orientation changes only when a setter was given; the stored flag is written
    // either way.
    if (m_printer.setLandscape)
        m_printer.setLandscape(p.landscape != 0);
}
