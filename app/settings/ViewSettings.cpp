/*
 * Keeps the view's persistent state: colours and fonts, find settings, time bars, measurements
 * between bars, the automatic-measurement list, device tabs and print settings. LoadAll reads
 * these from the current Profile and sets m_loaded. The destructor writes them back only when
 * m_loaded is set, and empties the lists as it goes. Time bars, measurements and
 * automatic-measurement items can also be written to and read from document sections, which are
 * tag lines followed by raw 32-bit values and parsed by SectionReader. 64-bit time-bar positions
 * are stored as two 32-bit words in both places. Optional Services callbacks replace string
 * loading, error boxes, time formatting and file checks, and fallbacks apply where a callback is
 * absent.
 */
#include "settings/ViewSettings.h"

#include "io/ByteWriter.h"
#include "messages/Messages.h"
#include "profile/Profile.h"
#include "resources/Resources.h"
#include "settings/MarkerImageList.h"
#include "text/ByteSource.h"
#include "text/FileFieldReaders.h"
#include "text/PatternText.h"
#include "text/UnitText.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

using corvanta::COLORREF;
using corvanta::Profile;

namespace {

// Profile section names. Keys inside them are literal or built by keyN, keyNL and keyNH.
constexpr const char* kViewOption = "ViewOption";
constexpr const char* kFind = "Find";
constexpr const char* kTimeBar = "TimeBar";
constexpr const char* kAutoCal = "AutoCal";

// Indexed profile key: keyN("AutoCalType", 2) gives "AutoCalType2".
std::string keyN(const char* key, int n) {
    return std::string(key) + std::to_string(n);
}
// Key of the low 32 bits of time bar n, for example "TimeBar3L" for n = 3. keyNH gives the
// matching high half, "TimeBar3H". SaveTimeBars and LoadTimeBars must build the same pair.
std::string keyNL(int n) {
    return "TimeBar" + std::to_string(n) + "L";
}
std::string keyNH(int n) {
    return "TimeBar" + std::to_string(n) + "H";
}

// Inclusive at both ends. When low > high no value passes, for example an empty list whose high
// bound is -1, so every getter returns its fallback.
bool inRange(int value, int low, int high) {
    return value >= low && value <= high;
}

// Whether `positions` of the time unit (multiplier, prefix 0 ps .. 4 s) are exactly `picoseconds`.
bool sameTime(std::int64_t positions, std::int64_t multiplier, int prefix, std::int64_t picoseconds) {
    // 128-bit, so the product of the two 64-bit factors fits before the factors of 1000 are
    // applied. Example: 10 positions at multiplier 1 and prefix 1 give 10 × 1 × 1000 = 10000,
    // which matches 10000 ps.
    __int128 time = static_cast<__int128>(positions) * multiplier;
    for (int i = 0; i < prefix; ++i)
        time *= 1000;
    return time == picoseconds;
}

// An integer of the profile, or the default when the stored value lies outside [low, high].
int readChecked(const Profile& profile, const char* section, const std::string& key, int defaultValue, int low,
                int high) {
    // Example: a stored ShowGrid of 7, checked against 0..1, yields the default 1 and not 7.
    const int value = profile.getInt(section, key, defaultValue);
    return inRange(value, low, high) ? value : defaultValue;
}

COLORREF readColour(const Profile& profile, const std::string& key, COLORREF defaultValue) {
    // The colour is stored as an int. Negative values and values above 0xFFFFFF fall back to the
    // default.
    const int value = profile.getInt(kViewOption, key, static_cast<int>(defaultValue));
    return inRange(value, 0, 0xFFFFFF) ? static_cast<COLORREF>(value) : defaultValue;
}

// Each word goes through uint32 so that a negative low word cannot sign-extend over the high word.
// Low -1 with high 0 gives 4294967295, not -1. lowWord and highWord undo it, so
// joinPosition(lowWord(p), highWord(p)) == p.
std::int64_t joinPosition(std::int32_t low, std::int32_t high) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
                                     static_cast<std::uint32_t>(low));
}
// The unsigned casts keep the bit pattern and drop the top half without any signed overflow.
std::int32_t lowWord(std::int64_t position) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(position)));
}
std::int32_t highWord(std::int64_t position) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(position) >> 32));
}

// Moves the windows of the places after n one record down so that every window stays at its
// place on the screen; the window of the last place is destroyed with the removed record.
template <class Item> void removeKeepingWindows(std::vector<std::unique_ptr<Item>>& items, int n) {
    const int count = static_cast<int>(items.size());
    if (n < 0 || n >= count)
        return;
    // Every window is taken out before the erase, because the erase shifts items down. Example:
    // count 4 and n 1 collect w0..w3. The items left are the old 0, 2 and 3, and they receive w0,
    // w1 and w2. w3 is destroyed.
    std::vector<corvanta::OwnedUi> windows;
    windows.reserve(items.size());
    for (auto& item : items)
        windows.push_back(std::move(item->window));
    items.erase(items.begin() + n);
    for (int k = 0; k < count - 1; ++k)
        items[k]->window = std::move(windows[k]);
    // windows[count - 1] goes out of scope here: the last place's button is destroyed.
}

// Destroys items from last to first, an order that vector::clear does not specify.
template <class Item> void clearLastFirst(std::vector<std::unique_ptr<Item>>& items) {
    while (!items.empty())
        items.pop_back();
}

