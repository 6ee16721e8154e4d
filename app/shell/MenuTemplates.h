#pragma once
#include <vector>

// The menus of the main program by id, as the language bundle's menu resources were: entries with
// the string id of their text and the command id they send. The texts come from the bundle.
namespace corvanta::shell {

inline constexpr unsigned MainFrameMenuId = 128;

struct MenuTemplateItem {
    enum Kind { Command, Separator, PopupBegin, PopupEnd };
    Kind kind = Command;
    unsigned textId = 0;    // string of the entry's text (commands and popups)
    unsigned commandId = 0; // command of a Command entry; a PopupBegin with a command id is a popup
                            // entry that the frame fills itself (the time-bar list)
};

// Null for an unknown menu id.
const std::vector<MenuTemplateItem>* FindMenuTemplate(unsigned menuId);

// Command ids of the main program (the class library's standard ones and the program's own).
namespace cmd {
inline constexpr unsigned FileNew = 57600;
inline constexpr unsigned FileOpen = 57601;
inline constexpr unsigned FileSave = 57603;
inline constexpr unsigned FileSaveAs = 57604;
inline constexpr unsigned ImportVcd = 32777; // a VCD file added as a file device
inline constexpr unsigned FilePrinterSetup = 57606;
inline constexpr unsigned FilePrint = 57607;
inline constexpr unsigned FilePrintPreview = 57609;
inline constexpr unsigned FileMruFirst = 57616; // .. 57619
inline constexpr unsigned AppAbout = 57664;
inline constexpr unsigned AppExit = 57665;
inline constexpr unsigned SelectAll = 57642;
inline constexpr unsigned RenameSignals = 32837;
inline constexpr unsigned CreateBus = 32801;
inline constexpr unsigned DeleteBuses = 32797;
inline constexpr unsigned SortBus = 32815;
inline constexpr unsigned ReverseBus = 32813;
inline constexpr unsigned SignalPropertySheet = 32832;
inline constexpr unsigned DeviceManagerBar = 32770;
inline constexpr unsigned AnalysisBar = 32771;
inline constexpr unsigned PrintSetupSheet = 32772;
inline constexpr unsigned PropertySetup = 32778;
inline constexpr unsigned Language = 32782;
inline constexpr unsigned CaptureTool = 32784;
inline constexpr unsigned PatternFile = 32844;
inline constexpr unsigned ViewSettings = 32846; // the active pane's view settings sheet
inline constexpr unsigned OutputBar = 32850;
inline constexpr unsigned FindToolBar = 32852;
inline constexpr unsigned ZoomToolBar = 32853;
inline constexpr unsigned EditToolBar = 32854;
inline constexpr unsigned TimeBarToolBar = 32855;
inline constexpr unsigned TimeBarMenu = 32858;
inline constexpr unsigned RunAll = 32859;
inline constexpr unsigned StopAll = 32860;
inline constexpr unsigned DeviceControlBar = 32861;
inline constexpr unsigned SuspendAll = 32862;
inline constexpr unsigned ResumeAll = 32863;
inline constexpr unsigned FindDevices = 32864;
inline constexpr unsigned RemoveDevice = 32865;
inline constexpr unsigned ManagerAndControlBar = 32868;
inline constexpr unsigned DeviceToolBar = 32869;
inline constexpr unsigned LargeButtons = 32871;
inline constexpr unsigned PatternFinder = 32873;
inline constexpr unsigned FindNext = 32791;
inline constexpr unsigned FindPrevious = 32792;
inline constexpr unsigned VersionList = 32875;
inline constexpr unsigned Unsplit = 32876;
inline constexpr unsigned CheckUpdate = 32877;
inline constexpr unsigned VisitWebsite = 32878;
inline constexpr unsigned ArrangeToolBars = 32879;
inline constexpr unsigned HotkeyHelp = 32880;
inline constexpr unsigned UserManual = 32881;
} // namespace cmd

} // namespace corvanta::shell
