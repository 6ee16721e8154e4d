#include "shell/FindToolBar.h"

#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"

#include "controls/ImageComboBox.h"
#include "display/DisplayHost.h"
#include "display/Y_WriterView.h"
#include "messages/Messages.h"
#include "profile/Profile.h"
#include "resources/Resources.h"
#include "settings/ViewSettings.h"
#include "text/Numbers.h"
#include "text/PatternText.h"
#include "text/UnitText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWidgetAction>

using namespace corvanta;

namespace {

constexpr const char* Section = "Find";
constexpr unsigned IdFindNext = 32791;
constexpr unsigned IdFindPrevious = 32792;
// Widths of the combos, in the order of the Combo enumeration.
constexpr int Widths[CFindToolBar::ComboCount] = {60, 40, 280, 100, 100, 80};
const char* const CompareTexts[] = {">", "<", "==", ">=", "<=", "!="};

// An edge count the toolbar takes: a number whose integer part lies in 1..65535.
bool isEdgeCountText(const QString& text) {
    return IsIntegerInRange(text.toStdString(), 1, 65535);
}

// The comparison box is 40 pixels wide: the style's text field beside the arrow is narrower than
// "==" or ">=", which it cut to a sliver ("=:"). The operator is drawn whole, centred between the
// frame and the arrow's glyph (the arrow's field has room to spare around its glyph).
class CompareComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QString text = option.currentText;
        option.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
        const int frame = style()->pixelMetric(QStyle::PM_ComboBoxFrameWidth, &option, this) + 1;
        QRect room = rect().adjusted(frame, frame, -frame, -frame);
        const int glyphHalf = arrow.width() / 4 + 1;
        if (layoutDirection() == Qt::RightToLeft)
            room.setLeft(arrow.center().x() + glyphHalf);
        else
            room.setRight(arrow.center().x() - glyphHalf);
        painter.drawItemText(room, Qt::AlignCenter, palette(), isEnabled(), text, QPalette::ButtonText);
    }
};

// An entry equal to a value: a path only as written; times, bus values and counts in any case.
Qt::MatchFlags entryMatch(CFindToolBar::Combo which) {
    return which == CFindToolBar::File ? Qt::MatchFixedString | Qt::MatchCaseSensitive : Qt::MatchFixedString;
}

CFindToolBar::FileChooser& fileChooser() {
    static CFindToolBar::FileChooser chooser;
    return chooser;
}

} // namespace

void CFindToolBar::setFileChooser(FileChooser chooser) {
    fileChooser() = std::move(chooser);
}