// Reads one of the three document sections: tag lines and braces ending in LF, raw 32-bit values
// right after the tag lines that carry them, "//" comments. The record tags are looked for at
// depth 2, the section's count after its own tag at depth 0.
class SectionReader {
public:
    // Keeps a reference to the file, so the reader must not outlive it. Values after a tag are
    // read by the caller's handler from the same source.
    SectionReader(corvanta::ByteSource& file, std::string sectionTag)
        : m_file(file), m_sectionTag(std::move(sectionTag)) {}

    // Calls onLine(tag) for each tag line at depth 2 (the handler reads the values and returns
    // false when it could not), onRecordEnd() when a record's brace closes. True when the
    // section's closing brace was reached.
    template <class OnTag, class OnRecordEnd> bool run(OnTag onTag, OnRecordEnd onRecordEnd) {
        // Collects the bytes of one line up to LF. Braces and tags must fill a whole line to
        // match.
        std::string line;
        int depth = 0;
        char c = 0;
        while (corvanta::ReadFileByte(m_file, c)) {
            // NUL bytes are dropped wherever they appear and never reach a tag.
            if (c == '\0')
                continue;
            // The second slash of "//" anywhere in a line discards the rest of that line and also
            // what was gathered before it. A comment cut off by end of file fails the section.
            if (c == '/' && !line.empty() && line.back() == '/') {
                if (!skipToLineEnd())
                    return false;
                line.clear();
                continue;
            }
            if (c != '\n') {
                line += c;
                continue;
            }
            // Blank lines do not count as tags or braces.
            if (line.empty())
                continue;
            // Depth 1 is the section body and depth 2 a record. Trace: "#TBAR" at 0, its count,
            // "{" to 1, "{" to 2, "#TIME" with two values, "}" ends the record back at 1, and "}"
            // at 1 returns true.
            if (line == "{") {
                ++depth;
            } else if (line == "}") {
                if (depth == 1)
                    return true;
                if (depth == 2)
                    onRecordEnd();
                // A stray closing brace at depth 0 is ignored and does not drive depth negative.
                if (depth > 0)
                    --depth;
            } else if (depth == 0 && line == m_sectionTag) {
                // The four raw bytes must be consumed here, or they would be taken as text of the
                // next line.
                std::int32_t count = 0; // read and not used: the records say how many there are
                if (!corvanta::ReadFileLong(m_file, count))
                    return false;
            } else if (depth == 2) {
                // Tag lines at depth 1 or deeper than 2 are passed over. Only record-level tags
                // reach the handler.
                if (!onTag(line))
                    return false;
            }
            line.clear();
        }
        // End of file before the section's own closing brace counts as an incomplete read.
        return false;
    }

private:
    // Consumes through the LF. False means the file ended inside the comment.
    bool skipToLineEnd() {
        char c = 0;
        while (corvanta::ReadFileByte(m_file, c))
            if (c == '\n')
                return true;
        return false;
    }

    corvanta::ByteSource& m_file;
    std::string m_sectionTag;
};

} // namespace

// ---- construction and the profile ---------------------------------------------------------------

CViewSettings::CViewSettings(Services services) : m_services(std::move(services)) {
    // The time-per-division table is built at once, so its getters work before LoadAll.
    BuildTimePerDivTable();
    m_deviceTabIndex = 0;
    // Derives the bits from the initial bus text so that text and bits agree from the start.
    corvanta::PatternTextToBits(m_findBusText, m_findBusBits);

    // The log fonts are templates. CreateFonts copies them into viewFont and tooltipFont, and only
    // the view face name is later taken from the profile.
    viewLogFont.lfHeight = 10;
    viewLogFont.lfWidth = 7;
    viewLogFont.lfWeight = 700;
    viewLogFont.lfCharSet = 136;
    viewLogFont.lfOutPrecision = 1;
    viewLogFont.lfClipPrecision = 2;
    viewLogFont.lfQuality = 2;
    viewLogFont.lfPitchAndFamily = 0x22;
    viewLogFont.setFaceName("System");

    tooltipLogFont.lfHeight = -14;
    tooltipLogFont.lfWeight = 400;
    tooltipLogFont.lfQuality = 2;
    tooltipLogFont.lfPitchAndFamily = 0x12;
    tooltipLogFont.setFaceName("Times New Roman");

    // Also calls the printer-orientation service when one is set.
    ResetPrintSettings();
}

CViewSettings::~CViewSettings() {
    // Only what was loaded is written back: an object that never read the profile must not
    // overwrite the user's settings with its empty lists.
    if (m_loaded) {
        // SaveTimeBars and the other list savers empty their lists while writing. SaveViewOptions
        // reads viewFont before it resets it.
        SaveTimeBars();
        SaveViewOptions();
        m_timePerDiv.clear();
        m_pixelsPerDiv.clear();
        SaveFindSettings();
        SaveMeasurements();
        SaveAutoCalList();
    }
    // The drag images and marker list are released whether or not the profile was loaded.
    dragImageList.reset();
    dragLabelBackground.reset();
    m_markerImages.reset();
}

// NotifyDeviceTabsChanged posts only while both the sink and the target are set.
void CViewSettings::SetDeviceTabsTarget(corvanta::MessageSink* sink, corvanta::MessageTarget target) {
    m_tabsSink = sink;
    m_tabsTarget = target;
}

