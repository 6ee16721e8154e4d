#pragma once
#include "messages/MessageSink.h"
#include "settings/PrintSettings.h"
#include "settings/ViewSettingsItems.h"
#include "text/ColorRef.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvanta {
class ByteSource;
class Profile;
class MarkerImageList;
namespace io {
class ByteWriter;
}
} // namespace corvanta

class QPainter;
class QSize;

// The main program's one settings object: captions and measurement names from the language
// bundle, the time unit and the time-per-division steps, the view options of "ViewOption", the
// time bars, the find settings of "Find", the device tabs, the time-bar measurements, the
// automatic-measurement list, the time-bar marker images and the print settings. The application
// creates it at start-up, calls LoadAll, and deletes it at exit; the destructor writes the profile
// sections back. Three sections of the project document are written and read here too.
//
// Engine code: no widgets. What it needs of the windows around it (an error box, the pattern
// finder, the units helper, the device button bar) comes in through Services.
class CViewSettings {
public:
    static constexpr int MaxTimeBars = 11;
    static constexpr int MaxDeviceTabs = 10;
    static constexpr int MaxMeasurements = 10;
    static constexpr int MaxAutoCalItems = 20;
    static constexpr int TimePerDivCount = 46;
    static constexpr int MeasurementTypeCount = 11; // strings 61489..61499
    static constexpr int AutoCalTypeCount = 22;     // strings 61500..61521
    static constexpr int FindTypeCount = 9;         // find kinds 0..8
    static constexpr int FindCompareCount = 6;      // ">", "<", "==", ">=", "<=", "!="
    static constexpr int ComboHistoryLimit = 10;

    // String ids of the language bundle.
    static constexpr unsigned IdsInputError = 61446;
    static constexpr unsigned IdsCaptionA = 61486;
    static constexpr unsigned IdsCaptionB = 61487;
    static constexpr unsigned IdsFirstMeasurementType = 61489;
    static constexpr unsigned IdsFirstAutoCalType = 61500;

    struct Services {
        // A string of the language bundle; the current bundle of the resource layer when empty.
        std::function<std::string(unsigned id)> loadString;
        // The input error box (string id, appended text). Nothing is shown when empty.
        std::function<void(unsigned id, const std::string& appended)> showInputErrorBox;
        // The pattern finder's check that a condition file exists; a file-system check when empty.
        std::function<bool(const std::string& path)> checkFindFileActive;
        // The units helper's time text of a position with 0..5 decimals.
        std::function<std::string(std::int64_t position, int decimals)> formatTimeDecimals;
        // The caption of an automatic-measurement result tied to a signal label (the label's own
        // name, or "<device sketch name>\<label name>"); nullopt when the result has no label.
        std::function<std::optional<std::string>(const AutoCalResultStatus* result)> autoCalResultText;
        // Asks the main frame to refill the toolbars that show time-per-division texts.
        std::function<void()> timeUnitChanged;
        // The application's default printer orientation (CY_WriterApp::SetPrinterOrientation).
        std::function<void(bool landscape)> setPrinterOrientation;
    };

    // Result of reading a document section.
    struct SectionReadReport {
        bool complete = false; // the section's closing brace was reached
        int records = 0;       // records taken into the list
        int skipped = 0;       // records dropped: a value out of range, or the list was full
    };

    // The state of a time-bar drag in the view: one for all panes, so one bar drag runs at a time.
    struct TimeBarDragState {
        std::int32_t snapToEdges = 1;        // dragged bars snap to the edges of the signal under the pointer
        std::int32_t pointerOverBar = 0;     // the last hover found a bar under the pointer
        std::int32_t edgeHighlightDrawn = 0; // the edge a drag would snap to is highlighted (edgeHighlight)
        std::int32_t snapForward = 0;        // the last edge search went forward
        std::int32_t dragging = 0;
        std::int32_t pickedFromMenu = 0; // the bar was chosen from the pick menu: it follows without a button
        std::int32_t labelDrawn = 0;
        std::int32_t barListChanged = 0;  // cleared by the time-bar toolbar after it refilled its list
        std::int32_t currentBar = -1;     // the dragged (or last set) bar
        corvanta::ItemRect edgeHighlight; // client pixels
    };

    explicit CViewSettings(Services services = {});
    virtual ~CViewSettings();
    CViewSettings(const CViewSettings&) = delete;
    CViewSettings& operator=(const CViewSettings&) = delete;

    Services& services() { return m_services; }
    // Where NotifyDeviceTabsChanged posts WMU_DEVICE_TABS_CHANGED (the device button bar).
    void SetDeviceTabsTarget(corvanta::MessageSink* sink, corvanta::MessageTarget target);