CFindToolBar::CFindToolBar(DisplayHost* host, QWidget* parent) : CNewToolBar(parent), m_host(host) {
    CViewSettings& settings = m_host->viewSettings();

    auto* kind = new CImageComboBox(this);
    kind->SetItemStyle(CImageComboBox::StyleImageByText);
    m_kindImages = ImageList(QSize(27, 11));
    for (int i = 0; i < CViewSettings::FindTypeCount; ++i)
        m_kindImages.add(resources::loadImage(FirstKindImage + static_cast<unsigned>(i)));
    kind->SetImageList(&m_kindImages);
    for (int i = 0; i < CViewSettings::FindTypeCount; ++i)
        kind->addItem(QString::number(i));
    m_combos[Kind] = kind;
    for (Combo which : {Compare, File, Width, Bus, Edge}) {
        auto* combo = which == Compare ? new CompareComboBox(this) : new QComboBox(this);
        if (which == Width || which == Bus || which == Edge) {
            // A finished edit whose text equals an entry is reported by the box as that entry
            // chosen, too: marked before the box's own handler sees the edit (connected first, on
            // a line edit of ours), it is applied once, as the edit, and refused at most once.
            auto* edit = new QLineEdit(combo);
            connect(edit, &QLineEdit::editingFinished, this, [this, which] { m_finishingEdit = which; });
            combo->setLineEdit(edit);
            edit->setMaxLength(TextLimit);
            // What the user types is searched as typed: an editable box would otherwise complete
            // it inline from the history ("0x1" to "0x1fd"). The drop-down list still offers the
            // history.
            combo->setCompleter(nullptr);
        }
        combo->setInsertPolicy(QComboBox::NoInsert);
        m_combos[which] = combo;
    }
    for (int i = 0; i < ComboCount; ++i) {
        QComboBox* combo = m_combos[static_cast<std::size_t>(i)];
        combo->setObjectName(QString::number(ComboIds[i]));
        combo->setFixedWidth(Widths[i]);
        combo->setMaxVisibleItems(HistoryLimit);
        combo->hide(); // until it stands on the toolbar
        // The drop-down list: at most DropHeight pixels tall; closed without a choice, it hands
        // the keyboard back to the pane as a choice does.
        combo->view()->window()->installEventFilter(this);
        connect(combo, &QComboBox::activated, this, [this] { m_chosenFromList = true; });
    }

    // Filling.
    kind->setCurrentIndex(std::clamp(settings.GetFindType(), 0, CViewSettings::FindTypeCount - 1));
    for (const char* text : CompareTexts)
        m_combos[Compare]->addItem(QString::fromLatin1(text));
    m_combos[Compare]->setCurrentIndex(std::clamp(settings.GetFindCompare(), 0, CViewSettings::FindCompareCount - 1));
    fillHistory(
        Width, "FindWidthTimeItemAmount", "FindWidthTimeItem", 1,
        [](int i) { return QStringLiteral("%1ns").arg(i + 1); },
        QString::fromStdString(settings.GetFindWidthTimeText()));
    fillHistory(
        Bus, "FindBusValueItemAmount", "FindBusValueItem", 1, [](int i) { return QStringLiteral("0x%1").arg(i); },
        QString::fromStdString(settings.GetFindBusValueText()));
    fillHistory(
        Edge, "FindEdgeItemAmount", "FindEdgeItem", 1, [](int i) { return QString::number(i + 1); },
        QString::number(settings.GetFindEdgeAmount()));
    fillHistory(
        File, "DetailFindItemAmount", "DetailFindItem", 0, [](int) { return QString(); },
        QString::fromStdString(settings.GetFindFilePath()));

    connect(kind, &QComboBox::activated, this, [this] { OnKindChosen(); });
    connect(m_combos[Compare], &QComboBox::activated, this, [this] { ApplyCompare(); });
    connect(m_combos[File], &QComboBox::activated, this, [this] { applyOnFocusLoss(File); });
    for (Combo which : {Width, Bus, Edge}) {
        connect(m_combos[which], &QComboBox::activated, this, [this, which] {
            if (m_finishingEdit != which) // chosen from the list, not an edit matched to an entry
                applyOnFocusLoss(which);
        });
        connect(m_combos[which]->lineEdit(), &QLineEdit::editingFinished, this, [this, which] {
            m_finishingEdit = ComboCount;
            applyOnFocusLoss(which);
        });
    }

    if (parent) {
        auto* next = new QShortcut(QKeySequence(Qt::Key_F9), parent);
        connect(next, &QShortcut::activated, this, [this] { Q_EMIT commandTriggered(IdFindNext); });
        auto* previous = new QShortcut(QKeySequence(Qt::Key_F8), parent);
        connect(previous, &QShortcut::activated, this, [this] { Q_EMIT commandTriggered(IdFindPrevious); });
    }
}

CFindToolBar::~CFindToolBar() {
    saveHistory(Edge, "FindEdgeItemAmount", "FindEdgeItem");
    saveHistory(Bus, "FindBusValueItemAmount", "FindBusValueItem");
    saveHistory(Width, "FindWidthTimeItemAmount", "FindWidthTimeItem");
    saveHistory(File, "DetailFindItemAmount", "DetailFindItem");
    // The boxes outlive this part of the toolbar while the base class deletes its children, and a
    // box's edit that loses the keyboard focus then finishes its edit: nothing of it reaches the
    // toolbar any more.
    for (QComboBox* combo : m_combos) {
        combo->disconnect(this);
        if (QLineEdit* edit = combo->lineEdit())
            edit->disconnect(this);
    }
}

CImageComboBox* CFindToolBar::kindCombo() const {
    return static_cast<CImageComboBox*>(m_combos[Kind]);
}

bool CFindToolBar::comboShown(Combo which) const {
    const QWidgetAction* action = m_actions[which];
    return action && action->isVisible() && action->associatedObjects().contains(const_cast<CFindToolBar*>(this));
}

// ---- Histories ------------------------------------------------------------------------------------