// The service, when present, replaces the resource lookup entirely.
std::string CViewSettings::loadString(unsigned id) const {
    if (m_services.loadString)
        return m_services.loadString(id);
    return corvanta::resources::loadString(id);
}

// With no error-box service the error is dropped and only the return value of the caller reports
// it.
void CViewSettings::showInputError(unsigned id) const {
    if (m_services.showInputErrorBox)
        m_services.showInputErrorBox(id, std::string());
}

// LoadStrings comes first because AddMeasurement and AddAutoCalItem copy m_captionA and m_captionB
// into new items. Loading the lists earlier would give them empty captions. m_loaded is set only
// after every part has run.
void CViewSettings::LoadAll() {
    LoadStrings();
    LoadViewOptions();
    LoadFindSettings();
    LoadTimeBars();
    LoadMeasurements();
    LoadAutoCalList();
    m_loaded = true;
}

// Names are indexed by type. Their resource ids are consecutive from IdsFirstMeasurementType and
// IdsFirstAutoCalType.
void CViewSettings::LoadStrings() {
    m_captionA = loadString(IdsCaptionA);
    m_captionB = loadString(IdsCaptionB);
    m_measurementTypeNames.clear();
    for (int i = 0; i < MeasurementTypeCount; ++i)
        m_measurementTypeNames.push_back(loadString(IdsFirstMeasurementType + i));
    m_autoCalTypeNames.clear();
    for (int i = 0; i < AutoCalTypeCount; ++i)
        m_autoCalTypeNames.push_back(loadString(IdsFirstAutoCalType + i));
}

// Before LoadStrings the list is empty, so every type gives an empty name.
std::string CViewSettings::GetMeasurementTypeName(int type) const {
    return inRange(type, 0, static_cast<int>(m_measurementTypeNames.size()) - 1) ? m_measurementTypeNames[type]
                                                                                 : std::string();
}

std::string CViewSettings::GetAutoCalTypeName(int type) const {
    return inRange(type, 0, static_cast<int>(m_autoCalTypeNames.size()) - 1) ? m_autoCalTypeNames[type] : std::string();
}

// Without a profile the members keep their current values, but fonts are still created. The key
// spellings are shared with SaveViewOptions and must change together.
void CViewSettings::LoadViewOptions() {
    if (const Profile* profile = Profile::current()) {
        viewBkColor = readColour(*profile, "ViewBKColor", 0x454545);
        showGrid = readChecked(*profile, kViewOption, "ShowGrid", 1, 0, 1);
        autoArrangedToolBar = readChecked(*profile, kViewOption, "AutoArrangedToolBar", 1, 0, 1);
        autoDockDeviceBar = readChecked(*profile, kViewOption, "AutoDockDeviceBar", 0, 0, 1);
        timeBarBkColor = readColour(*profile, "TimeBarBKColor", 0x454545);
        timeBarScaleColor = readColour(*profile, "TimeBarScaleColor", 0x6464FF);
        timeBarTextColor = readColour(*profile, "TimeBarTextColot", 0xFFFFFF);
    }
    CreateFonts();
}

// The face name comes from the profile here, not in LoadViewOptions. viewFont and tooltipFont
// become copies of the templates, so later template changes need another CreateFonts.
void CViewSettings::CreateFonts() {
    std::string face = "System";
    if (const Profile* profile = Profile::current())
        face = profile->getString(kViewOption, "lfFaceName", "System");
    viewLogFont.setFaceName(face);
    viewFont = viewLogFont;
    tooltipFont = tooltipLogFont;
}

// The face is taken from viewFont when one exists, else from the template. Both fonts are reset
// afterwards and stay empty until CreateFonts runs again.
void CViewSettings::SaveViewOptions() {
    if (Profile* profile = Profile::current()) {
        profile->writeInt(kViewOption, "ViewBKColor", static_cast<int>(viewBkColor));
        profile->writeInt(kViewOption, "ShowGrid", showGrid);
        profile->writeInt(kViewOption, "AutoArrangedToolBar", autoArrangedToolBar);
        profile->writeInt(kViewOption, "AutoDockDeviceBar", autoDockDeviceBar);
        profile->writeInt(kViewOption, "TimeBarBKColor", static_cast<int>(timeBarBkColor));
        profile->writeInt(kViewOption, "TimeBarScaleColor", static_cast<int>(timeBarScaleColor));
        profile->writeInt(kViewOption, "TimeBarTextColot", static_cast<int>(timeBarTextColor));
        const corvanta::LogFont& face = viewFont ? *viewFont : viewLogFont;
        profile->writeString(kViewOption, "lfFaceName", face.lfFaceName);
    }
    viewFont.reset();
    tooltipFont.reset();
}

void CViewSettings::LoadFindSettings() {
    if (const Profile* profile = Profile::current()) {
        // Each value is range-checked, so a bad stored entry falls back to its default. For
        // example, FindType defaults to 2.
        m_findEdgeAmount = readChecked(*profile, kFind, "FindEdgeAmount", 1, 1, 65535);
        m_findType = readChecked(*profile, kFind, "FindType", 2, 0, FindTypeCount - 1);
        m_findCompare = readChecked(*profile, kFind, "FindCompare", 0, 0, FindCompareCount - 1);
        // A text that does not parse keeps the default already in place.
        SetFindWidthTime(profile->getString(kFind, "FindWidthTime", "1ns"));
        // The bus text replaces the current one only when it parses, which keeps text and bits in
        // step.
        const std::string bus = profile->getString(kFind, "FindBusValue", "0x0");
        std::string bits;
        if (corvanta::PatternTextToBits(bus, bits)) {
            m_findBusText = bus;
            m_findBusBits = bits;
        }
        // A path whose file has gone loads as an empty path.
        m_findFilePath.clear();
        // An empty stored path returns early and leaves the path cleared.
        SetFindFilePath(profile->getString(kFind, "FindFilePath", ""));
    }
}

