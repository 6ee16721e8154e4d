/*
 * A start-up dialog with four checkable LED buttons in a grid column and two combo boxes beside
 * the recent and demo rows. The constructor only builds widgets. initialise fills the combos,
 * enables the LEDs that have something to offer and picks the first choice; it runs from
 * SetRecentFileList, or on first show or accept when nothing filled the dialog yet. SelectChoice
 * keeps one LED lit and enables only the combo that belongs to it. accept captures the recent
 * index and the resolved demo path that GetChoice hands back.
 */
#include "shell/WorkSelectDlg.h"

#include "controls/LedButton.h"
#include "shell/DialogButtons.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace corvanta::shell;

namespace {
constexpr int MaxEntryWidth = 520; // pixels of an entry's text in the combo boxes
constexpr int LedIds[4] = {1058, 1059, 1060, 1063};
constexpr unsigned LedTexts[4] = {ids::WorkSelectRecent, ids::WorkSelectStart, ids::WorkSelectDemo,
                                  ids::WorkSelectOffline};
constexpr unsigned LedHints[4] = {ids::WorkSelectRecentHint, ids::WorkSelectStartHint, ids::WorkSelectDemoHint,
                                  ids::WorkSelectOfflineHint};
} // namespace

CWorkSelectDlg::CWorkSelectDlg(QWidget* parent, std::string demoListPath)
    : QDialog(parent), m_demoListPath(demoListPath.empty() ? DefaultDemoFileListPath() : std::move(demoListPath)) {
    setObjectName(QStringLiteral("221"));
    setWindowTitle(QString::fromLatin1(Caption));

    auto* title = new QLabel(QStringLiteral("Corvanta"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* prompt = new QLabel(loadText(ids::WorkSelectPrompt), this);
    prompt->setWordWrap(true);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    for (int choice = 0; choice < 4; ++choice) {
        auto* led = new CLedButton(loadText(LedTexts[choice]), this);
        led->setObjectName(QString::number(LedIds[choice]));
        led->setToolTip(loadText(LedHints[choice]));
        led->SetStateIcons(IconLedOff, IconLedOn);
        // Room for the LED, the gap and the whole text: the button's own hint counts the text only.
        led->setMinimumSize(led->fontMetrics().horizontalAdvance(led->text()) + 18 + CLedButton::IconGap + 16, 30);
        led->setCheckable(true);
        // A choice clicked keeps the focus but never takes Enter as its own: Enter is OK's.
        led->setAutoDefault(false);
        // The lambda carries the row index; a disabled LED emits no click, and SelectChoice
        // refuses it anyway.
        connect(led, &QPushButton::clicked, this, [this, choice] { SelectChoice(choice); });
        grid->addWidget(led, choice, 0);
        m_leds[choice] = led;
    }
    m_recentCombo = new QComboBox(this);
    m_recentCombo->setObjectName(QStringLiteral("1061"));
    m_demoCombo = new QComboBox(this);
    m_demoCombo->setObjectName(QStringLiteral("1062"));
    for (QComboBox* combo : {m_recentCombo, m_demoCombo}) {
        // Long paths are shortened in the middle; the width follows the entries (initialise).
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    grid->addWidget(m_recentCombo, 0, 1);
    grid->addWidget(m_demoCombo, 2, 1);
    // Column 1 takes the spare width, so the combos widen with the dialog while the LEDs keep
    // theirs.
    grid->setColumnStretch(1, 1);

    const DialogButtons buttons = makeDialogButtons(*this);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(prompt);
    layout->addSpacing(4);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons.row);
    setSizeGripEnabled(false);
}

CWorkSelectDlg::~CWorkSelectDlg() = default;

// Copying stops at the first empty name instead of skipping it: {"a", "", "b"} keeps only "a". The
// combos are rebuilt at once, so a list set after the dialog was shown still shows.
void CWorkSelectDlg::SetRecentFileList(const std::vector<std::string>& names) {
    m_recentNames.clear();
    for (const std::string& name : names) {
        if (name.empty())
            break;
        m_recentNames.push_back(name);
    }
    m_initialised = false;
    initialise();
}

void CWorkSelectDlg::initialise() {
    m_initialised = true;
    m_recentCombo->clear();
    const QFontMetrics metrics(m_recentCombo->font());
    for (const std::string& name : m_recentNames) {
        const QString path = QString::fromStdString(name);
        // The shown text is elided in the middle to MaxEntryWidth; the full path stays as item
        // data and tooltip.
        m_recentCombo->addItem(metrics.elidedText(path, Qt::ElideMiddle, MaxEntryWidth), path);
        m_recentCombo->setItemData(m_recentCombo->count() - 1, path, Qt::ToolTipRole);
    }
    const bool haveRecent = m_recentCombo->count() > 0;
    // With no recent entries the recent LED cannot be chosen.
    m_leds[ChoiceRecent]->setEnabled(haveRecent);
    if (haveRecent)
        m_recentCombo->setCurrentIndex(0);

    m_demoCombo->clear();
    // The demo LED follows whether the list loaded, not how many entries it gave.
    const bool haveDemoList = LoadDemoFileList(m_demoListPath, m_demoEntries);
    for (const DemoFileEntry& entry : m_demoEntries) {
        // A name written in quotes (to keep its blanks) is shown without them.
        QString name = QString::fromStdString(entry.name);
        // Example: "My demo" in quotes shows as My demo; a lone quote character is left, its size
        // being under 2.
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        // No item data here: the combo's index is the index into m_demoEntries, which accept
        // relies on.
        m_demoCombo->addItem(metrics.elidedText(name, Qt::ElideRight, MaxEntryWidth));
    }
    if (m_demoCombo->count() > 0)
        m_demoCombo->setCurrentIndex(0);
    m_leds[ChoiceDemo]->setEnabled(haveDemoList);

    // Each combo as wide as its longest entry plus the arrow.
    for (QComboBox* combo : {m_recentCombo, m_demoCombo}) {
        // Floor of 30 average characters, about 210 pixels at 7 each; the 48 added make room for
        // the arrow.
        int widest = metrics.averageCharWidth() * 30;
        for (int i = 0; i < combo->count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
        combo->setMinimumWidth(widest + 48);
    }

    // Recent when there is one, else start work, since a disabled LED would be refused.
    SelectChoice(haveRecent ? ChoiceRecent : ChoiceStartWork);
    // Combos stay disabled for the choices they do not belong to; a missing list keeps its
    // combo disabled whatever is chosen.
    if (!haveRecent)
        m_recentCombo->setEnabled(false);
    if (!haveDemoList)
        m_demoCombo->setEnabled(false);
}

void CWorkSelectDlg::SelectChoice(int choice) {
    // Out-of-range or disabled choices change nothing, m_choice included.
    if (choice < 0 || choice > 3 || !m_leds[choice]->isEnabled())
        return;
    m_choice = choice;
    // All are cleared before the chosen one is set because a checkable button toggles on its own
    // click: a second click on the lit LED would otherwise leave none checked.
    for (CLedButton* led : m_leds) {
        led->setChecked(false);
        led->SetState(0);
    }
    m_leds[choice]->setChecked(true);
    m_leds[choice]->SetState(1);
    m_recentCombo->setEnabled(choice == ChoiceRecent);
    m_demoCombo->setEnabled(choice == ChoiceDemo && m_leds[ChoiceDemo]->isEnabled());
}

// Null outside 0 to 3.
CLedButton* CWorkSelectDlg::ledButton(int choice) const {
    return choice >= 0 && choice < 4 ? m_leds[choice] : nullptr;
}

// A dialog shown without SetRecentFileList is filled here once; raised and activated after the
// base handler so it comes to the front.
void CWorkSelectDlg::showEvent(QShowEvent* event) {
    if (!m_initialised)
        initialise();
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

// Initialising first lets accept run before any show, as an automatic answer does.
void CWorkSelectDlg::accept() {
    if (!m_initialised)
        initialise();
    // Both values are captured whatever the choice; an empty combo gives index -1 and leaves the
    // demo path empty.
    m_recentIndex = m_recentCombo->currentIndex();
    m_demoPath.clear();
    const int demo = m_demoCombo->currentIndex();
    if (demo >= 0 && demo < static_cast<int>(m_demoEntries.size()))
        m_demoPath = ResolveDemoPath(m_demoListPath, m_demoEntries[static_cast<std::size_t>(demo)].path);
    QDialog::accept();
}

int CWorkSelectDlg::GetChoice(int& recentIndex, std::string& demoPath) const {
    recentIndex = m_recentIndex;
    demoPath = m_demoPath;
    return m_choice;
}
