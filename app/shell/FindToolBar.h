#pragma once
#include "shell/NewToolBar.h"

#include "controls/ImageList.h"

#include <array>
#include <functional>

class CImageComboBox;
class QComboBox;
class QWidgetAction;
namespace corvanta {
class DisplayHost;
}

// The find toolbar: what find next and find previous look for. The kind (an edge, a pulse whose
// width is compared with a time, a bus value, or a condition file of the pattern finder), the
// comparison, the pulse width, the bus value, the number of matches to step over and the condition
// file, each kept in the view settings; the four text combos keep a history of what the user
// entered in the profile section "Find". After a choice the keyboard focus goes back to the pane.
// F9 is find next and F8 find previous.
class CFindToolBar : public CNewToolBar {
    Q_OBJECT
public:
    // The combos in the order they are made, with their control ids.
    enum Combo { Kind, Compare, File, Width, Bus, Edge, ComboCount };
    static constexpr unsigned ComboIds[ComboCount] = {118, 121, 195, 122, 127, 117};
    static constexpr int HistoryLimit = 20;         // entries read and written
    static constexpr int TextLimit = 32;            // characters of a combo's text
    static constexpr unsigned FirstKindImage = 178; // bitmaps 178 .. 186, 27 x 11
    static constexpr int DropHeight = 200;          // pixels of a drop-down list at most

    // host: the view settings, the active pane and the program's boxes (not owned).
    explicit CFindToolBar(corvanta::DisplayHost* host, QWidget* parent = nullptr);
    ~CFindToolBar() override; // writes the histories

    QComboBox* combo(Combo which) const { return m_combos[which]; }
    CImageComboBox* kindCombo() const;
    // Whether the combo stands on the toolbar for the current kind.
    bool comboShown(Combo which) const;

    // Puts the combos on the separators of the buttons and shows those the kind uses; again
    // whenever the buttons are made anew (another button size).
    void PlaceCombos();
    void PlaceComboBoxes() override { PlaceCombos(); }
    // The idle update (the main frame's): the edge count combo follows the settings while it has
    // no focus.
    void OnIdleUpdate();

    // Find next and find previous (F9, F8, the buttons) search what the combos show: a text the
    // user typed and has not yet confirmed is applied first, as when its combo loses the focus.
    // False when one was refused (the user was told): nothing is to be searched then.
    bool ApplyTypedTexts();

    // A choice or an edit ended: the settings take the combo's value.
    void OnKindChosen();
    void ApplyCompare();
    bool ApplyWidth();
    bool ApplyBusValue();
    bool ApplyEdgeCount();
    bool ApplyFile();

    // Command 32844: a condition file chosen in a file dialog becomes the settings' file and the
    // top of the file combo's history.
    void ChooseConditionFile();
    // How the file dialog is run (tests answer it): the chosen path, empty for Cancel.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static void setFileChooser(FileChooser chooser);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillHistory(Combo which, const char* countKey, const char* itemKey, int defaultCount,
                     const std::function<QString(int)>& defaultText, const QString& current);
    // A history entry offered to the settings at start, without messages; true when taken.
    bool applyEntryQuietly(Combo which, const QString& text);
    void saveHistory(Combo which, const char* countKey, const char* itemKey) const;
    // The text goes to the top of the combo's history (CViewSettings::PutComboHistory).
    void putHistory(Combo which, const QString& text);
    void showCombosOfKind(int kind);
    // The box shows the value the search uses, unmodified: the list's entry equal to it, or its
    // text.
    void showValueInUse(Combo which);
    // What follows a setter's refusal of the box's text: an entry chosen from the list (an
    // unmodified text) gives way to the value in use. False.
    bool refusedEntry(Combo which);
    // True when the text was accepted (or another apply is under way).
    bool applyOnFocusLoss(Combo which);
    // Whether the keyboard focus is the toolbar's to move: its window is the active one and no
    // dialog is open.
    bool holdsFocus() const;
    void focusPane();
    void focusCombo(Combo which);
    void inputError(unsigned id);

    corvanta::DisplayHost* m_host;
    std::array<QComboBox*, ComboCount> m_combos{};
    std::array<QWidgetAction*, ComboCount> m_actions{};
    corvanta::ImageList m_kindImages;
    bool m_applying = false;
    bool m_chosenFromList = false; // an entry was chosen since the last list opened
    Combo m_finishingEdit = ComboCount; // the box whose edit is being finished (ComboCount: none)
};