// Only texts are written. m_findWidthValue and the bus bits are recomputed from them at the next
// load.
void CViewSettings::SaveFindSettings() {
    if (Profile* profile = Profile::current()) {
        profile->writeInt(kFind, "FindEdgeAmount", m_findEdgeAmount);
        profile->writeInt(kFind, "FindType", m_findType);
        profile->writeInt(kFind, "FindCompare", m_findCompare);
        profile->writeString(kFind, "FindWidthTime", m_findWidthText);
        profile->writeString(kFind, "FindBusValue", m_findBusText);
        profile->writeString(kFind, "FindFilePath", m_findFilePath);
    }
}

void CViewSettings::LoadTimeBars() {
    // Clearing first makes AddTimeBar assign places from 0, so the loaded bars are named T, A, B
    // and so on in order.
    drag = TimeBarDragState{};
    m_timeBars.clear();
    dragImageList.reset();
    dragLabelBackground.reset();

    const Profile* profile = Profile::current();
    // The loop caps the count at MaxTimeBars. Without a profile there are three bars, with low
    // word n and high word 0, at positions 0, 1 and 2. Each AddTimeBar makes its bar current, so
    // the last bar loaded ends up current.
    const int amount = profile ? readChecked(*profile, kTimeBar, "TimeBarAmount", 3, 0, 0x7FFFFFFF) : 3;
    for (int n = 0; n < std::min(amount, MaxTimeBars); ++n) {
        const int low = profile ? profile->getInt(kTimeBar, keyNL(n), n) : n;
        const int high = profile ? profile->getInt(kTimeBar, keyNH(n), 0) : 0;
        AddTimeBar(joinPosition(low, high));
    }
}

void CViewSettings::SaveTimeBars() {
    Profile* profile = Profile::current();
    if (profile) {
        // Only the current count is written. Keys of higher indexes from earlier saves stay in the
        // profile but are not read past TimeBarAmount.
        profile->writeInt(kTimeBar, "TimeBarAmount", GetTimeBarCount());
        for (int n = 0; n < GetTimeBarCount(); ++n) {
            profile->writeInt(kTimeBar, keyNL(n), lowWord(m_timeBars[n]->position));
            profile->writeInt(kTimeBar, keyNH(n), highWord(m_timeBars[n]->position));
        }
    }
    m_timeBars.clear();
}

void CViewSettings::LoadMeasurements() {
    ClearMeasurements();
    const Profile* profile = Profile::current();
    // Defaults per record are type n and bars 0 and 1. Device and channel are passed as -1.
    const int amount = profile ? readChecked(*profile, kTimeBar, "TimeBarStatusAmount", 3, 0, 0x7FFFFFFF) : 3;
    for (int n = 0; n < std::min(amount, MaxMeasurements); ++n) {
        int type = n;
        int first = 0;
        int second = 1;
        if (profile) {
            type = readChecked(*profile, kTimeBar, keyN("TimeBarStatusCalType", n), n, 0, MeasurementTypeCount - 1);
            first = readChecked(*profile, kTimeBar, keyN("TimeBarStatusFirstBar", n), 0, 0, MaxTimeBars - 1);
            second = readChecked(*profile, kTimeBar, keyN("TimeBarStatusSecondBar", n), 1, 0, MaxTimeBars - 1);
        }
        AddMeasurement(-1, -1, first, second, type);
    }
}

void CViewSettings::SaveMeasurements() {
    Profile* profile = Profile::current();
    if (profile)
        profile->writeInt(kTimeBar, "TimeBarStatusAmount", GetMeasurementCount());
    // Walks from the last item down and pops each one after writing it, so the list is empty when
    // saving ends.
    for (int n = GetMeasurementCount() - 1; n >= 0; --n) {
        if (profile) {
            const TimeBarMeasureItem& item = *m_measurements[n];
            profile->writeInt(kTimeBar, keyN("TimeBarStatusCalType", n), item.type);
            profile->writeInt(kTimeBar, keyN("TimeBarStatusFirstBar", n), item.firstBar);
            profile->writeInt(kTimeBar, keyN("TimeBarStatusSecondBar", n), item.secondBar);
        }
        m_measurements.pop_back();
    }
}

void CViewSettings::LoadAutoCalList() {
    ClearAutoCalList();
    const Profile* profile = Profile::current();
    // The loop stops at MaxAutoCalItems. AddAutoCalItem also refuses once IsAutoCalListFull is
    // true.
    const int amount = profile ? readChecked(*profile, kAutoCal, "AutoCalAmount", 3, 0, 0x7FFFFFFF) : 3;
    for (int n = 0; n < std::min(amount, MaxAutoCalItems); ++n) {
        const int type =
            profile ? readChecked(*profile, kAutoCal, keyN("AutoCalType", n), n, 0, AutoCalTypeCount - 1) : n;
        AddAutoCalItem(type);
    }
}