    // Profile (Profile::current(); nothing is read or written while there is none).
    void LoadAll();
    void LoadStrings();
    void LoadViewOptions();
    void SaveViewOptions();
    void CreateFonts();
    void LoadFindSettings();
    void SaveFindSettings();
    void LoadTimeBars();
    void SaveTimeBars();
    void LoadMeasurements();
    void SaveMeasurements();
    void LoadAutoCalList();
    void SaveAutoCalList();

    // Captions and type names ("" for a type out of range).
    const std::string& GetCaptionA() const { return m_captionA; }
    const std::string& GetCaptionB() const { return m_captionB; }
    std::string GetMeasurementTypeName(int type) const;
    std::string GetAutoCalTypeName(int type) const;
    const std::vector<std::string>& GetMeasurementTypeNames() const { return m_measurementTypeNames; }
    const std::vector<std::string>& GetAutoCalTypeNames() const { return m_autoCalTypeNames; }

    // Time unit and steps.
    void SetTimeUnit(std::int64_t multiplier, int prefix);
    void GetTimeUnit(std::int64_t& multiplier, int& prefix) const;
    std::int64_t GetTimeUnitValue() const { return m_timeUnitMultiplier; }
    int GetTimeUnitPrefix() const { return m_timeUnitPrefix; }
    std::int64_t GetTimePerDivEntry(int n) const;   // 0 outside 0..45
    std::int32_t GetPixelsPerDivEntry(int n) const; // 1000; 0 outside 0..45
    int GetTimePerDivCount() const { return TimePerDivCount; }

    // View options (public members below).
    int GetShowGrid() const { return showGrid; }
    int GetAutoArrangedToolBar() const { return autoArrangedToolBar; }
    int GetAutoDockDeviceBar() const { return autoDockDeviceBar; }

    // Marker images of the time bars (made by the main frame once the language bundle is current).
    void BuildMarkerImageList();
    const corvanta::MarkerImageList* GetMarkerImageList() const { return m_markerImages.get(); }

    // Time bars. The getters give neutral values for an index out of range.
    int GetTimeBarCount() const { return static_cast<int>(m_timeBars.size()); }
    std::int64_t GetTimeBarTime(int n) const;
    std::string GetTimeBarName(int n) const;
    corvanta::COLORREF GetTimeBarColor(int n) const;
    int GetTimeBarImageIndex(int n) const;
    int AddTimeBar(std::int64_t position);
    void SetTimeBarTime(int n, std::int64_t position);
    void PutTimeBarTime(int n, std::int64_t position);
    int RemoveLastTimeBar();
    void ClearTimeBars();
    std::string GetTimeBarTimeText(int n) const;
    int GetCurrentTimeBar(int& index) const;
    // The name, colour and image index of the bar at a place (0 "T" .. 10 "J").
    static TimeBarItem TimeBarForPlace(int place);

    // Find settings.
    void SetFindType(int type) { m_findType = type; }
    int GetFindType() const { return m_findType; }
    void SetFindCompare(int compare) { m_findCompare = compare; }
    int GetFindCompare() const { return m_findCompare; }
    void SetFindEdgeAmount(int amount) { m_findEdgeAmount = amount; }
    int GetFindEdgeAmount() const { return m_findEdgeAmount; }
    // The pulse width: a time text that is a whole number of positions of the time unit, kept with
    // its value in positions (1); any other text keeps both (0).
    int SetFindWidthTime(const std::string& text);
    int SetFindBusValue(const std::string& text);
    int SetFindFilePath(const std::string& path);
    std::string GetFindWidthTimeText() const { return m_findWidthText; }
    std::int64_t GetFindWidthTimeValue() const { return m_findWidthValue; }
    std::string GetFindBusValueText() const { return m_findBusText; }
    std::string GetFindBusValueBits() const { return m_findBusBits; }
    std::string GetFindFilePath() const { return m_findFilePath; }

    // A combo box's history, newest first: a text already in the list is selected (nothing
    // else changes); any other text goes to the top and is selected, and a list then longer
    // than 10 loses its oldest entry. The list of a combo box stands in `entries`.
    static void PutComboHistory(std::vector<std::string>& entries, int& selected, const std::string& text);

    // Device tabs.
    void AddDeviceTab(const std::string& firstText, const std::string& secondText);
    void SetDeviceTab(int n, const std::string& firstText, const std::string& secondText);
    DeviceTabItem* GetDeviceTab(int n);
    int GetDeviceTabCount() const { return static_cast<int>(m_deviceTabs.size()); }
    void RemoveDeviceTab(int n);
    void RemoveDeviceTabsFrom(int n, bool notify);
    void NotifyDeviceTabsChanged();
    void SetDeviceTabIndex(int n) { m_deviceTabIndex = n; }
    int GetDeviceTabIndex() const { return m_deviceTabIndex; }