void CFindToolBar::fillHistory(Combo which, const char* countKey, const char* itemKey, int defaultCount,
                               const std::function<QString(int)>& defaultText, const QString& current) {
    QComboBox* combo = m_combos[which];
    const Profile* profile = Profile::current();
    const int count =
        std::clamp(profile ? profile->getInt(Section, countKey, defaultCount) : defaultCount, 0, HistoryLimit);
    for (int i = 0; i < count; ++i) {
        const std::string key = itemKey + std::to_string(i);
        const QString fallback = defaultText(i);
        combo->addItem(profile ? QString::fromStdString(profile->getString(Section, key, fallback.toStdString()))
                               : fallback);
    }
    // The box shows exactly the value the search uses: the entry equal to it, never one that
    // merely begins with it ("0x3f" for "0x3").
    const int at = current.isEmpty() ? -1 : combo->findText(current, entryMatch(which));
    if (at >= 0) {
        combo->setCurrentIndex(at);
        return;
    }
    const bool applied = combo->count() > 0 && applyEntryQuietly(which, combo->itemText(0));
    if (applied) {
        combo->setCurrentIndex(0);
    } else if (current.isEmpty()) {
        combo->setCurrentIndex(-1);
    } else {
        // No entry to show or none the settings take: the value in use goes to the top.
        combo->insertItem(0, current);
        combo->setCurrentIndex(0);
    }
}

bool CFindToolBar::applyEntryQuietly(Combo which, const QString& text) {
    // The entry is taken as the user's choice, without messages: no apply of a box runs meanwhile.
    const QScopedValueRollback applying(m_applying, true);
    CViewSettings& settings = m_host->viewSettings();
    const std::string value = text.toStdString();
    switch (which) {
    case Width:
        return settings.SetFindWidthTime(value) != 0;
    case Bus: {
        // Checked first: the setter tells the user of a text it refuses.
        std::string bits;
        return PatternTextToBits(value, bits) && settings.SetFindBusValue(value) != 0;
    }
    case Edge: {
        // Only a count written as the box writes the settings' count: "1.5" or "01" would show
        // another text than the one the idle update puts there.
        const int amount = text.toInt();
        if (!isEdgeCountText(text) || QString::number(amount) != text)
            return false;
        settings.SetFindEdgeAmount(amount);
        return true;
    }
    case File:
        // The setter takes an empty path without changing the file in use.
        return !value.empty() && settings.SetFindFilePath(value) != 0;
    default:
        return false;
    }
}

void CFindToolBar::saveHistory(Combo which, const char* countKey, const char* itemKey) const {
    Profile* profile = Profile::current();
    const QComboBox* combo = m_combos[which];
    if (!profile || !combo)
        return;
    const int count = std::min(combo->count(), HistoryLimit);
    profile->writeInt(Section, countKey, count);
    for (int i = 0; i < count; ++i)
        profile->writeString(Section, itemKey + std::to_string(i), combo->itemText(i).toStdString());
}

void CFindToolBar::putHistory(Combo which, const QString& text) {
    QComboBox* combo = m_combos[which];
    std::vector<std::string> entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.push_back(combo->itemText(i).toStdString());
    int selected = combo->currentIndex();
    CViewSettings::PutComboHistory(entries, selected, text.toStdString());
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const std::string& entry : entries)
        combo->addItem(QString::fromStdString(entry));
    combo->setCurrentIndex(selected);
}

void CFindToolBar::showValueInUse(Combo which) {
    const CViewSettings& settings = m_host->viewSettings();
    QString current;
    switch (which) {
    case Width:
        current = QString::fromStdString(settings.GetFindWidthTimeText());
        break;
    case Bus:
        current = QString::fromStdString(settings.GetFindBusValueText());
        break;
    case File:
        current = QString::fromStdString(settings.GetFindFilePath());
        break;
    default:
        return;
    }
    QComboBox* combo = m_combos[which];
    const QSignalBlocker quiet(combo);
    int at = current.isEmpty() ? -1 : combo->findText(current, entryMatch(which));
    if (at < 0 && !current.isEmpty() && !combo->isEditable()) {
        // A list without the file in use (the settings took it another way): it goes to the top.
        combo->insertItem(0, current);
        at = 0;
    }
    combo->setCurrentIndex(at);
    if (QLineEdit* edit = combo->lineEdit()) {
        edit->setText(at >= 0 ? combo->itemText(at) : current);
        edit->setModified(false); // what the search uses: a find need not apply it
    }
}

// ---- Placing ----------------------------------------------------------------------------------------

