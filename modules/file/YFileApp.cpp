#include "YFileApp.h"

#include "VcdParser.h"
#include "VcdStoreSink.h"

#include "io/ByteReader.h"
#include "kit/ModuleHost.h"
#include "kit/SignalList.h"
#include "kit/StoreWriter.h"
#include "resources/Resources.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "text/ColorRef.h"

using corvanta::RGB;
using corvanta::VcdReport;

namespace {

// Reads the rest of a document or VCD file through the byte reader, never more than it holds.
class ByteReaderSource : public corvanta::VcdSource {
public:
    explicit ByteReaderSource(corvanta::io::ByteReader& file) : m_file(file) {}
    std::ptrdiff_t read(char* dst, std::size_t n) override {
        const std::uint64_t left = m_file.remaining();
        if (left < n)
            n = static_cast<std::size_t>(left);
        if (n == 0)
            return m_file.failed() ? -1 : 0;
        return m_file.readBytes(dst, n) ? static_cast<std::ptrdiff_t>(n) : -1;
    }

private:
    corvanta::io::ByteReader& m_file;
};

// Width of one screen pixel in HIMETRIC units (0.01 mm) on the usual 96 dots per inch desktop.
constexpr int kPixelHimetric = 26;

// The tree's picture of a bus, as the logic pods show theirs.
constexpr int kBusImage = 4;

SignalLabelDefaults makeFileDefaults() {
    SignalLabelDefaults d;
    d.TreeItemHeight = 27;
    d.BusWave_Pixel = 1;
    d.BusWave_Line_Color = RGB(0, 0, 0);
    d.nLABusImageIndex = 1;
    d.nLAChannelImageIndex = 1;
    d.bFillPath = 1;
    d.nShowValueMode = 1;
    d.bProbeName_Sketch = 0;
    d.HeightWave_Pixel = static_cast<int>(1.2 * kPixelHimetric);
    d.LowWave_Pixel = d.NormalWave_Pixel = d.HiZWave_Pixel = d.UnknowWave_Pixel = 1;
    d.HeightWave_Line_Color = RGB(255, 0, 0);
    d.LowWave_Line_Color = RGB(0, 0, 0);
    d.NormalWave_Line_Color = RGB(0, 150, 0);
    d.HiZWave_Line_Color = RGB(0, 0, 200);
    d.UnknowWave_Line_Color = RGB(200, 0, 0);
    // The desktop's window text, window background and highlight colours.
    d.Wave_Text_Color = RGB(0, 0, 0);
    d.Wave_BK_Color = RGB(255, 255, 255);
    d.Wave_SEL_Color = RGB(0, 120, 215);
    d.BusFillPath_Color = RGB(128, 128, 255);
    return d;
}

// Each line of a notice begins with the name of what it is about.
std::string namedLines(const std::string& name, const std::string& text) {
    std::string out;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        if (!out.empty())
            out += '\n';
        out += name + ": " + text.substr(from, end - from);
        from = end + 1;
    }
    return out;
}

} // namespace

// ---- VCD import ------------------------------------------------------------------------------------

void corvanta::VcdStoreSink::signal(const std::string& fullName, std::int32_t sourceId) {
    m_app.AddSignal(m_handle, 1, 0, 1, fullName, sourceId);
}

void corvanta::VcdStoreSink::bus(const std::string& fullName) {
    m_bus = m_app.AddBus(m_handle, 1, 0, kBusImage, fullName);
}

void corvanta::VcdStoreSink::member(const std::string& fullName, std::int32_t sourceId, std::int32_t place) {
    if (m_bus)
        m_app.AddSignalUnderBus(m_handle, 1, 0, 1, m_bus, place, fullName, sourceId);
    else
        m_app.AddSignal(m_handle, 1, 0, 1, fullName, sourceId);
}

int CYFileApp::Initial_Device_Data(SharedMemControlHandle* handle, corvanta::io::ByteReader& file) {
    ByteReaderSource source(file);
    return importVcd(handle, source);
}

