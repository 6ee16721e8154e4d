#pragma once
#include "core/ConditionFile.h"
#include "core/ConditionList.h"
#include "core/FinderSetValue.h"
#include "core/PatternSearch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace corvanta {
class LanguageBundle;
namespace io {
class ByteReader;
}
} // namespace corvanta

// The pattern finder's application object: what the main program makes, on its own stack, for
// one use — showing the finder dialog (DoFennickDlg), or loading a condition file and searching
// it (LoadPatentFindFile, then FindPatent) — and destroys right after. It owns the loaded
// condition list, makes the finder's language bundle current around its dialogs and messages,
// and tells the user of errors in message boxes with the bundle's texts.
//
// Copies share the loaded list (each keeps it alive as long as it needs it).
class CFennickDLLApp {
public:
    // String ids the program's messages use.
    static constexpr unsigned IdsNoDeviceOrSignal = 1;

    CFennickDLLApp();
    virtual ~CFennickDLLApp();
    CFennickDLLApp(const CFennickDLLApp&) = default;
    CFennickDLLApp& operator=(const CFennickDLLApp&) = default;

    void SetLanguageIndex(int index) { m_languageIndex = index; }
    int GetLanguageIndex() const { return m_languageIndex; }

    // Stores the index and shows the finder dialog modally with the finder's bundle current; when
    // the bundle cannot be loaded nothing is shown.
    void DoFennickDlg(int languageIndex);

    // 1 when the file exists, else 0.
    static int CheckFindFileActive(const std::string& path);

    // Opens the condition file and reads it into a new condition list (replacing the loaded one).
    // 0 when it cannot be opened (the list stays as it was; the user is told the file is missing),
    // else 1. What is wrong with the file is told to the user once per read.
    int LoadPatentFindFile(const std::string& path);

    // Runs the loaded sequence from *from (exclusive): 1 with *from and *to set to the result, 0
    // when it does not occur, a store is busy or the sequence cannot be searched. A search that
    // cannot run is told to the user with its cause: a condition that names no device or signal, a
    // loop that goes back to no step before it, a time condition without a step on one side.
    int FindPatent(int searchArgument, std::int64_t* from, std::int64_t* to);
    // The last result of the loaded sequence that lies before `before` (*to below it), found in
    // one walk over the stores: what calling FindPatent again and again from the smallest time
    // gives. 1 with *from and *to, else 0.
    int FindPatentBefore(std::int64_t before, std::int64_t* from, std::int64_t* to);
    // Searches one edge, level or bus-value condition after its llWindowStart.
    int Find_Next_Change(FinderSetValue* record);
    // How the searches above take the devices' stores (zero-time tries unless set otherwise).
    void SetSearchOptions(corvanta::finder::PatternSearch::Options options) { m_searchOptions = options; }
    // How the last search ended (a 0 result may be a busy store), and the device whose store it
    // could not have.
    corvanta::finder::SearchResult LastSearchResult() const { return m_lastResult; }
    // Whether the last search could not run at all; the user was told why.
    bool LastSearchCouldNotRun() const {
        return m_lastResult == corvanta::finder::SearchResult::Incomplete ||
               m_lastResult == corvanta::finder::SearchResult::NoDeviceOrSignal;
    }
    int LastBusyDevice() const { return m_lastBusyDevice; }

    // Reads a condition file from the reader's position into a new condition list. `name` names
    // the file in messages.
    void ReadFindSetFromFileToArray(corvanta::io::ByteReader* file, const std::string& name = {});

    // The finder's bundle in the language ("Fennick_CHT", "Fennick_CHS", "Fennick_ENU"); null
    // when it cannot be loaded.
    std::shared_ptr<const corvanta::LanguageBundle> LoadLanguageDLL() const;
    // Makes the finder's bundle current, keeping the one before; 0 (nothing switched) when the
    // bundle cannot be loaded.
    int DoThisDLLResourceHandle();
    // Puts the bundle kept by DoThisDLLResourceHandle back.
    void RestoreSavedResourceHandle();
    // An error box with the finder's string and the addition ("Error Loading String: %d" without
    // it when the string is missing); the finder's bundle is current for the call.
    void ErrorAfxMessageBox(unsigned id, const std::string& addition = {});

    // The condition list.
    void InitialPatentFindArray() { m_list.reset(); }
    int NewPatentFindArray();
    void FreePatentFindArray() { m_list.reset(); }
    int AddNewDataToArray(FinderSetValue* record); // takes ownership; its index
    FinderSetValue* GetFinderSetValueAt(int index) const;
    corvanta::finder::ConditionList* conditionList() const { return m_list.get(); }
    static void InitialFinderSetValueStruct(FinderSetValue* record);
    static void SetOKDataToFinderSetValue(const SetOK* item, FinderSetValue* record);
    static int SplitParameter(const SetOK* item, FinderSetValue* record);

    // The messages a condition file read calls for, once per read: marked items (strings 16,
    // 17) and what is wrong with the file. Shown with the finder's bundle current.
    static void ReportConditionFileRead(const corvanta::finder::ConditionFileReport& report, const std::string& name);

private:
    // Runs search(s) with a search object of the options set, keeps how it ended and tells the user
    // of a search that could not run (once the stores are given back); 1 for a result found, else 0.
    // `sequence`: the search runs the loaded sequence, which its steps may keep from being searched.
    int runSearch(const std::function<corvanta::finder::SearchResult(corvanta::finder::PatternSearch&)>& search,
                  bool sequence);
    // Tells the user why the loaded sequence cannot be searched (its loops may also find nothing
    // new to repeat from).
    void tellWhyNotSearchable();

    std::shared_ptr<const corvanta::LanguageBundle> m_languageLibrary;
    std::shared_ptr<const corvanta::LanguageBundle> m_savedResourceHandle;
    int m_languageIndex = 0;
    std::shared_ptr<corvanta::finder::ConditionList> m_list;
    corvanta::finder::PatternSearch::Options m_searchOptions;
    corvanta::finder::SearchResult m_lastResult = corvanta::finder::SearchResult::NotFound;
    int m_lastBusyDevice = -1;
};
