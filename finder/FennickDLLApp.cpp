/*
 * Runs the pattern finder's application object: it switches the current resource bundle to the
 * finder's language bundle around the dialog, reads condition files into a shared condition list,
 * and runs searches over that list. DoFennickDlg pairs DoThisDLLResourceHandle with
 * RestoreSavedResourceHandle, and the destructor restores as well when a bundle is still held.
 * Each message path takes the held bundle when there is one and loads it afresh otherwise, so its
 * texts come from the finder's bundle also outside the dialog. All searches go through runSearch,
 * which records the result and busy device, turns a not-found over an unsearchable sequence into
 * Incomplete, and only then shows any box.
 */
#include "FennickDLLApp.h"

#include "FinderDlg.h"
#include "FinderStrings.h"
#include "FinderUi.h"

#include "core/ConditionText.h"
#include "core/PatternSearch.h"
#include "core/SequenceProblem.h"
#include "io/ByteReader.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QFileInfo>

#include <sys/stat.h>

using namespace corvanta;
using namespace corvanta::finder;

namespace {

// Combined with m_languageIndex by resources::bundleName to name the bundle to load.
constexpr const char* BundleBase = "Fennick";

} // namespace

CFennickDLLApp::CFennickDLLApp() = default;

// m_languageLibrary is set only by a successful switch and cleared by the restore, so the restore
// runs here only when a switch is still open.
CFennickDLLApp::~CFennickDLLApp() {
    FreePatentFindArray();
    if (m_languageLibrary)
        RestoreSavedResourceHandle();
}

// ---- Language bundle ----------------------------------------------------------------------------

std::shared_ptr<const LanguageBundle> CFennickDLLApp::LoadLanguageDLL() const {
    // A null result means the bundle could not be loaded; every caller checks for it or falls
    // back.
    return LanguageBundle::load(resources::bundleName(BundleBase, m_languageIndex));
}

// The previous bundle is saved before the load, so a failed load overwrites m_savedResourceHandle
// but switches nothing and leaves m_languageLibrary as it was.
int CFennickDLLApp::DoThisDLLResourceHandle() {
    m_savedResourceHandle = resources::current();
    auto bundle = LoadLanguageDLL();
    if (!bundle)
        return 0;
    m_languageLibrary = std::move(bundle);
    resources::setCurrent(m_languageLibrary);
    return 1;
}

void CFennickDLLApp::RestoreSavedResourceHandle() {
    // The finder's bundle is released before the saved one is made current again, and the saved
    // pointer is then dropped so the object keeps no reference to it.
    m_languageLibrary.reset();
    resources::setCurrent(m_savedResourceHandle);
    m_savedResourceHandle.reset();
}

void CFennickDLLApp::ErrorAfxMessageBox(unsigned id, const std::string& addition) {
    // The finder's own string, also when the caller's bundle is current.
    const auto bundle = m_languageLibrary ? m_languageLibrary : LoadLanguageDLL();
    // When the id is missing, the addition is dropped and the fallback text, which names the id,
    // is shown alone.
    std::string text;
    if (bundle && bundle->findString(id, text))
        text += addition;
    else
        text = resources::errorLoadingString(id);
    showFinderMessage(QApplication::activeWindow(),
                      {QMessageBox::Critical, QString::fromStdString(text), QMessageBox::Ok, QMessageBox::Ok});
}

// ---- Dialog and files ---------------------------------------------------------------------------

void CFennickDLLApp::DoFennickDlg(int languageIndex) {
    // Stored before the load because LoadLanguageDLL reads m_languageIndex.
    m_languageIndex = languageIndex;
    if (!DoThisDLLResourceHandle())
        return;
    {
        // The braces end the dialog before the restore, so it is torn down while the finder's
        // bundle is still current.
        CFinderDlg dialog(QApplication::activeWindow());
        runModal(dialog);
    }
    RestoreSavedResourceHandle();
}

