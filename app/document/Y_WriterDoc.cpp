#include "document/Y_WriterDoc.h"

#include "document/DeviceSectionCheck.h"
#include "document/DocumentBlocks.h"

#include "settings/ViewSettings.h"

#include "core/DeviceSetSection.h"
#include "core/Kivaro.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "io/FileReplacement.h"
#include "kit/WaitDispatch.h"
#include "text/ByteSource.h"

#include <filesystem>
#include <optional>
#include <utility>

using corvanta::DocumentReport;

namespace {

// The settings' section readers read through a ByteSource: this one reads from the document's
// reader at its position.
class ReaderByteSource final : public corvanta::ByteSource {
public:
    explicit ReaderByteSource(corvanta::io::ByteReader& reader) : m_reader(reader) {}
    std::size_t read(void* buffer, std::size_t count) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t n = 0;
        while (n < count && m_reader.readU8(out[n]))
            ++n;
        return n;
    }

private:
    corvanta::io::ByteReader& m_reader;
};

std::string fileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// A project file's name for a document: its title without the extension of the file it came from,
// or the untitled name for a document with no file.
std::string suggestedName(const std::string& title, const std::string& untitled) {
    std::filesystem::path name(title.empty() ? untitled : title);
    name.replace_extension(".ywv");
    return name.string();
}

// The part of a view's scale that the user sets: the span of a division and where the view stands.
// The rest follows from it and from the pane's width.
std::optional<corvanta::DocumentViewScale> userScaleOf(const std::optional<corvanta::DocumentViewScale>& scale) {
    if (!scale)
        return std::nullopt;
    corvanta::DocumentViewScale user;
    user.timePerDiv = scale->timePerDiv;
    user.startLine = scale->startLine;
    user.startPosition = scale->startPosition;
    return user;
}

std::vector<SharedMemControlHandle*> listedDevices() {
    std::vector<SharedMemControlHandle*> devices;
    for (int d = 0; d < GetTotalDeviceSize(); ++d)
        devices.push_back(GetDevicePtr(d));
    return devices;
}

} // namespace

CY_WriterDoc::CY_WriterDoc(CViewSettings& settings, corvanta::DocumentHost& host, int& modifiedFlag)
    : m_settings(settings), m_host(host), m_modified(modifiedFlag) {
    m_settings.SetTimeUnit(1, 1);
}

BOOL CY_WriterDoc::IsModified() const {
    if (m_modified)
        return 1;
    return m_savedScale && userScaleOf(m_host.viewScale()) != m_savedScale ? 1 : 0;
}

void CY_WriterDoc::SetModifiedFlag(BOOL modified) {
    m_modified = modified ? 1 : 0;
    if (!modified)
        m_savedScale = userScaleOf(m_host.viewScale());
}

void CY_WriterDoc::SetPathName(const std::string& path) {
    m_path = path;
    m_title = path.empty() ? std::string() : fileNameOf(path);
}

// ---- New, open, save ---------------------------------------------------------------------------------

BOOL CY_WriterDoc::OnNewDocument() {
    m_viewBlockApplied = 0;
    if (GetTotalDeviceSize() > 0)
        m_host.removeAllDevices();
    m_host.redrawViews(1);
    m_settings.SetTimeUnit(1, 1);
    m_path.clear();
    m_title.clear();
    SetModifiedFlag(0);
    m_host.focusDeviceManager();
    return 1;
}

BOOL CY_WriterDoc::OnOpenDocument(const std::string& path) {
    DocumentReport report;
    report.path = path;
    corvanta::io::ByteReader file = corvanta::io::ByteReader::openFile(path);
    if (!file.isOpen()) {
        report.result = DocumentReport::Result::CannotOpen;
        report.systemError = file.error();
        finish(report);
        return 0;
    }
    m_host.beginWait();
    Serialize(file, report);
    m_host.endWait();
    if (report.succeeded()) {
        m_path = path;
        m_title = fileNameOf(path);
        SetModifiedFlag(0);
    }
    finish(report);
    return report.succeeded() ? 1 : 0;
}

