#pragma once
#include "shell/DemoFileList.h"

#include <QDialog>

#include <string>
#include <vector>

class CFlatButton;
class CLedButton;
class QComboBox;
class QLabel;

// How the user begins: open a recent document (choice 0), start working with the connected
// instruments (1), open a demo document (2), or work without searching for instruments (3).
// Control ids (object names): LEDs 1058, 1059, 1060, 1063; recent combo 1061; demo combo 1062.
class CWorkSelectDlg : public QDialog {
    Q_OBJECT
public:
    // The caption by which a second start of the program knows this dialog.
    static constexpr const char* Caption = "Tervalon Corvanta Work Select Dialog";
    static constexpr unsigned IconLedOn = 4021;
    static constexpr unsigned IconLedOff = 4022;
    enum Choice { ChoiceRecent = 0, ChoiceStartWork = 1, ChoiceDemo = 2, ChoiceOffline = 3 };

    // demoListPath: the demo list to read; empty gives the one beside the program.
    explicit CWorkSelectDlg(QWidget* parent = nullptr, std::string demoListPath = {});
    ~CWorkSelectDlg() override;

    // The recent documents, newest first, up to the first empty one (set before the dialog runs).
    void SetRecentFileList(const std::vector<std::string>& names);

    // The choice; the chosen recent entry's index; the demo entry's resolved path ("" when none).
    int GetChoice(int& recentIndex, std::string& demoPath) const;
    int GetChoice() const { return m_choice; }

    // What a click on a LED does (tests drive the dialog with it).
    void SelectChoice(int choice);
    CLedButton* ledButton(int choice) const;
    QComboBox* recentCombo() const { return m_recentCombo; }
    QComboBox* demoCombo() const { return m_demoCombo; }
    const std::vector<corvanta::shell::DemoFileEntry>& demoEntries() const { return m_demoEntries; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void initialise();

    std::string m_demoListPath;
    std::vector<std::string> m_recentNames;
    std::vector<corvanta::shell::DemoFileEntry> m_demoEntries;
    bool m_initialised = false;

    CLedButton* m_leds[4] = {};
    QComboBox* m_recentCombo = nullptr;
    QComboBox* m_demoCombo = nullptr;
    CFlatButton* m_ok = nullptr;
    CFlatButton* m_cancel = nullptr;

    int m_choice = ChoiceStartWork;
    int m_recentIndex = -1;
    std::string m_demoPath;
};