void CViewSettings::SaveAutoCalList() {
    Profile* profile = Profile::current();
    if (profile)
        profile->writeInt(kAutoCal, "AutoCalAmount", GetAutoCalCount());
    for (int n = GetAutoCalCount() - 1; n >= 0; --n) {
        if (profile)
            profile->writeInt(kAutoCal, keyN("AutoCalType", n), m_autoCalItems[n]->type);
        m_autoCalItems.pop_back();
    }
}

// ---- time unit, steps and markers ------------------------------------------------------------

void CViewSettings::BuildTimePerDivTable() {
    // The steps are 1, 2 and 5 in each of 15 decades and then 10^15, 46 entries in all. For
    // example, entry 4 is 20. Every entry pairs with 1000 pixels.
    m_timePerDiv.clear();
    m_pixelsPerDiv.clear();
    std::int64_t decade = 1;
    for (int d = 0; d < 15; ++d, decade *= 10) {
        for (std::int64_t step : {1, 2, 5}) {
            m_timePerDiv.push_back(step * decade);
            m_pixelsPerDiv.push_back(1000);
        }
    }
    m_timePerDiv.push_back(decade); // 10^15
    m_pixelsPerDiv.push_back(1000);
}

void CViewSettings::SetTimeUnit(std::int64_t multiplier, int prefix) {
    // Both values are stored before the callback runs, so it sees the new unit through
    // GetTimeUnit. The stored find width is not converted again.
    m_timeUnitMultiplier = multiplier;
    m_timeUnitPrefix = prefix;
    if (m_services.timeUnitChanged)
        m_services.timeUnitChanged();
}

void CViewSettings::GetTimeUnit(std::int64_t& multiplier, int& prefix) const {
    multiplier = m_timeUnitMultiplier;
    prefix = m_timeUnitPrefix;
}

// Indexes outside the table give 0.
std::int64_t CViewSettings::GetTimePerDivEntry(int n) const {
    return inRange(n, 0, static_cast<int>(m_timePerDiv.size()) - 1) ? m_timePerDiv[n] : 0;
}

std::int32_t CViewSettings::GetPixelsPerDivEntry(int n) const {
    return inRange(n, 0, static_cast<int>(m_pixelsPerDiv.size()) - 1) ? m_pixelsPerDiv[n] : 0;
}

void CViewSettings::BuildMarkerImageList() {
    // Replaces any earlier list. The destructor releases it.
    m_markerImages = std::make_unique<corvanta::MarkerImageList>(corvanta::MarkerImageList::fromCurrentBundle());
}

// ---- time bars --------------------------------------------------------------------------------

