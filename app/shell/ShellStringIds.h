#pragma once

// Ids of the main program's strings in its language bundles (YMSO_CHT, YMSO_ENU, YMSO_CHS).
namespace corvanta::shell::ids {

// Messages.
inline constexpr unsigned InputError = 61446; // rejected input
inline constexpr unsigned WaitFailed = 61447; // a failed or timed-out wait, followed by a place tag
inline constexpr unsigned ResumedAfterSuspend = 61453;
inline constexpr unsigned CaptureToolFailed = 61454; // followed by the tool's name
inline constexpr unsigned EdgeCountRange = 61455;
inline constexpr unsigned NoDevicesFound = 61457;
inline constexpr unsigned LanguageChanged = 61459; // applies from the next start
inline constexpr unsigned StartFileMissing = 61461;
inline constexpr unsigned NotATimeText = 61463;
inline constexpr unsigned DeviceColumnName = 61475; // device selection columns
inline constexpr unsigned DeviceColumnType = 61476;
inline constexpr unsigned DeviceColumnShortName = 61477;
inline constexpr unsigned UntitledDocument = 61522;
inline constexpr unsigned NoChannel = 61523; // the first entry of a channel list

// Titles of the main frame's bars.
inline constexpr unsigned AnalysisBarTitle = 61530;
inline constexpr unsigned OutputBarTitle = 61531;
inline constexpr unsigned DeviceButtonBarTitle = 61540;

// Dialog texts (our own ids; the dialog layouts are built in code).
inline constexpr unsigned WorkSelectPrompt = 20200;
inline constexpr unsigned WorkSelectRecent = 20201;
inline constexpr unsigned WorkSelectStart = 20202;
inline constexpr unsigned WorkSelectDemo = 20203;
inline constexpr unsigned WorkSelectOffline = 20204;
inline constexpr unsigned WorkSelectRecentHint = 20205;
inline constexpr unsigned WorkSelectStartHint = 20206;
inline constexpr unsigned WorkSelectDemoHint = 20207;
inline constexpr unsigned WorkSelectOfflineHint = 20208;
inline constexpr unsigned ButtonOk = 20210;
inline constexpr unsigned ButtonCancel = 20211;
inline constexpr unsigned ButtonRemove = 20212;
inline constexpr unsigned ButtonYes = 20213; // the framework's dialogs (with OK and Cancel above)
inline constexpr unsigned ButtonNo = 20214;
inline constexpr unsigned ButtonApply = 20520;
inline constexpr unsigned PropertySetupPage = 20521; // the page of the "Property Setup" sheet
inline constexpr unsigned ViewSettingsPage = 20522;  // the page of the view settings sheet
inline constexpr unsigned ViewSettingsTitle = 61474; // the view settings sheet
inline constexpr unsigned ViewSettingsColumns = 61473;
inline constexpr unsigned ViewSettingsOn = 61471;
inline constexpr unsigned ViewSettingsOff = 61472;
inline constexpr unsigned AboutTitle = 20230;
inline constexpr unsigned AboutProduct = 20231;
inline constexpr unsigned AboutVersion = 20232; // followed by the version
inline constexpr unsigned AboutCopyright = 20233;
inline constexpr unsigned AboutLink = 20234; // the link control's own text: the maker's home page
inline constexpr unsigned VersionListTitle = 20250;
inline constexpr unsigned DeviceSelectTitle = 20260;
inline constexpr unsigned AutoCalTitle = 20270;
inline constexpr unsigned AutoCalResult = 20271;
inline constexpr unsigned AutoCalType = 20272;
inline constexpr unsigned AutoCalApplyAll = 20273;
inline constexpr unsigned ProgressTitle = 20290;
inline constexpr unsigned PrintRangeTitle = 20300;
inline constexpr unsigned PrintSubject = 20301;
inline constexpr unsigned PrintWaveforms = 20302;
inline constexpr unsigned PrintSpectrum = 20303;
inline constexpr unsigned PrintRange = 20304;
inline constexpr unsigned PrintAll = 20305;
inline constexpr unsigned PrintSelection = 20306;
inline constexpr unsigned PrintBetweenBars = 20307;
inline constexpr unsigned PrintPages = 20308;
inline constexpr unsigned PrintPagesHint = 20309;
inline constexpr unsigned PrintFirstBar = 20310;
inline constexpr unsigned PrintSecondBar = 20311;
inline constexpr unsigned PrintSignalNames = 20312;
inline constexpr unsigned PrintNamesEveryPage = 20313;
inline constexpr unsigned PrintNamesFirstPage = 20314;
inline constexpr unsigned PrintPageNumbers = 20315;
inline constexpr unsigned PrintAlignLeft = 20316;
inline constexpr unsigned PrintAlignCentre = 20317;
inline constexpr unsigned PrintAlignRight = 20318;
inline constexpr unsigned PrintHeader = 20319;
inline constexpr unsigned PrintFooter = 20320;
inline constexpr unsigned PrintLayout = 20321;
inline constexpr unsigned PrintRangeCut = 20322; // %s: the pages the range needs; %d: the pages printed
inline constexpr unsigned PrintFileFailed = 20323; // followed by the file's path
inline constexpr unsigned PrintEdgeTitle = 20350;
inline constexpr unsigned PrintColours = 20351;
inline constexpr unsigned PrintWhiteBackground = 20352;
inline constexpr unsigned PrintBlackInk = 20353;
inline constexpr unsigned PrintMargins = 20354;
inline constexpr unsigned PrintTop = 20355;
inline constexpr unsigned PrintBottom = 20356;
inline constexpr unsigned PrintLeft = 20357;
inline constexpr unsigned PrintRight = 20358;
inline constexpr unsigned PrintMillimetres = 20359;
inline constexpr unsigned PrintScaling = 20360;
inline constexpr unsigned PrintKeepProportions = 20361;
inline constexpr unsigned PrintStretch = 20362;
inline constexpr unsigned PrintOrientation = 20363;
inline constexpr unsigned PrintPortrait = 20364;
inline constexpr unsigned PrintLandscape = 20365;
inline constexpr unsigned OpenDocumentFilter = 20390;
inline constexpr unsigned ReplaceFile = 20391; // %s: the name of the file that is there
inline constexpr unsigned BarStatusTitle = 20400;
inline constexpr unsigned BarStatusChannel = 20401;
inline constexpr unsigned BarStatusFirstBar = 20402;
inline constexpr unsigned BarStatusSecondBar = 20403;
inline constexpr unsigned BarStatusType = 20404;

} // namespace corvanta::shell::ids