int CYFileApp::importVcd(SharedMemControlHandle* handle, corvanta::VcdSource& source) {
    m_handle = handle;
    m_importReport = VcdReport{};
    if (!handle || !handle->pSharedMem) {
        m_importReport.stop = VcdReport::Stop::ReadError;
        tell(Notice::Import);
        return 1;
    }
    corvanta::beginStoreCapture(handle, 0.0, true);

    corvanta::VcdStoreSink sink(*this, handle);
    corvanta::BasicVcdParser<corvanta::VcdStoreSink> parser(sink);
    parser.parse(source);
    m_importReport = parser.report();

    ValueChangeStore* store = handle->pSharedMem;
    const std::int64_t records = store->TimeWriteCount;
    const std::int64_t lastTime = records > 0 ? store->ChangeTime[records - 1] : 0;
    const bool cut = corvanta::storeCaptureCut(handle);
    corvanta::endStoreCapture(handle, cut ? handle->CaptureCutTime : lastTime);
    // A dump normally ends with a time stamp that carries no change: that time is the end of the
    // recording, not a record of its own.
    if (!cut && records > 0 && store->FirstValueIndex[records - 1] == store->ValueWriteCount)
        store->TimeCount = records - 1;

    m_importReport.timeRecords = store->TimeCount;
    m_importReport.valueRecords = store->ValueWriteCount;
    m_importReport.endTime = store->EndTime;
    if (cut)
        m_importReport.stop = VcdReport::Stop::StoreFull;

    corvanta::StoreHandOver::makeFree(handle);
    tell(Notice::Import);
    return 1;
}

int CYFileApp::GetTokenIndex(const char* text, int start, int length) {
    if (!text || start < 0 || length <= 0)
        return corvanta::VcdParser::Plain;
    return corvanta::VcdParser::tokenCode(std::string_view(text + start, static_cast<std::size_t>(length)));
}

double CYFileApp::GetAdjTimeBase(int unitCode) {
    switch (unitCode) {
    case 1:
        return 1.0;
    case 2:
        return 1e3;
    case 3:
        return 1e6;
    case 4:
        return 1e9;
    case 5:
        return 1e-6;
    default:
        return 1e-3;
    }
}

// ---- Labels ----------------------------------------------------------------------------------------

const SignalLabelDefaults& CYFileApp::fileLabelDefaults() {
    static const SignalLabelDefaults defaults = makeFileDefaults();
    return defaults;
}

void CYFileApp::doDefaultSignalLabelStruct(SignalLabel* label) {
    ::doDefaultSignalLabelStruct(label, fileLabelDefaults(), 0, 0);
}

// The kit's adders default a label by its class; the file device's defaults are the same for
// every class, so the label is made as a logic one and then given its class.
void CYFileApp::AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                          const std::string& name, int source) {
    if (SignalLabel* label = ::AddSignal(handle, type, 0, imageIndex, name, source, fileLabelDefaults()))
        label->Class = defaultsClass;
}

void CYFileApp::AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                  SignalLabel* bus, int bitIndex, const std::string& name, int source) {
    if (SignalLabel* label =
            ::AddSignalUnderBus(handle, type, 0, imageIndex, bus, bitIndex, name, source, fileLabelDefaults()))
        label->Class = defaultsClass;
}

SignalLabel* CYFileApp::AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                               const std::string& name) {
    SignalLabel* label = ::AddBus(handle, type, 0, imageIndex, name, fileLabelDefaults());
    if (label)
        label->Class = defaultsClass;
    return label;
}

void CYFileApp::RemoveAllSignalProbe(SharedMemControlHandle* handle) {
    ::RemoveAllSignalProbe(handle);
}

int CYFileApp::GetIndexFromSignalStructPtr(SharedMemControlHandle* handle, const SignalLabel* label) {
    return ::GetIndexFromSignalStructPtr(handle, label);
}

// ---- Telling the user ------------------------------------------------------------------------------

void CYFileApp::setNoticeHandler(NoticeHandler handler) {
    corvanta::ModuleHost::setNoticeHandler(std::move(handler));
}

void CYFileApp::DoSetResourceHandleAndLanguage() {
    m_savedResource = corvanta::resources::setCurrent(m_handle ? m_handle->hinstHardWareLibrary : nullptr);
}

void CYFileApp::RestoreResourceHandleAndLanguage() {
    corvanta::resources::setCurrent(std::move(m_savedResource));
    m_savedResource.reset();
}

void CYFileApp::tell(Notice which) {
    DoSetResourceHandleAndLanguage();
    m_lastNotice = which == Notice::Import ? importNotice(m_importReport) : sectionNotice(m_sectionReport);
    RestoreResourceHandleAndLanguage();
    // Several files may be open, and a document's notices join one message: each line names the
    // device, that is its file.
    if (m_handle && !m_lastNotice.empty())
        m_lastNotice = namedLines(m_handle->strShowName, m_lastNotice);
    corvanta::ModuleHost::tellUser(m_lastNotice);
}
