/*
 * Builds the first page of the print setup over the view settings' print section and moves values
 * between the two. The constructor lays out three group boxes of controls, names each control by
 * its numeric id so radio() and check() can find it, groups the radios that exclude each other,
 * and wires clicks and toggles to handlers that enable or disable the dependent controls.
 * OnInitDialog, run at the end of the constructor, copies the stored settings into the controls,
 * and OnOK copies them back. Which controls are usable depends on the subject, the range mode and
 * the three check boxes, and each handler works this out again from the controls' current checked
 * states.
 */
#include "shell/PrintRange.h"

#include "controls/ImageComboBox.h"
#include "controls/ImageList.h"
#include "settings/ViewSettings.h"
#include "shell/MarkerImages.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace corvanta::shell;

namespace {

// Sets a new control's object name to its numeric id and returns the control, so creating and
// naming fit in one expression; radio() and check() later look the control up by this name.
template <class W> W* made(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// Shows the critical input error box with no parent window. Both the page list check, run when
// editing finishes, and OnOK use it.
void showInputError() {
    MessageBoxRequest box;
    box.icon = QMessageBox::Critical;
    box.text = loadText(ids::InputError);
    showMessageBox(nullptr, box);
}

} // namespace

// The marker image list is made before OnInitDialog runs FillBarCombos, which gives both bar
// combos a pointer to it; the unique_ptr keeps it alive as long as this page.
CPrintRange::CPrintRange(CViewSettings& settings, QWidget* parent) : QWidget(parent), m_settings(settings) {
    setObjectName(QStringLiteral("4016"));
    m_markers = std::make_unique<corvanta::ImageList>(markerImageListFor(settings));

    // What is printed.
    auto* subject = new QGroupBox(loadText(ids::PrintSubject), this);
    m_waveforms = made(new QRadioButton(loadText(ids::PrintWaveforms), subject), 4012);
    m_spectrum = made(new QRadioButton(loadText(ids::PrintSpectrum), subject), 4013);
    auto* subjectLayout = new QHBoxLayout(subject);
    subjectLayout->addWidget(m_waveforms);
    subjectLayout->addWidget(m_spectrum);
    subjectLayout->addStretch(1);

    // Which part.
    auto* range = new QGroupBox(loadText(ids::PrintRange), this);
    m_all = made(new QRadioButton(loadText(ids::PrintAll), range), 4004);
    m_selection = made(new QRadioButton(loadText(ids::PrintSelection), range), 4005);
    m_betweenBars = made(new QRadioButton(loadText(ids::PrintBetweenBars), range), 4006);
    m_pages = made(new QRadioButton(loadText(ids::PrintPages), range), 4007);
    // The bar combos and the page edit sit in the range box beside their radios; OnInitDialog and
    // onRange enable them only when their radio is chosen.
    m_firstBar = made(new CImageComboBox(range), 4008);
    m_secondBar = made(new CImageComboBox(range), 4002);
    m_pageEdit = made(new QLineEdit(range), 4009);
    m_pageEdit->setPlaceholderText(loadText(ids::PrintPagesHint));
    // The first two radios span all three columns. The between-bars and pages rows put their radio
    // in column 0 and their combos or edit across columns 1 and 2, and column 1 takes the spare
    // width.
    auto* rangeLayout = new QGridLayout(range);
    rangeLayout->addWidget(m_all, 0, 0, 1, 3);
    rangeLayout->addWidget(m_selection, 1, 0, 1, 3);
    rangeLayout->addWidget(m_betweenBars, 2, 0);
    auto* bars = new QHBoxLayout;
    bars->addWidget(new QLabel(loadText(ids::PrintFirstBar), range));
    bars->addWidget(m_firstBar, 1);
    bars->addWidget(new QLabel(loadText(ids::PrintSecondBar), range));
    bars->addWidget(m_secondBar, 1);
    rangeLayout->addLayout(bars, 2, 1, 1, 2);
    rangeLayout->addWidget(m_pages, 3, 0);
    rangeLayout->addWidget(m_pageEdit, 3, 1, 1, 2);
    rangeLayout->setColumnStretch(1, 1);

    // Layout of the printout.
    auto* layoutBox = new QGroupBox(loadText(ids::PrintLayout), this);
    m_signalNames = made(new QCheckBox(loadText(ids::PrintSignalNames), layoutBox), 4015);
    m_namesEveryPage = made(new QRadioButton(loadText(ids::PrintNamesEveryPage), layoutBox), 4017);
    m_namesFirstPage = made(new QRadioButton(loadText(ids::PrintNamesFirstPage), layoutBox), 4016);
    m_pageNumbers = made(new QCheckBox(loadText(ids::PrintPageNumbers), layoutBox), 4018);
    m_alignLeft = made(new QRadioButton(loadText(ids::PrintAlignLeft), layoutBox), 4025);
    m_alignCentre = made(new QRadioButton(loadText(ids::PrintAlignCentre), layoutBox), 4023);
    m_alignRight = made(new QRadioButton(loadText(ids::PrintAlignRight), layoutBox), 4024);
    m_header = made(new QCheckBox(loadText(ids::PrintHeader), layoutBox), 4019);
    m_headerEdit = made(new QLineEdit(layoutBox), 4020);
    m_footer = made(new QCheckBox(loadText(ids::PrintFooter), layoutBox), 4021);
    m_footerEdit = made(new QLineEdit(layoutBox), 4022);
    // The edits refuse typing past the settings' limit, and OnOK cuts the text to the same limit
    // again when it stores it.
    for (QLineEdit* edit : {m_headerEdit, m_footerEdit})
        edit->setMaxLength(static_cast<int>(PrintSettings::MaxHeaderFooterChars));
    auto* grid = new QGridLayout(layoutBox);
    grid->addWidget(m_signalNames, 0, 0);
    grid->addWidget(m_namesEveryPage, 0, 1);
    grid->addWidget(m_namesFirstPage, 0, 2, 1, 2);
    grid->addWidget(m_pageNumbers, 1, 0);
    grid->addWidget(m_alignLeft, 1, 1);
    grid->addWidget(m_alignCentre, 1, 2);
    grid->addWidget(m_alignRight, 1, 3);
    grid->addWidget(m_header, 2, 0);
    grid->addWidget(m_headerEdit, 2, 1, 1, 3);
    grid->addWidget(m_footer, 3, 0);
    grid->addWidget(m_footerEdit, 3, 1, 1, 3);
    grid->setColumnStretch(3, 1);

    // The pairs and triples of radio buttons exclude each other within their group.
    for (auto group : {std::vector<QRadioButton*>{m_waveforms, m_spectrum},
                       std::vector<QRadioButton*>{m_all, m_selection, m_betweenBars, m_pages},
                       std::vector<QRadioButton*>{m_namesEveryPage, m_namesFirstPage},
                       std::vector<QRadioButton*>{m_alignLeft, m_alignCentre, m_alignRight}}) {
        // Each list gets its own QButtonGroup, which is exclusive, so checking a radio clears only
        // the others in its list. The signal-name radios and the alignment radios share the layout
        // box as parent, so without separate groups Qt's automatic exclusivity among sibling
        // radios would make those two lists clear each other.
        auto* buttons = new QButtonGroup(this);
        for (QRadioButton* radio : group)
            buttons->addButton(radio);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(subject);
    layout->addWidget(range);
    layout->addWidget(layoutBox);
    layout->addStretch(1);

    // The subject and range handlers hang on clicked, which the user's click emits and setChecked
    // does not, so the setChecked calls in OnInitDialog and in the handlers do not run the
    // handlers again.
    connect(m_waveforms, &QRadioButton::clicked, this, &CPrintRange::onSubjectWaveforms);
    connect(m_spectrum, &QRadioButton::clicked, this, &CPrintRange::onSubjectSpectrum);
    connect(m_all, &QRadioButton::clicked, this, [this] { onRange(PrintSettings::RangeAll); });
    connect(m_betweenBars, &QRadioButton::clicked, this, [this] { onRange(PrintSettings::RangeBetweenBars); });
    connect(m_pages, &QRadioButton::clicked, this, [this] { onRange(PrintSettings::RangePages); });
    // toggled is also emitted by setChecked, so checks set in code update the dependent controls
    // as well. OnInitDialog still calls the updates itself, because a stored unchecked state
    // causes no toggle.
    connect(m_signalNames, &QCheckBox::toggled, this, &CPrintRange::updateNameOptions);
    connect(m_pageNumbers, &QCheckBox::toggled, this, &CPrintRange::updateAlignment);
    connect(m_header, &QCheckBox::toggled, m_headerEdit, &QLineEdit::setEnabled);
    connect(m_footer, &QCheckBox::toggled, m_footerEdit, &QLineEdit::setEnabled);
    // The page list is checked only while the pages range is chosen; a bad text brings up the
    // error box and stays in the edit so it can be corrected.
    connect(m_pageEdit, &QLineEdit::editingFinished, this, [this] {
        if (m_pageEdit->isEnabled())
            ValidatePageList();
    });

    // Runs after all connections exist, so the toggled connections react to the initial check
    // states.
    OnInitDialog();
}

CPrintRange::~CPrintRange() = default;

// findChild searches all descendants, so radios inside the group boxes are found by the id given
// through made(); the result is null when no radio carries that id.
QRadioButton* CPrintRange::radio(int id) const {
    return findChild<QRadioButton*>(QString::number(id));
}
QCheckBox* CPrintRange::check(int id) const {
    return findChild<QCheckBox*>(QString::number(id));
}

// Any subject other than SubjectWaveforms shows as the spectrum. The selection radio is always
// cleared and disabled here. Between-bars is enabled only for waveforms, and the bar combos only
// when between-bars is the stored mode and the subject is waveforms. A stored range mode that
// matches none of the three radios leaves all of them unchecked.
void CPrintRange::OnInitDialog() {
    const PrintSettings& p = m_settings.print;
    const bool waveforms = p.subject == PrintSettings::SubjectWaveforms;
    m_waveforms->setChecked(waveforms);
    m_spectrum->setChecked(!waveforms);

    m_all->setChecked(p.rangeMode == PrintSettings::RangeAll);
    m_betweenBars->setChecked(p.rangeMode == PrintSettings::RangeBetweenBars);
    m_pages->setChecked(p.rangeMode == PrintSettings::RangePages);
    m_selection->setChecked(false);
    m_selection->setEnabled(false);
    m_betweenBars->setEnabled(waveforms);

    FillBarCombos();
    const bool barsOn = p.rangeMode == PrintSettings::RangeBetweenBars && waveforms;
    m_firstBar->setEnabled(barsOn);
    m_secondBar->setEnabled(barsOn);
    m_pageEdit->setEnabled(p.rangeMode == PrintSettings::RangePages);
    m_pageEdit->setText(QString::fromStdString(p.pageListText));

    m_signalNames->setChecked(p.signalNames != 0);
    m_signalNames->setEnabled(waveforms);
    m_namesEveryPage->setChecked(p.namesFirstPageOnly == 0);
    m_namesFirstPage->setChecked(p.namesFirstPageOnly != 0);
    updateNameOptions();

    m_pageNumbers->setChecked(p.pageNumbers != 0);
    m_alignLeft->setChecked(p.pageNumberAlign == PrintSettings::AlignLeft);
    m_alignCentre->setChecked(p.pageNumberAlign == PrintSettings::AlignCentre);
    m_alignRight->setChecked(p.pageNumberAlign == PrintSettings::AlignRight);
    updateAlignment();

    m_header->setChecked(p.header != 0);
    m_headerEdit->setText(QString::fromStdString(p.headerText));
    m_headerEdit->setEnabled(p.header != 0);
    m_footer->setChecked(p.footer != 0);
    m_footerEdit->setText(QString::fromStdString(p.footerText));
    m_footerEdit->setEnabled(p.footer != 0);
}

// Both combos get the same style, image list and settings on every call. Their items are rebuilt
// only when the count differs from the number of time bars. With no bars both are emptied and have
// no current item, which OnOK sees as index -1.
void CPrintRange::FillBarCombos() {
    const int bars = m_settings.GetTimeBarCount();
    const PrintSettings& p = m_settings.print;
    for (auto [combo, stored] : {std::pair{m_firstBar, p.firstBar}, std::pair{m_secondBar, p.secondBar}}) {
        combo->SetItemStyle(CImageComboBox::StyleImageAndText);
        combo->SetImageList(m_markers.get());
        combo->SetNotifyOwner(false);
        combo->setMinimumContentsLength(4);
        if (bars == 0) {
            combo->clear();
            continue;
        }
        if (combo->count() != bars) {
            combo->clear();
            for (int n = 0; n < bars; ++n)
                combo->addItem(QString::fromStdString(m_settings.GetTimeBarName(n)));
        }
        // A stored index outside the bars selects the last bar: a stored 7 with 3 bars selects
        // index 2, and a stored -1 does the same.
        combo->setCurrentIndex(stored >= 0 && stored < bars ? stored : bars - 1);
    }
}

// The other subject radio is cleared here as well as by its button group. The bar combos follow
// whether between-bars is still checked, since going to the spectrum and back leaves the range
// radios' checks as they were.
void CPrintRange::onSubjectWaveforms() {
    m_spectrum->setChecked(false);
    m_signalNames->setEnabled(true);
    updateNameOptions();
    m_betweenBars->setEnabled(true);
    m_firstBar->setEnabled(m_betweenBars->isChecked());
    m_secondBar->setEnabled(m_betweenBars->isChecked());
    m_selection->setEnabled(false);
}

// Disables the signal names with their radios, the between-bars option and the bar combos. The
// range radios keep their checks, so a checked between-bars stays checked while it is disabled.
void CPrintRange::onSubjectSpectrum() {
    m_waveforms->setChecked(false);
    m_signalNames->setEnabled(false);
    m_namesEveryPage->setEnabled(false);
    m_namesFirstPage->setEnabled(false);
    m_betweenBars->setEnabled(false);
    m_selection->setEnabled(false);
    m_firstBar->setEnabled(false);
    m_secondBar->setEnabled(false);
}

// Sets all range radios from one mode and clears the selection radio. The bar combos are enabled
// only for between-bars and the page edit only for pages. The subject is not checked here, because
// between-bars can only be clicked while it is enabled, which is only for waveforms.
void CPrintRange::onRange(int mode) {
    m_all->setChecked(mode == PrintSettings::RangeAll);
    m_betweenBars->setChecked(mode == PrintSettings::RangeBetweenBars);
    m_pages->setChecked(mode == PrintSettings::RangePages);
    m_selection->setChecked(false);
    m_firstBar->setEnabled(mode == PrintSettings::RangeBetweenBars);
    m_secondBar->setEnabled(mode == PrintSettings::RangeBetweenBars);
    m_pageEdit->setEnabled(mode == PrintSettings::RangePages);
}

void CPrintRange::updateNameOptions() {
    // The radios follow the check box as it stands now, and only for the waveforms.
    const bool on = m_signalNames->isChecked() && m_waveforms->isChecked();
    m_namesEveryPage->setEnabled(on);
    m_namesFirstPage->setEnabled(on);
}

// The alignment radios can be used only while page numbers are checked.
void CPrintRange::updateAlignment() {
    const bool on = m_pageNumbers->isChecked();
    for (QRadioButton* radio : {m_alignLeft, m_alignCentre, m_alignRight})
        radio->setEnabled(on);
}

// Hands the edit's text to the shared page list check. On failure it shows the error box and
// returns false, and the text stays as typed.
bool CPrintRange::ValidatePageList() {
    if (corvanta::ValidatePageListText(m_pageEdit->text().toStdString()))
        return true;
    showInputError();
    return false;
}

// Copies the controls back into the print settings. If no range radio is checked, the stored mode
// is kept, and the same holds for the alignment. The page list is parsed whatever the range mode;
// a parse failure shows the error box, yet every other setting is still written.
void CPrintRange::OnOK() {
    PrintSettings& p = m_settings.print;
    p.subject = m_waveforms->isChecked() ? PrintSettings::SubjectWaveforms : PrintSettings::SubjectSpectrum;
    if (m_all->isChecked())
        p.rangeMode = PrintSettings::RangeAll;
    else if (m_betweenBars->isChecked())
        p.rangeMode = PrintSettings::RangeBetweenBars;
    else if (m_pages->isChecked())
        p.rangeMode = PrintSettings::RangePages;
    else if (m_selection->isChecked())
        p.rangeMode = PrintSettings::RangeSelection;
    // A combo without a selection (no time bars) keeps the stored bar: -1 is no bar to print from.
    if (m_firstBar->currentIndex() >= 0)
        p.firstBar = m_firstBar->currentIndex();
    if (m_secondBar->currentIndex() >= 0)
        p.secondBar = m_secondBar->currentIndex();

    const std::string text = m_pageEdit->text().toStdString();
    std::vector<std::uint16_t> pages;
    // The parsed pages and the text are replaced together, and only on success, so the stored list
    // and its text stay matched.
    if (corvanta::ParsePageListText(text, pages)) {
        p.pageList = std::move(pages);
        p.pageListText = text;
    } else {
        showInputError();
    }

    p.signalNames = m_signalNames->isChecked() ? 1 : 0;
    p.namesFirstPageOnly = m_namesFirstPage->isChecked() ? 1 : 0;
    p.pageNumbers = m_pageNumbers->isChecked() ? 1 : 0;
    if (m_alignCentre->isChecked())
        p.pageNumberAlign = PrintSettings::AlignCentre;
    else if (m_alignLeft->isChecked())
        p.pageNumberAlign = PrintSettings::AlignLeft;
    else if (m_alignRight->isChecked())
        p.pageNumberAlign = PrintSettings::AlignRight;
    p.header = m_header->isChecked() ? 1 : 0;
    // The text is cut to the settings' character limit before it is converted and stored.
    p.headerText = m_headerEdit->text().left(static_cast<int>(PrintSettings::MaxHeaderFooterChars)).toStdString();
    p.footer = m_footer->isChecked() ? 1 : 0;
    p.footerText = m_footerEdit->text().left(static_cast<int>(PrintSettings::MaxHeaderFooterChars)).toStdString();
}