int CFennickDLLApp::CheckFindFileActive(const std::string& path) {
    struct stat status {};
    // An empty path gives 0 without calling stat; any path stat can read, a folder as well as a
    // file, gives 1.
    return !path.empty() && ::stat(path.c_str(), &status) == 0 ? 1 : 0;
}

int CFennickDLLApp::LoadPatentFindFile(const std::string& path) {
    io::ByteReader file = io::ByteReader::openFile(path);
    if (!file.isOpen()) {
        // Named as missing: a search of it would otherwise end as one that found nothing.
        ResourceScope scope(m_languageLibrary ? m_languageLibrary : LoadLanguageDLL());
        showFinderMessage(QApplication::activeWindow(),
                          {QMessageBox::Warning, fillIn(finderText(IdsFileMissing), {QString::fromStdString(path)}),
                           QMessageBox::Ok, QMessageBox::Ok});
        return 0;
    }
    // Only here is m_list replaced; up to this point the previously loaded list is untouched.
    ReadFindSetFromFileToArray(&file, path);
    return 1;
}

void CFennickDLLApp::ReadFindSetFromFileToArray(io::ByteReader* file, const std::string& name) {
    // The list is replaced before the null check, so a null reader leaves an empty list, not the
    // old one.
    NewPatentFindArray();
    if (!file)
        return;
    // The marks come from the finder's texts also when the file is read for a search.
    ConditionMarks marks;
    // Without a bundle the marks keep their default values.
    if (const auto bundle = m_languageLibrary ? m_languageLibrary : LoadLanguageDLL()) {
        marks.unknownDevice = bundle->loadString(IdsMarkUnknownDevice);
        marks.missingSignal = bundle->loadString(IdsMarkMissingSignal);
    }
    const ConditionFileRead read = readConditionFile(*file, marks);
    m_list = buildConditionList(read.items);
    // The list is already in place when the report is shown, so the messages never hold up the
    // read result.
    if (read.report.anything()) {
        ResourceScope scope(m_languageLibrary ? m_languageLibrary : LoadLanguageDLL());
        ReportConditionFileRead(read.report, name);
    }
}

void CFennickDLLApp::ReportConditionFileRead(const ConditionFileReport& report, const std::string& name) {
    QWidget* parent = QApplication::activeWindow();
    if (report.unknownDevicePositions)
        informationBox(parent, IdsUnknownDevicePositions);
    if (report.missingSignals)
        informationBox(parent, IdsMissingSignals);
    const QString problems = fileProblemsText(report, QString::fromStdString(name));
    if (!problems.isEmpty())
        showFinderMessage(parent, {QMessageBox::Warning, problems, QMessageBox::Ok, QMessageBox::Ok});
}

// ---- Search -------------------------------------------------------------------------------------

int CFennickDLLApp::FindPatent(int searchArgument, std::int64_t* from, std::int64_t* to) {
    // These early returns run no search, so m_lastResult keeps the outcome of the previous search.
    if (!m_list || m_list->empty() || !from || !to)
        return 0;
    // `true`: the loaded sequence is searched, so runSearch may turn a not-found into Incomplete.
    return runSearch([&](PatternSearch& s) { return s.findPattern(*m_list, searchArgument, *from, *to); }, true);
}

int CFennickDLLApp::FindPatentBefore(std::int64_t before, std::int64_t* from, std::int64_t* to) {
    if (!m_list || m_list->empty() || !from || !to)
        return 0;
    return runSearch([&](PatternSearch& s) { return s.findPatternBefore(*m_list, before, *from, *to); }, true);
}

int CFennickDLLApp::Find_Next_Change(FinderSetValue* record) {
    if (!record)
        return 0;
    // `false`: a single condition has no steps, so the sequence check is skipped.
    return runSearch([&](PatternSearch& s) { return s.findNextChange(*record); }, false);
}