TimeBarItem CViewSettings::TimeBarForPlace(int place) {
    // Place 0 is "T" and place 1 is "A". Both share image index 0. A place outside
    // 0..MaxTimeBars-1 yields a default TimeBarItem.
    static constexpr const char* names[MaxTimeBars] = {"T", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    static constexpr COLORREF colours[MaxTimeBars] = {0x0000FF, 0xFF0000, 0x00FF00, 0xFF00FF, 0xFFFF00, 0x00FFFF,
                                                      0x008000, 0xA00000, 0x000080, 0x008080, 0x800080};
    static constexpr int images[MaxTimeBars] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    TimeBarItem item;
    if (inRange(place, 0, MaxTimeBars - 1)) {
        item.name = names[place];
        item.color = colours[place];
        item.imageIndex = images[place];
    }
    return item;
}

// The getters return 0 or an empty string for an index that is not a current bar.
std::int64_t CViewSettings::GetTimeBarTime(int n) const {
    return inRange(n, 0, GetTimeBarCount() - 1) ? m_timeBars[n]->position : 0;
}

std::string CViewSettings::GetTimeBarName(int n) const {
    return inRange(n, 0, GetTimeBarCount() - 1) ? m_timeBars[n]->name : std::string();
}

COLORREF CViewSettings::GetTimeBarColor(int n) const {
    return inRange(n, 0, GetTimeBarCount() - 1) ? m_timeBars[n]->color : 0;
}

int CViewSettings::GetTimeBarImageIndex(int n) const {
    return inRange(n, 0, GetTimeBarCount() - 1) ? m_timeBars[n]->imageIndex : 0;
}

int CViewSettings::AddTimeBar(std::int64_t position) {
    if (GetTimeBarCount() >= MaxTimeBars)
        return 0;
    // The place is the count before the push, so names and colours follow insertion order.
    // SetTimeBarTime then makes the new bar current and flags the list as changed.
    m_timeBars.push_back(std::make_unique<TimeBarItem>(TimeBarForPlace(GetTimeBarCount())));
    SetTimeBarTime(GetTimeBarCount() - 1, position);
    return 1;
}

// Unlike PutTimeBarTime, this also moves the current bar and sets barListChanged.
void CViewSettings::SetTimeBarTime(int n, std::int64_t position) {
    if (!inRange(n, 0, GetTimeBarCount() - 1))
        return;
    m_timeBars[n]->position = position;
    drag.currentBar = n;
    drag.barListChanged = 1;
}

// Stores the position only and leaves the drag state as it is.
void CViewSettings::PutTimeBarTime(int n, std::int64_t position) {
    if (inRange(n, 0, GetTimeBarCount() - 1))
        m_timeBars[n]->position = position;
}

int CViewSettings::RemoveLastTimeBar() {
    if (m_timeBars.empty())
        return 0;
    m_timeBars.pop_back();
    // Keeps the current index valid. With 3 bars and current 2, removing the last bar makes 1
    // current. Removing the only bar makes it -1.
    if (drag.currentBar >= GetTimeBarCount())
        drag.currentBar = GetTimeBarCount() - 1;
    return 1;
}

void CViewSettings::ClearTimeBars() {
    m_timeBars.clear();
    // -1 marks that no bar is current.
    drag.currentBar = -1;
}

std::string CViewSettings::GetTimeBarTimeText(int n) const {
    const std::int64_t position = GetTimeBarTime(n);
    // With the formatting service the time has two decimals. Without it the text is the raw
    // position count.
    if (m_services.formatTimeDecimals)
        return m_services.formatTimeDecimals(position, 2);
    return std::to_string(position);
}

// The index is written even when no bar exists, in which case it can be -1. The return value is
// the dragging flag.
int CViewSettings::GetCurrentTimeBar(int& index) const {
    index = drag.currentBar;
    return drag.dragging;
}

// ---- find settings ----------------------------------------------------------------------------

int CViewSettings::SetFindWidthTime(const std::string& text) {
    // Picoseconds into positions. A width that the time unit cannot hold is refused rather than
    // kept in the wrong unit, and so is one that is no whole number of positions ("10.5ns" at 1 ns
    // a position): the search would compare with a width cut to a whole one, not the one shown.
    std::int64_t picoseconds = 0;
    // A text that does not parse changes nothing.
    if (!corvanta::TimeStringToWholePicoseconds(text, picoseconds))
        return 0;
    std::int64_t value = picoseconds;
    // PsToTimeUnits converts in place, and sameTime checks the round trip. "2us" is 2000000 ps. At
    // multiplier 1 and prefix 1 that is 2000 positions, and 2000 × 1000 equals it, so the width is
    // accepted. 10500 ps can never equal a whole count times 1000, so it is refused.
    if (!corvanta::PsToTimeUnits(value, m_timeUnitMultiplier, m_timeUnitPrefix) ||
        !sameTime(value, m_timeUnitMultiplier, m_timeUnitPrefix, picoseconds))
        return 0;
    m_findWidthText = text;
    m_findWidthValue = value;
    return 1;
}

int CViewSettings::SetFindBusValue(const std::string& text) {
    // Text and bits change together: a refused text leaves the bits that match the old text.
    std::string bits;
    if (!corvanta::PatternTextToBits(text, bits)) {
        // The error box is shown before the refusal is returned.
        showInputError(IdsInputError);
        return 0;
    }
    m_findBusText = text;
    m_findBusBits = std::move(bits);
    return 1;
}

int CViewSettings::SetFindFilePath(const std::string& path) {
    // An empty path reports success without touching the stored path.
    if (path.empty())
        return 1;
    bool exists = false;
    if (m_services.checkFindFileActive) {
        exists = m_services.checkFindFileActive(path);
    } else {
        std::error_code ec;
        // The error_code form does not throw. A failed status has no existing type, so the path
        // counts as missing.
        exists = std::filesystem::exists(std::filesystem::status(path, ec));
    }
    if (!exists)
        return 0;
    m_findFilePath = path;
    return 1;
}

void CViewSettings::PutComboHistory(std::vector<std::string>& entries, int& selected, const std::string& text) {
    // An entry equal to the text, wherever it stands, is only selected: the list never holds a
    // text twice (a prefix match such as "0x10" for "0x1" is not the same entry).
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Example: entries {"a", "b"} with text "b" select index 1 and leave the list unchanged.
        if (entries[i] == text) {
            selected = static_cast<int>(i);
            return;
        }
    }
    // A new text goes to the front and becomes the selection.
    entries.insert(entries.begin(), text);
    // The oldest entry goes, also from a longer list loaded from the profile.
    if (static_cast<int>(entries.size()) > ComboHistoryLimit)
        entries.pop_back();
    selected = 0;
}

// ---- device tabs ------------------------------------------------------------------------------

void CViewSettings::AddDeviceTab(const std::string& firstText, const std::string& secondText) {
    // A tab over MaxDeviceTabs is dropped silently, and no notification is posted.
    if (GetDeviceTabCount() >= MaxDeviceTabs)
        return;
    auto tab = std::make_unique<DeviceTabItem>();
    tab->firstText = firstText;
    tab->secondText = secondText;
    m_deviceTabs.push_back(std::move(tab));
    NotifyDeviceTabsChanged();
}

// Changing a tab's texts does not post a notification.
void CViewSettings::SetDeviceTab(int n, const std::string& firstText, const std::string& secondText) {
    if (DeviceTabItem* tab = GetDeviceTab(n)) {
        tab->firstText = firstText;
        tab->secondText = secondText;
    }
}

DeviceTabItem* CViewSettings::GetDeviceTab(int n) {
    return inRange(n, 0, GetDeviceTabCount() - 1) ? m_deviceTabs[n].get() : nullptr;
}

void CViewSettings::RemoveDeviceTab(int n) {
    if (!inRange(n, 0, GetDeviceTabCount() - 1))
        return;
    // Windows stay at their places on the screen, as described at removeKeepingWindows.
    removeKeepingWindows(m_deviceTabs, n);
    NotifyDeviceTabsChanged();
}

void CViewSettings::RemoveDeviceTabsFrom(int n, bool notify) {
    // A negative n removes every tab. The notification is posted only when notify is true.
    n = std::max(n, 0);
    while (GetDeviceTabCount() > n)
        m_deviceTabs.pop_back();
    if (notify)
        NotifyDeviceTabsChanged();
}

