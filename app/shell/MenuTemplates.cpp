/*
 * Describes the main frame's menu bar as one flat list of items. A PopupBegin item opens a submenu
 * that lasts until its PopupEnd, and the commands and separators between the two belong to that
 * submenu. Six popups follow one another at the top level, none nested in another. The list is
 * built once and handed out by reference, and FindMenuTemplate gives it only for the main frame
 * menu id.
 */
#include "shell/MenuTemplates.h"

namespace corvanta::shell {

namespace {

using Item = MenuTemplateItem;

// The command id defaults to 0, and every popup in this list leaves it so, giving only its text
// id.
Item popup(unsigned textId, unsigned commandId = 0) {
    return {Item::PopupBegin, textId, commandId};
}
// Carries neither text nor command. Each popup() needs exactly one end(), or the items after it
// fall inside that popup.
Item end() {
    return {Item::PopupEnd, 0, 0};
}
Item command(unsigned textId, unsigned commandId) {
    return {Item::Command, textId, commandId};
}
// Like end(), a separator has no text or command id, only its kind.
Item separator() {
    return {Item::Separator, 0, 0};
}

const std::vector<MenuTemplateItem>& mainFrameMenu() {
    // A function-local static is built on the first call only, its initialization is guarded by
    // the language against concurrent first calls, and it lives until the program ends, so the
    // returned reference stays valid.
    static const std::vector<MenuTemplateItem> items = {
        popup(20000),
        command(20001, cmd::FileNew),
        command(20002, cmd::FileOpen),
        command(20011, cmd::ImportVcd),
        command(20003, cmd::FileSave),
        command(20004, cmd::FileSaveAs),
        separator(),
        command(20005, cmd::PrintSetupSheet),
        command(20006, cmd::FilePrinterSetup),
        command(20007, cmd::FilePrint),
        command(20008, cmd::FilePrintPreview),
        separator(),
        command(20009, cmd::FileMruFirst), // the frame puts the recent files here
        separator(),
        command(20010, cmd::AppExit),
        end(),

        popup(20640), // the signal commands of the active pane (its tree's checked signals)
        command(20611, cmd::SelectAll),
        command(20612, cmd::RenameSignals),
        separator(),
        command(20613, cmd::CreateBus),
        command(20614, cmd::DeleteBuses),
        command(20615, cmd::SortBus),
        command(20616, cmd::ReverseBus),
        separator(),
        command(20619, cmd::SignalPropertySheet),
        end(),

        popup(20020),
        command(20021, cmd::FindToolBar),
        command(20022, cmd::ZoomToolBar),
        command(20023, cmd::TimeBarToolBar),
        command(20024, cmd::DeviceToolBar),
        command(20025, cmd::EditToolBar),
        separator(),
        command(20026, cmd::OutputBar),
        command(20027, cmd::AnalysisBar),
        command(20028, cmd::DeviceManagerBar),
        separator(),
        command(20029, cmd::LargeButtons),
        command(20030, cmd::ArrangeToolBars),
        command(20031, cmd::Unsplit),
        command(20523, cmd::ViewSettings),
        separator(),
        command(20032, cmd::TimeBarMenu), // becomes a popup of the time bars
        end(),

        popup(20040),
        command(20041, cmd::FindDevices),
        command(20042, cmd::RunAll),
        command(20043, cmd::StopAll),
        command(20044, cmd::SuspendAll),
        command(20045, cmd::ResumeAll),
        separator(),
        command(20046, cmd::RemoveDevice),
        command(20047, cmd::DeviceControlBar),
        command(20048, cmd::ManagerAndControlBar),
        command(20049, cmd::PropertySetup),
        end(),

        popup(20060),
        command(20061, cmd::CaptureTool),
        command(20064, cmd::PatternFinder),
        command(20062, cmd::PatternFile),
        separator(),
        command(20063, cmd::Language),
        end(),

        popup(20080),
        command(20081, cmd::HotkeyHelp),
        command(20082, cmd::UserManual),
        command(20083, cmd::VisitWebsite),
        command(20084, cmd::CheckUpdate),
        separator(),
        command(20085, cmd::VersionList),
        command(20086, cmd::AppAbout),
        end(),
    };
    return items;
}

} // namespace

// Any other menu id gives nullptr, so callers must check. The pointer refers to the shared static
// list and is not owned by the caller.
const std::vector<MenuTemplateItem>* FindMenuTemplate(unsigned menuId) {
    if (menuId == MainFrameMenuId)
        return &mainFrameMenu();
    return nullptr;
}

} // namespace corvanta::shell