int CFennickDLLApp::runSearch(const std::function<SearchResult(PatternSearch&)>& search, bool sequence) {
    {
        // The search object exists only inside this block; busyDevice is read before it goes, and
        // m_lastBusyDevice is -1 for any other outcome.
        PatternSearch searching(m_searchOptions);
        m_lastResult = search(searching);
        m_lastBusyDevice = m_lastResult == SearchResult::StoreBusy ? searching.busyDevice() : -1;
    }
    // A sequence whose steps keep it from being searched at all ends so, also when the search
    // stopped at a step that does not occur before it met the cause.
    if (sequence && m_lastResult == SearchResult::NotFound && m_list &&
        sequenceProblem(*m_list).kind != SequenceProblem::None)
        m_lastResult = SearchResult::Incomplete;
    // The search object has given the stores back by now: the box never holds a device up.
    if (m_lastResult == SearchResult::NoDeviceOrSignal)
        ErrorAfxMessageBox(IdsNoDeviceOrSignal);
    // Only these two outcomes show a box; NotFound and StoreBusy return 0 silently, and callers
    // tell them apart with LastSearchResult and LastBusyDevice.
    if (m_lastResult == SearchResult::Incomplete)
        tellWhyNotSearchable();
    return m_lastResult == SearchResult::Found ? 1 : 0;
}

void CFennickDLLApp::tellWhyNotSearchable() {
    // Without a list the problem is default-constructed; with kind None the id stays at
    // IdsLoopFindsNothingNew.
    const SequenceProblem problem = m_list ? sequenceProblem(*m_list) : SequenceProblem{};
    unsigned id = IdsLoopFindsNothingNew;
    // Both numbers are passed for every kind; which of them appears depends on the message text.
    QStringList arguments{QString::number(problem.step), QString::number(problem.target)};
    // For example, kind LoopNotBack picks IdsLoopNotBack, filled in with the problem's step and
    // target.
    switch (problem.kind) {
    case SequenceProblem::LoopNotBack:
        id = IdsLoopNotBack;
        break;
    case SequenceProblem::LoopNoStep:
        id = IdsLoopNoStep;
        break;
    case SequenceProblem::TimeFirst:
        id = IdsTimeFirst;
        break;
    case SequenceProblem::TimeLast:
        id = IdsTimeLast;
        break;
    case SequenceProblem::None:
        break;
    }
    ResourceScope scope(m_languageLibrary ? m_languageLibrary : LoadLanguageDLL());
    showFinderMessage(QApplication::activeWindow(),
                      {QMessageBox::Warning, fillIn(finderText(id), arguments), QMessageBox::Ok, QMessageBox::Ok});
}

// ---- Condition list -----------------------------------------------------------------------------

int CFennickDLLApp::NewPatentFindArray() {
    // Always 1; the previous list goes with it unless a copy of this object still shares it.
    m_list = std::make_shared<ConditionList>();
    return 1;
}

int CFennickDLLApp::AddNewDataToArray(FinderSetValue* record) {
    if (!m_list)
        NewPatentFindArray();
    // The record passes to a unique_ptr here, so the caller must not delete it; a list is made
    // first when none exists.
    return m_list->add(std::unique_ptr<FinderSetValue>(record));
}

FinderSetValue* CFennickDLLApp::GetFinderSetValueAt(int index) const {
    return m_list ? m_list->at(index) : nullptr;
}

void CFennickDLLApp::InitialFinderSetValueStruct(FinderSetValue* record) {
    // Resets every field to a value-initialised FinderSetValue.
    if (record)
        *record = FinderSetValue{};
}

void CFennickDLLApp::SetOKDataToFinderSetValue(const SetOK* item, FinderSetValue* record) {
    if (item && record)
        finder::SetOKDataToFinderSetValue(*item, *record);
}

int CFennickDLLApp::SplitParameter(const SetOK* item, FinderSetValue* record) {
    if (item && record)
        finder::SplitParameter(*item, *record);
    // Returns 1 whether or not either pointer was null.
    return 1;
}