void CViewSettings::NotifyDeviceTabsChanged() {
    // The message is posted with both parameters 0.
    if (m_tabsSink && m_tabsTarget)
        m_tabsSink->post(m_tabsTarget, corvanta::WMU_DEVICE_TABS_CHANGED, 0, 0);
}

// ---- time-bar measurements --------------------------------------------------------------------

std::string CViewSettings::captionRuleFor(int type, const std::string& captionA, const std::string& captionB) {
    // Types 0 and 1 get caption A and every other type gets caption B.
    return (type == 0 || type == 1) ? captionA : captionB;
}

void CViewSettings::AddMeasurement(int device, int channel, int firstBar, int secondBar, int type) {
    if (GetMeasurementCount() >= MaxMeasurements)
        return;
    auto item = std::make_unique<TimeBarMeasureItem>();
    item->caption = captionRuleFor(type, m_captionA, m_captionB);
    // The type is set before SetMeasurement, so the caption just chosen is not computed again.
    item->type = type;
    m_measurements.push_back(std::move(item));
    SetMeasurement(GetMeasurementCount() - 1, device, channel, firstBar, secondBar, type);
}

void CViewSettings::SetMeasurement(int n, int device, int channel, int firstBar, int secondBar, int type) {
    TimeBarMeasureItem* item = GetMeasurement(n);
    if (!item)
        return;
    item->device = device;
    item->channel = channel;
    item->firstBar = firstBar;
    item->secondBar = secondBar;
    // The caption is recomputed only when the type changes. A caption set elsewhere survives calls
    // that keep the same type.
    if (item->type != type)
        item->caption = captionRuleFor(type, m_captionA, m_captionB);
    item->type = type;
}

TimeBarMeasureItem* CViewSettings::GetMeasurement(int n) {
    return inRange(n, 0, GetMeasurementCount() - 1) ? m_measurements[n].get() : nullptr;
}

void CViewSettings::RemoveMeasurement(int n) {
    // A plain erase, unlike tabs and the automatic-measurement list, which keep their windows in
    // place.
    if (inRange(n, 0, GetMeasurementCount() - 1))
        m_measurements.erase(m_measurements.begin() + n);
}

void CViewSettings::ClearMeasurements() {
    clearLastFirst(m_measurements);
}

// ---- automatic-measurement list ---------------------------------------------------------------

int CViewSettings::AddAutoCalItem(int type) {
    if (IsAutoCalListFull())
        return 0;
    auto item = std::make_unique<AutoCalDisplayItem>();
    item->type = type;
    // The item shows caption B until a result text arrives.
    item->text = m_captionB;
    m_autoCalItems.push_back(std::move(item));
    return 1;
}

void CViewSettings::SetAutoCalItem(int n, AutoCalResultStatus* result, int type) {
    AutoCalDisplayItem* item = GetAutoCalItem(n);
    if (!item)
        return;
    item->type = type;
    SetAutoCalItemResult(n, result);
}

void CViewSettings::SetAutoCalItemResult(int n, AutoCalResultStatus* result) {
    AutoCalDisplayItem* item = GetAutoCalItem(n);
    if (!item)
        return;
    // The result is not owned. It stays referenced until ReleaseAutoCalResult is called for it.
    item->result = result;
    if (result && m_services.autoCalResultText) {
        // When the service returns no text, the earlier text stays.
        if (std::optional<std::string> text = m_services.autoCalResultText(result))
            item->text = *text;
    }
}

AutoCalDisplayItem* CViewSettings::GetAutoCalItem(int n) {
    return inRange(n, 0, GetAutoCalCount() - 1) ? m_autoCalItems[n].get() : nullptr;
}

void CViewSettings::RemoveAutoCalItem(int n) {
    if (inRange(n, 0, GetAutoCalCount() - 1))
        removeKeepingWindows(m_autoCalItems, n);
}

// Every item that refers to the result is reset, not only the first one found.
void CViewSettings::ReleaseAutoCalResult(const AutoCalResultStatus* result) {
    if (!result)
        return;
    for (auto& item : m_autoCalItems) {
        if (item->result == result) {
            item->result = nullptr;
            item->text = m_captionB;
            item->secondText.clear();
        }
    }
}

void CViewSettings::ClearAutoCalList() {
    clearLastFirst(m_autoCalItems);
}

// ---- document sections ------------------------------------------------------------------------

bool CViewSettings::WriteTimeBarSection(corvanta::io::ByteWriter& archive) const {
    // Layout: tag line, raw count, "{", then one "{ #TIME low high }" record per bar, and "}". The
    // readers below expect exactly this. The returned value is that of the closing write.
    archive.writeText("#TBAR\n");
    archive.writeI32(GetTimeBarCount());
    archive.writeText("{\n");
    for (const auto& bar : m_timeBars) {
        archive.writeText("{\n#TIME\n");
        archive.writeI32(lowWord(bar->position));
        archive.writeI32(highWord(bar->position));
        archive.writeText("}\n");
    }
    return archive.writeText("}\n");
}

