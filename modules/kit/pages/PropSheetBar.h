#pragma once
#include "controls/SizingControlBar.h"
#include "kit/pages/ShrinkingPropSheet.h"

#include <vector>

// The docking control bar of a device: a sizing bar that hosts the device's property sheet. It
// holds no device logic; a device module builds it in this order:
//   1. new CPropSheetBar; its pages; sheet.AddPage for each (the first one added is page 0);
//   2. Create (title, main frame, 700 x 400, gripper and collapse button, bar id, style); on
//      failure the module has no bar;
//   3. bar style, docking (DockAt, or FloatAt at the frame's centre, shown or hidden);
//   4. append the bar to the host's array of sizing bars and SetGlobalBarArray with it;
//   5. LoadState with the module's state key, SetMaxSize from the first page's required size.
// and takes it down with SaveState, RemoveAllPages, deleting its pages, DestroyWindow and delete.
// Every bar keeps its sizes under its own bar id, so two devices of one model never share them.
class CPropSheetBar : public CSizingControlBar {
    Q_OBJECT
public:
    static constexpr const char* SheetTitle = "Device Control Property Sheet";
    static constexpr const char* NotCreatedText = "The Bar not yet Created";

    CPropSheetBar();
    ~CPropSheetBar() override;

    // The embedded sheet; callers add their pages to it before Create.
    CShrinkingPropSheet sheet;

    // Fits the sheet to the client rectangle and the active page below its tab row. True.
    bool LayoutSheet();
    // Shows a hidden bar and hides a shown one; a floating bar whose window is minimised is only
    // restored. A bar that was never created reports so and changes nothing.
    void ShowBar();
    // Removes the sheet's pages one by one (the pages themselves stay with their maker).
    void RemoveAllPages();
    // Installs the array as the process's bar list.
    static void SetGlobalBarArray(const std::vector<CSizingControlBar*>& bars);

protected:
    int OnCreate() override;
    void OnSize(int cx, int cy) override;
    // The message box of ShowBar; a test replaces it.
    virtual void ShowMessage(const QString& text);
};
