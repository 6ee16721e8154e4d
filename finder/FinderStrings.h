#pragma once
#include <QString>

namespace corvanta::finder {
struct ConditionFileReport;

// String, dialog and image ids of the finder's language bundle ("Fennick_*").
enum FinderStringId : unsigned {
    IdsColumnStep = 2,
    IdsColumnCondition = 3,
    IdsColumnValue = 4,
    IdsGroupText = 5,
    IdsTimeText = 6,
    IdsLoopText = 7,
    IdsMarkUnknownDevice = 8,
    IdsMarkMissingSignal = 9,
    IdsSaveChanges = 10,
    IdsNewFileName = 11,
    IdsSelectFolderFirst = 12,
    IdsRemoveFileQuestion = 13,
    IdsRemoveOnlyFiles = 14,
    IdsSelectFileFirst = 15,
    IdsUnknownDevicePositions = 16,
    IdsMissingSignals = 17,
    IdsLoopStepGone = 33,
    IdsFirstEditorLabel = 34, // 34 .. 43: the value labels
    IdsTypeListTitle = 44,
    IdsSignalTreeTitle = 45,
    IdsLoopStepLabel = 46,
    IdsRangeHint = 47,
    IdsLoopCountLabel = 48,
    IdsFileProblems = 50, // 51 .. 55: one line per problem
    IdsWriteFailed = 56,
    IdsRenameFailed = 57,
    IdsNewFileFailed = 58,
    IdsUnreadableValue = 59,     // a line of the file problems: the value text and the condition's place
    IdsFileMissing = 60,         // a condition file to search that cannot be opened
    IdsReplaceUnreadable = 61,   // the question before a file that could not be read is written over
    IdsFileProblemsOne = 62,     // 62 .. 64: lines 53 .. 55 for a count of one
    IdsUnreadableMember = 70,    // a line of the file problems: the value text, its group's step, its place there
    IdsAmbiguousDevice = 71,     // a line of the file problems: a device name that cannot be told apart
    IdsRenameHoldsPath = 72,     // a typed file name holding "/"
    IdsLoopNotBack = 73,         // a search that cannot run: a loop's step is not before it
    IdsLoopNoStep = 74,          // ... a loop names no step
    IdsTimeFirst = 75,           // ... a time condition is the first step
    IdsTimeLast = 76,            // ... a time condition is the last step
    IdsLoopFindsNothingNew = 77, // ... a loop repeats steps that find nothing new

    IddFinder = 17000,
    IddConditionEditor = 17004,
    IdcAdd = 17001,
    IdcAddToGroup = 17002,
    IdcDelete = 17003,
    IdcEdit = 17027,
    IdcRename = 17028,
    IdcSave = 17029,
    IdcCompareLabel = 17033,
    IdcNewFile = 17041,
    IdcRemoveFile = 17042,
    IdsBrowserTitle = 17043,
    IdsGridTitle = 17044,
    IdsOk = 17045,
    IdsCancel = 17046,
    IdsBusOperatorLabel = 17047,
    IdsTimeOperatorLabel = 17048,
    IdsFirstOperator = 17050, // 17050 .. 17058: the operator list

    IdbBrowserImages = 134,    // 17 pixels wide: drive types 2-6, folders, condition files (11)
    IdbConditionTypes = 17002, // 32 pixels wide: one per condition type
};
constexpr int BrowserImageFolder = 0;
constexpr int BrowserImageOpenFolder = 1;
constexpr int BrowserImageFixedDrive = 3;
constexpr int BrowserImageConditionFile = 11;

// The texts with "%s" and "%d" filled in from left to right with the arguments.
QString fillIn(QString text, const QStringList& arguments);

// What is wrong with a condition file as one text (string 50 with the file's name, then a line per
// problem); empty when only items were marked.
QString fileProblemsText(const ConditionFileReport& report, const QString& name);

} // namespace corvanta::finder