void CFindToolBar::PlaceCombos() {
    // Separator 1 (item 1 of the buttons): the kind; 2: the comparison, with the condition file
    // spanning the rest; 3: the bus value and the pulse width on one place; 4: the edge count.
    const std::pair<Combo, int> places[] = {{Kind, 1}, {Compare, 2}, {File, 2}, {Width, 3}, {Bus, 3}, {Edge, 4}};
    for (const auto& [which, item] : places)
        placeOnSeparator(m_combos[which], m_actions[which], item);
    showCombosOfKind(m_host->viewSettings().GetFindType());
}

void CFindToolBar::showCombosOfKind(int kind) {
    const auto show = [this](Combo which, bool visible, bool enabled) {
        if (m_actions[which])
            m_actions[which]->setVisible(visible);
        m_combos[which]->setEnabled(enabled);
    };
    show(Kind, true, true);
    if (kind == 5) {
        show(Width, false, false);
        show(File, false, false);
        show(Bus, true, true);
        show(Compare, true, true);
        show(Edge, true, true);
    } else if (kind == 8) {
        show(Compare, false, false);
        show(Edge, false, false);
        show(Width, false, false);
        show(Bus, false, false);
        show(File, true, true);
    } else {
        const bool widthUsed = kind != 0 && kind != 1 && kind != 2;
        show(Bus, false, false);
        show(File, false, false);
        show(Width, true, widthUsed);
        show(Compare, true, widthUsed);
        show(Edge, true, true);
    }
    // The toolbar shows and hides the combos when it lays itself out, which it would do only when
    // the window's events are next handled: a combo of the kind must take the focus at once.
    if (layout())
        layout()->activate();
}

// ---- Choices ---------------------------------------------------------------------------------------------

bool CFindToolBar::holdsFocus() const {
    // A combo that lost the focus to another window (a dialog just opened) must not take it back
    // or hand it to the pane: that would raise the main window over the dialog.
    return !QApplication::activeModalWidget() && QApplication::activeWindow() == window();
}

void CFindToolBar::focusPane() {
    CY_WriterView* pane = m_host->activePane();
    if (pane && holdsFocus() && m_host->messageSink())
        m_host->messageSink()->post(MessageTarget(pane), WMU_VIEW_SET_FOCUS, 0, 0);
}

bool CFindToolBar::eventFilter(QObject* watched, QEvent* event) {
    auto* list = qobject_cast<QWidget*>(watched);
    if (!list || (event->type() != QEvent::Show && event->type() != QEvent::Hide))
        return CNewToolBar::eventFilter(watched, event);
    QComboBox* owner = nullptr;
    for (QComboBox* combo : m_combos)
        if (combo && combo->view()->window() == list)
            owner = combo;
    if (!owner)
        return CNewToolBar::eventFilter(watched, event);
    if (event->type() == QEvent::Show) {
        m_chosenFromList = false;
        if (list->height() > DropHeight) {
            QRect g = list->geometry();
            // A list that opened above its combo keeps its bottom edge at the combo.
            if (g.top() < owner->mapToGlobal(QPoint(0, 0)).y())
                g.setTop(g.bottom() - DropHeight + 1);
            else
                g.setHeight(DropHeight);
            list->setGeometry(g);
        }
    } else {
        // A choice is reported right after the list hides; only a list closed without one is
        // handled here.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_chosenFromList)
                    focusPane();
            },
            Qt::QueuedConnection);
    }
    return CNewToolBar::eventFilter(watched, event);
}

void CFindToolBar::focusCombo(Combo which) {
    if (holdsFocus())
        m_combos[which]->setFocus();
}

void CFindToolBar::inputError(unsigned id) {
    shell::MessageBoxRequest box;
    box.icon = QMessageBox::Critical;
    box.caption = QStringLiteral("Corvanta");
    box.text = shell::loadText(id);
    shell::showMessageBox(this, box);
}

void CFindToolBar::OnKindChosen() {
    const int kind = m_combos[Kind]->currentIndex();
    if (kind < 0)
        return;
    m_host->viewSettings().SetFindType(kind);
    showCombosOfKind(kind);
    focusPane();
}

void CFindToolBar::ApplyCompare() {
    m_host->viewSettings().SetFindCompare(m_combos[Compare]->currentIndex());
    focusPane();
}

bool CFindToolBar::ApplyTypedTexts() {
    for (Combo which : {Width, Bus, Edge}) {
        const QLineEdit* edit = m_combos[which]->lineEdit();
        if (edit && edit->isModified() && m_combos[which]->isEnabled() && !applyOnFocusLoss(which))
            return false;
    }
    return true;
}