    // Time-bar measurements.
    void AddMeasurement(int device, int channel, int firstBar, int secondBar, int type);
    void SetMeasurement(int n, int device, int channel, int firstBar, int secondBar, int type);
    TimeBarMeasureItem* GetMeasurement(int n);
    int GetMeasurementCount() const { return static_cast<int>(m_measurements.size()); }
    void RemoveMeasurement(int n);
    void ClearMeasurements();

    // Automatic-measurement display list.
    int AddAutoCalItem(int type);
    void SetAutoCalItem(int n, AutoCalResultStatus* result, int type);
    void SetAutoCalItemResult(int n, AutoCalResultStatus* result);
    AutoCalDisplayItem* GetAutoCalItem(int n);
    int GetAutoCalCount() const { return static_cast<int>(m_autoCalItems.size()); }
    bool IsAutoCalListFull() const { return GetAutoCalCount() >= MaxAutoCalItems; }
    void RemoveAutoCalItem(int n);
    void ReleaseAutoCalResult(const AutoCalResultStatus* result);
    void ClearAutoCalList();

    // Document sections, in the order time bars, measurements, automatic-measurement list. The
    // writers give false when the writer failed.
    bool WriteTimeBarSection(corvanta::io::ByteWriter& archive) const;
    bool WriteMeasurementSection(corvanta::io::ByteWriter& archive) const;
    bool WriteAutoCalSection(corvanta::io::ByteWriter& archive) const;
    SectionReadReport ReadTimeBarSection(corvanta::ByteSource& file);
    SectionReadReport ReadMeasurementSection(corvanta::ByteSource& file);
    SectionReadReport ReadAutoCalSection(corvanta::ByteSource& file);

    // Print settings.
    void ResetPrintSettings();
    int GetListedPage(int n) const;
    std::string GetPageNumberText(int page) const; // "Page %d", the page mapped in range mode 3
    // Painting helpers of the printouts (in the painter's coordinates, y growing downwards).
    QSize GetPageNumberExtent(QPainter& dc, int page) const;
    void DrawPageNumber(QPainter& dc, int page, int left, int top, int right) const;
    QSize GetHeaderFooterExtent(bool header, QPainter& dc) const;
    int DrawHeaderFooter(bool header, QPainter& dc, int left, int top, int right) const;

    // View options, fonts and the time-bar drag state: read and written directly by the view,
    // the view settings page and the document's display block.
    corvanta::COLORREF viewBkColor = 0x454545;
    int showGrid = 1;
    int autoArrangedToolBar = 1;
    int autoDockDeviceBar = 0;
    corvanta::COLORREF timeBarBkColor = 0x454545;
    corvanta::COLORREF timeBarScaleColor = 0x6464FF;
    corvanta::COLORREF timeBarTextColor = 0xFFFFFF;
    corvanta::LogFont viewLogFont;
    corvanta::LogFont tooltipLogFont;
    // The font objects: the descriptions the fonts were last made from (CreateFonts); the windows
    // make their QFont from them. Empty after SaveViewOptions.
    std::optional<corvanta::LogFont> viewFont;
    std::optional<corvanta::LogFont> tooltipFont;
    TimeBarDragState drag;
    corvanta::OwnedUi dragImageList;       // made by the view
    corvanta::OwnedUi dragLabelBackground; // made by the view
    corvanta::ItemRect dragLabelRect;
    PrintSettings print;

private:
    std::string loadString(unsigned id) const;
    void showInputError(unsigned id) const;
    void BuildTimePerDivTable();
    static std::string captionRuleFor(int type, const std::string& captionA, const std::string& captionB);
    void postDeviceTabsChanged();

    Services m_services;
    corvanta::MessageSink* m_tabsSink = nullptr;
    corvanta::MessageTarget m_tabsTarget;
    bool m_loaded = false;

    std::string m_captionA;
    std::string m_captionB;
    std::vector<std::string> m_measurementTypeNames;
    std::vector<std::string> m_autoCalTypeNames;

    std::int64_t m_timeUnitMultiplier = 1;
    int m_timeUnitPrefix = 1;
    std::vector<std::int64_t> m_timePerDiv;
    std::vector<std::int32_t> m_pixelsPerDiv;

    std::vector<std::unique_ptr<TimeBarItem>> m_timeBars;

    int m_findType = 2;
    int m_findCompare = 0;
    std::string m_findWidthText = "1ns";
    std::int64_t m_findWidthValue = 1;
    std::string m_findBusText = "0x0";
    std::string m_findBusBits = "0";
    int m_findEdgeAmount = 1;
    std::string m_findFilePath;

    int m_deviceTabIndex = 0;
    std::vector<std::unique_ptr<DeviceTabItem>> m_deviceTabs;
    std::vector<std::unique_ptr<TimeBarMeasureItem>> m_measurements;
    std::unique_ptr<corvanta::MarkerImageList> m_markerImages;
    std::vector<std::unique_ptr<AutoCalDisplayItem>> m_autoCalItems;
};