BOOL CY_WriterDoc::OnSaveDocument(const std::string& path) {
    DocumentReport report;
    report.path = path;
    // Written beside the file first: until the new file is whole, the old one stays. A link stays a
    // link to the document it names.
    corvanta::io::FileReplacement file(path, "saving");
    report.replacing = file.replacing();
    {
        corvanta::io::ByteWriter writer = file.create();
        if (writer.isOpen() && m_makeSaveFile)
            writer = m_makeSaveFile(file.partial());
        if (!writer.isOpen()) {
            report.result = DocumentReport::Result::WriteFailed;
            report.systemError = !file.error().empty() ? file.error() : writer.error();
        } else {
            m_host.beginWait();
            const bool written = Serialize(writer, &report.unsavedDevice);
            m_host.endWait();
            const bool closed = writer.close();
            if (!written || !closed) {
                report.result = DocumentReport::Result::WriteFailed;
                // The file's own failure (a full disk) is told whenever there was one: it is the
                // cause, and a device is named only when it did not hand over its store.
                if (!writer.error().empty())
                    report.systemError = writer.error();
            }
        }
    }
    if (report.succeeded() && !file.commit()) {
        report.result = DocumentReport::Result::WriteFailed;
        report.systemError = file.error();
    }
    if (!report.succeeded()) {
        file.discard();
        finish(report);
        return 0;
    }
    m_path = path;
    m_title = fileNameOf(path);
    SetModifiedFlag(0);
    m_lastReport = report;
    return 1;
}

BOOL CY_WriterDoc::DoSave(const std::string& path) {
    std::string target = path;
    if (target.empty()) {
        target = m_host.chooseSavePath(suggestedName(m_title, m_host.untitledName()));
        if (target.empty())
            return 0;
    }
    return OnSaveDocument(target);
}

BOOL CY_WriterDoc::DoFileSave() {
    return DoSave(m_path);
}

BOOL CY_WriterDoc::DoFileSaveAs() {
    return DoSave(std::string());
}

BOOL CY_WriterDoc::SaveModified() {
    m_listedAtStop = listedDevices();
    // Asked before the stop: once stopped, no device says whether its run streamed.
    m_capturingAtStop = Get_Capturing_Devices();
    Stop_All_Device();
    if (!IsModified())
        return 1;
    switch (m_host.askSaveChanges(m_title.empty() ? suggestedName(m_title, m_host.untitledName()) : m_title)) {
    case 1:
        return DoFileSave();
    case 0:
        return 1;
    default:
        return 0;
    }
}

void CY_WriterDoc::RunStoppedDevicesAgain() {
    const std::vector<SharedMemControlHandle*> capturing = std::exchange(m_capturingAtStop, {});
    const std::vector<SharedMemControlHandle*> listed = std::exchange(m_listedAtStop, {});
    // Devices taken down and made again (an open that went through) are not the ones stopped.
    if (!capturing.empty() && listedDevices() == listed)
        Run_Devices_Again(capturing);
}

void CY_WriterDoc::finish(const DocumentReport& report) {
    m_lastReport = report;
    if (!report.succeeded() || report.hasWarnings())
        m_host.showReport(report);
}

// ---- The file --------------------------------------------------------------------------------------

bool CY_WriterDoc::Serialize(corvanta::io::ByteWriter& f, std::string* unsavedDevice) {
    corvanta::WriteDocumentHeader(f);
    corvanta::WriteDisplayBlock(f, m_settings);
    corvanta::WriteViewBlock(f, m_host.viewScale());
    m_settings.WriteTimeBarSection(f);
    m_settings.WriteMeasurementSection(f);
    m_settings.WriteAutoCalSection(f);
    return SaveAllDeviceToFile(f, unsavedDevice) == 1 && !f.failed();
}