bool CFindToolBar::applyOnFocusLoss(Combo which) {
    if (m_applying)
        return true;
    m_applying = true;
    bool accepted = false;
    switch (which) {
    case Width:
        accepted = ApplyWidth();
        break;
    case Bus:
        accepted = ApplyBusValue();
        break;
    case Edge:
        accepted = ApplyEdgeCount();
        break;
    case File:
        accepted = ApplyFile();
        break;
    default:
        break;
    }
    m_applying = false;
    if (accepted) {
        if (QLineEdit* edit = m_combos[which]->lineEdit())
            edit->setModified(false); // applied: a find need not apply it again
        focusPane();
    } else {
        focusCombo(which);
    }
    return accepted;
}

bool CFindToolBar::refusedEntry(Combo which) {
    // A text the user typed stays to be mended (a find offers it again); an entry chosen from the
    // list would stay on show while the search goes on with the value in use: that comes back.
    const QLineEdit* edit = m_combos[which]->lineEdit();
    if (!edit || !edit->isModified())
        showValueInUse(which);
    return false;
}

bool CFindToolBar::ApplyWidth() {
    CViewSettings& settings = m_host->viewSettings();
    const QString text = m_combos[Width]->currentText().trimmed();
    const bool entry = m_combos[Width]->findText(text, Qt::MatchFixedString) >= 0;
    bool accepted = false;
    if (entry) {
        accepted = settings.SetFindWidthTime(text.toStdString()) != 0;
    } else if (IsTimeText(text.toStdString()) && settings.SetFindWidthTime(text.toStdString())) {
        putHistory(Width, text);
        accepted = true;
    }
    if (accepted)
        return true;
    if (entry)
        refusedEntry(Width);
    m_host->showInfoBox(shell::ids::NotATimeText);
    return false;
}

bool CFindToolBar::ApplyBusValue() {
    CViewSettings& settings = m_host->viewSettings();
    const QString text = m_combos[Bus]->currentText().trimmed();
    if (m_combos[Bus]->findText(text, Qt::MatchFixedString) >= 0)
        return settings.SetFindBusValue(text.toStdString()) != 0 || refusedEntry(Bus); // the settings told
    if (GetPatternRadix(text.toStdString()) == RadixInvalid) {
        inputError(shell::ids::InputError);
        return false;
    }
    if (!settings.SetFindBusValue(text.toStdString()))
        return false; // the settings told the user
    putHistory(Bus, text);
    return true;
}

bool CFindToolBar::ApplyEdgeCount() {
    const QString text = m_combos[Edge]->currentText().trimmed();
    if (m_combos[Edge]->findText(text, Qt::MatchFixedString) < 0) {
        if (!isEdgeCountText(text)) {
            inputError(shell::ids::EdgeCountRange);
            return false;
        }
        putHistory(Edge, text);
    }
    // The whole number the text begins with, as atoi reads it: "12.5" counts 12 edges.
    if (isEdgeCountText(text))
        m_host->viewSettings().SetFindEdgeAmount(corvanta::text::leadingInt(text.toStdString()));
    return true;
}

bool CFindToolBar::ApplyFile() {
    const QString text = m_combos[File]->currentText();
    if (!m_host->viewSettings().SetFindFilePath(text.toStdString()))
        return refusedEntry(File); // without a message of the toolbar
    if (m_combos[File]->findText(text, Qt::MatchFixedString) < 0)
        putHistory(File, text);
    return true;
}

void CFindToolBar::ChooseConditionFile() {
    QString path;
    if (fileChooser()) {
        path = fileChooser()(window());
    } else {
        QFileDialog dialog(window(), QString(), QString(), QStringLiteral("Filter Files (*.yfd);;All Files(*.*)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.selectFile(QStringLiteral("*.yfd"));
        if (shell::runModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (path.isEmpty() || !m_host->viewSettings().SetFindFilePath(path.toStdString()))
        return;
    putHistory(File, path);
}

void CFindToolBar::OnIdleUpdate() {
    QComboBox* edge = m_combos[Edge];
    if (!edge || edge->hasFocus() || (edge->lineEdit() && edge->lineEdit()->hasFocus()))
        return;
    const QString amount = QString::number(m_host->viewSettings().GetFindEdgeAmount());
    if (edge->currentText() != amount)
        putHistory(Edge, amount);
}