bool CViewSettings::WriteMeasurementSection(corvanta::io::ByteWriter& archive) const {
    // Each record carries three tagged values, in the order type, first bar and second bar.
    archive.writeText("#TBARS\n");
    archive.writeI32(GetMeasurementCount());
    archive.writeText("{\n");
    for (const auto& item : m_measurements) {
        archive.writeText("{\n#TBARSC\n");
        archive.writeI32(item->type);
        archive.writeText("#TBARSFB\n");
        archive.writeI32(item->firstBar);
        archive.writeText("#TBARSSB\n");
        archive.writeI32(item->secondBar);
        archive.writeText("}\n");
    }
    return archive.writeText("}\n");
}

bool CViewSettings::WriteAutoCalSection(corvanta::io::ByteWriter& archive) const {
    // Each record carries only its type after "#ACALT".
    archive.writeText("#ACAL\n");
    archive.writeI32(GetAutoCalCount());
    archive.writeText("{\n");
    for (const auto& item : m_autoCalItems) {
        archive.writeText("{\n#ACALT\n");
        archive.writeI32(item->type);
        archive.writeText("}\n");
    }
    return archive.writeText("}\n");
}

CViewSettings::SectionReadReport CViewSettings::ReadTimeBarSection(corvanta::ByteSource& file) {
    // The list is cleared first, so a read that fails keeps the records added before the failure.
    // complete is false on a read error or when the file ends early.
    ClearTimeBars();
    SectionReadReport report;
    std::int32_t low = 0;
    std::int32_t high = 0; // a record without "#TIME" keeps the previous record's values
    report.complete = SectionReader(file, "#TBAR")
                          .run(
                              [&](const std::string& tag) {
                                  if (tag == "#TIME")
                                      return corvanta::ReadFileLong(file, low) && corvanta::ReadFileLong(file, high);
                                  return true;
                              },
                              [&] {
                                  // AddTimeBar refuses bars beyond MaxTimeBars, and these are
                                  // counted as skipped.
                                  if (AddTimeBar(joinPosition(low, high)))
                                      ++report.records;
                                  else
                                      ++report.skipped;
                              });
    return report;
}

CViewSettings::SectionReadReport CViewSettings::ReadMeasurementSection(corvanta::ByteSource& file) {
    // As with time bars, a record missing a tag reuses the previous record's value.
    ClearMeasurements();
    SectionReadReport report;
    std::int32_t type = 0;
    std::int32_t first = 0;
    std::int32_t second = 0;
    report.complete = SectionReader(file, "#TBARS")
                          .run(
                              [&](const std::string& tag) {
                                  if (tag == "#TBARSC")
                                      return corvanta::ReadFileLong(file, type);
                                  if (tag == "#TBARSFB")
                                      return corvanta::ReadFileLong(file, first);
                                  if (tag == "#TBARSSB")
                                      return corvanta::ReadFileLong(file, second);
                                  return true;
                              },
                              [&] {
                                  // Values are checked here because AddMeasurement does not check
                                  // them. The count is checked because it returns silently when
                                  // full.
                                  const bool valid = inRange(type, 0, MeasurementTypeCount - 1) &&
                                                     inRange(first, 0, MaxTimeBars - 1) &&
                                                     inRange(second, 0, MaxTimeBars - 1);
                                  if (valid && GetMeasurementCount() < MaxMeasurements) {
                                      AddMeasurement(-1, -1, first, second, type);
                                      ++report.records;
                                  } else {
                                      ++report.skipped;
                                  }
                              });
    return report;
}

CViewSettings::SectionReadReport CViewSettings::ReadAutoCalSection(corvanta::ByteSource& file) {
    ClearAutoCalList();
    SectionReadReport report;
    std::int32_t type = 0;
    report.complete = SectionReader(file, "#ACAL")
                          .run(
                              [&](const std::string& tag) {
                                  if (tag == "#ACALT")
                                      return corvanta::ReadFileLong(file, type);
                                  return true;
                              },
                              [&] {
                                  // An out-of-range type, or a full list where AddAutoCalItem
                                  // returns 0, counts as skipped.
                                  if (inRange(type, 0, AutoCalTypeCount - 1) && AddAutoCalItem(type))
                                      ++report.records;
                                  else
                                      ++report.skipped;
                              });
    return report;
}

// ---- print settings ---------------------------------------------------------------------------

void CViewSettings::ResetPrintSettings() {
    // Resets all print fields and passes true to the printer-orientation service.
    print = PrintSettings{};
    if (m_services.setPrinterOrientation)
        m_services.setPrinterOrientation(true);
}

int CViewSettings::GetListedPage(int n) const {
    return corvanta::ListedPage(print.pageList, n);
}

std::string CViewSettings::GetPageNumberText(int page) const {
    // In RangePages mode the page argument is an index into the page list, and ListedPage turns it
    // into the page number shown.
    const int shown = print.rangeMode == PrintSettings::RangePages ? GetListedPage(page) : page;
    return "Page " + std::to_string(shown);
}

void corvanta::LogFont::setFaceName(const std::string& face) {
    // The byte at cut is the first byte removed. If it is a continuation byte, stepping back drops
    // the whole character. For example, a cut at the second byte of C3 A9 falls back to the lead
    // byte. A string no longer than the limit is never stepped back.
    std::size_t cut = std::min(face.size(), MaxFaceNameBytes);
    // Step back over UTF-8 continuation bytes so that no character is cut in half.
    if (cut < face.size())
        while (cut > 0 && (static_cast<unsigned char>(face[cut]) & 0xC0) == 0x80)
            --cut;
    lfFaceName = face.substr(0, cut);
}