void CY_WriterDoc::Serialize(corvanta::io::ByteReader& f, DocumentReport& report) {
    using Block = DocumentReport::Block;
    auto damaged = [&](Block block) {
        report.result = DocumentReport::Result::Damaged;
        report.damagedBlock = block;
    };

    // The document's own part, read in full before anything changes: a file that fails here is
    // left alone.
    corvanta::DisplayBlock display;
    const corvanta::BlockReadResult displayRead = corvanta::ReadDisplayBlock(f, display);
    if (!displayRead.opened) {
        report.result = DocumentReport::Result::NotProject;
        return;
    }
    if (!displayRead.complete)
        return damaged(Block::Display);
    corvanta::ViewBlock view;
    const corvanta::BlockReadResult viewRead = corvanta::ReadViewBlock(f, view);
    if (!viewRead.opened || !viewRead.complete)
        return damaged(Block::View);
    const std::uint64_t settingsAt = f.position();
    {
        CViewSettings scratch(m_settings.services());
        ReaderByteSource source(f);
        if (!scratch.ReadTimeBarSection(source).complete)
            return damaged(Block::TimeBars);
        if (!scratch.ReadMeasurementSection(source).complete)
            return damaged(Block::Measurements);
        if (!scratch.ReadAutoCalSection(source).complete)
            return damaged(Block::AutoCal);
    }
    DeviceSetSection devices;
    if (!ReadDeviceSetSection(f, devices))
        return damaged(Block::DeviceSet);
    const std::uint64_t devicesAt = f.position();

    // The file is a project file: it replaces the document. Taking the devices down and making
    // them again powers every instrument several times; the window runs on through those pauses.
    // While devices are taken down each is whole until its instrument is switched off, as in the
    // other waits of a device's close.
    std::optional<corvanta::SleepFlowScope> windowRuns(std::in_place, corvanta::WaitFlow::Messages);
    m_reading = true;
    m_deviceNotices.clear();
    m_host.removeAllDevices();

    corvanta::ApplyDisplayBlock(display, m_settings);
    report.rejectedValues = displayRead.rejected + viewRead.rejected;
    if (view.anyValue) {
        if (m_host.viewScale()) {
            m_host.setViewScale(view.scale);
            m_viewBlockApplied = 1;
        }
    }

    f.seek(settingsAt);
    ReaderByteSource source(f);
    report.skippedRecords += m_settings.ReadTimeBarSection(source).skipped;
    report.skippedRecords += m_settings.ReadMeasurementSection(source).skipped;
    report.skippedRecords += m_settings.ReadAutoCalSection(source).skipped;

    f.seek(devicesAt);
    {
        // The devices made here are listed before they are read whole: the window keeps off them
        // until the last one is read.
        corvanta::DeviceSetChangeScope changing;
        report.devices = ReadDevicesFromFile(f, devices);
        corvanta::markDamagedSections(f, devicesAt, f.position(), report.devices);
    }
    windowRuns.reset();
    m_reading = false;
    report.deviceNotices = std::move(m_deviceNotices);
    m_deviceNotices.clear();

    m_host.createDeviceBars();
    m_host.refreshAnalysis();
    SetModifiedFlag(1);
    m_host.redrawViews(1);
}

// ---- Import ----------------------------------------------------------------------------------------

BOOL CY_WriterDoc::OnImportVcd() {
    const std::string path = m_host.chooseImportPath();
    if (path.empty())
        return 0;
    m_host.beginWait();
    BOOL added = 0;
    corvanta::io::ByteReader file = corvanta::io::ByteReader::openFile(path);
    // A file that cannot be opened, or that is no VCD file by its name, is passed over silently.
    if (file.isOpen() && m_host.openVcdAsFileDevice(fileNameOf(path), file)) {
        added = 1;
        m_host.createDeviceBars();
        m_host.refreshAnalysis();
        SetModifiedFlag(1);
        m_host.redrawViews(1);
    }
    m_host.endWait();
    return added;
}
