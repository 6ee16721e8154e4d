/*
 * Implements the fake instrument module that the bar tests use, along with the shared state and
 * helpers around it. A module takes its starting connect status from nextConnectStatus() when it
 * is bound to a block. It finds instruments only in connectedInstruments() and builds a real
 * CSizingControlBar in the frame it is handed. It keeps ordinals, modes and toggle counts, and it
 * only records docking requests. The kind factories register these modules with the device
 * manager, and LanguageFolder points the resources at a temporary copy of the shipped language
 * bundles for as long as the folder object lives.
 */
#include "BarFakeModule.h"

#include "store/DeviceCodes.h"
#include "store/KernelObjectNames.h"
#include "store/SharedMemControlHandle.h"

#include "controls/BarStyles.h"
#include "controls/SizingControlBar.h"
#include "resources/Resources.h"

#include <QMainWindow>

#include <cstring>
#include <fstream>
#include <random>

namespace kivarobartest {

BarFakeModule::~BarFakeModule() {
    // bar is a QPointer, so data() is null once the bar has been destroyed elsewhere, and deleting
    // null does nothing.
    delete bar.data();
}

int BarFakeModule::Initial_Device_Data(SharedMemControlHandle* handle) {
    block = handle;
    // The status is read at binding, so a test sets nextConnectStatus() before it adds the device;
    // only CONNECT_STATUS_CONNECTED returns 1.
    connectStatus = nextConnectStatus();
    return connectStatus == CONNECT_STATUS_CONNECTED ? 1 : 0;
}

int BarFakeModule::Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                                    std::vector<USB_DEVICE_ALL_ID>& found,
                                    const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    found.clear();
    // Only the product id is compared; found is refilled from empty on each call, and the result 1
    // means at least one match.
    for (const USB_DEVICE_ALL_ID& id : connectedInstruments())
        if (id.ProductId == productId)
            found.push_back(id);
    return found.empty() ? 0 : 1;
}

CSizingControlBar* BarFakeModule::CreateThisDeviceCtrlDialog(QMainWindow* frame, corvanta::MessageTarget page,
                                                             std::vector<CSizingControlBar*>& bars, int n, int m) {
    using namespace corvanta::bars;
    // The arguments are kept so that tests can check the ordinal within a type, the mode, and the
    // page the bar reports to.
    ordinal = n;
    mode = m;
    kivaroPage = page;
    status.setKivaroPage(page);
    auto* created = new CSizingControlBar;
    if (!created->Create(QStringLiteral("Device"), frame, QSize(300, 150), true, true, 0xE900 + static_cast<unsigned>(n),
                         WS_CHILD | CBRS_TOP)) {
        // When Create fails, the bar is freed and null is returned, so nothing is added to bars.
        delete created;
        return nullptr;
    }
    created->EnableDocking(CBRS_ALIGN_ANY);
    // Mode 2 passes false, which floats the bar hidden in the same way as the fixture's own
    // FloatAt call; any other mode passes true.
    created->FloatAt(QPoint(10, 10), m != 2);
    bar = created;
    bars.push_back(created);
    return created;
}

CSizingControlBar* BarFakeModule::CloseThisDeviceBar() {
    // The returned address serves only for matching against bar lists; after the delete the
    // QPointer is null, so later calls see no bar.
    CSizingControlBar* former = bar;
    if (former) {
        former->DestroyWindow();
        delete former;
    }
    return former;
}

int BarFakeModule::ThisDeviceCtrlBarIsVisible() {
    return bar && bar->isVisible() ? 1 : 0;
}

void BarFakeModule::ThisDeviceCtrlBarShowBar() {
    // The counter rises on every call, even when there is no bar, so tests can tell a request
    // apart from its effect.
    ++toggles;
    if (bar)
        bar->setVisible(!bar->isVisible());
}

void BarFakeModule::GetDeviceCtrlBarRect(QRect* out) {
    // Without hasRect, the caller's rectangle is left as it was.
    if (hasRect && out)
        *out = rect;
}

void BarFakeModule::DockControlBarOnRect(QMainWindow* frame, int dockBarId, const QRect* place, int flag) {
    // Docking is only recorded, and a null place is stored as an empty QRect.
    docks.push_back({dockBarId, place ? *place : QRect(), flag});
}

int& nextConnectStatus() {
    // One status is shared by every fake module in the process; the fixture's TearDown sets it
    // back to connected.
    static int status = CONNECT_STATUS_CONNECTED;
    return status;
}

std::vector<USB_DEVICE_ALL_ID>& connectedInstruments() {
    // A process-wide list that the fakes search; tests fill it, and the fixture clears it in SetUp
    // and TearDown.
    static std::vector<USB_DEVICE_ALL_ID> list;
    return list;
}

USB_DEVICE_ALL_ID fakeIdentity(std::uint16_t productId, std::uint8_t serial) {
    USB_DEVICE_ALL_ID id;
    InitialUSB_ALL_ID(&id);
    id.VendorId = kVendor;
    id.ProductId = productId;
    // The serial argument fills the last two serial bytes, so identities of one product differ by
    // serial.
    const std::uint8_t s[8] = {0x0A, 0x01, 0, 0, 0, 0, serial, serial};
    std::memcpy(id.SerialNumber, s, 8);
    id.SerialValid = 1;
    return id;
}

namespace {

DeviceModuleKind instrumentKind(int type, std::uint16_t productId, const char* sketch, const char* format,
                                const char* prefix) {
    DeviceModuleKind k;
    k.type = type;
    k.instrument = true;
    k.sketchWord = sketch;
    k.showNameFormat = format;
    k.prefixWord = prefix;
    k.bundleBase = "BarFake";
    k.bundlePerLanguage = false;
    k.vendorId = kVendor;
    k.productId = productId;
    // Each device of an instrument kind gets its own BarFakeModule.
    k.create = [] { return std::make_unique<BarFakeModule>(); };
    return k;
}

} // namespace

DeviceModuleKind fakeMsoKind() {
    return instrumentKind(DEVICE_TYPE_MSO, kMsoProduct, "MSO", "MSO-3700-SN:%X%X%X%X%X%X%X",
                          corvanta::DeviceNames::MsoPrefix);
}

DeviceModuleKind fakeLaKind() {
    return instrumentKind(DEVICE_TYPE_LA, kLaProduct, "LA", "Tiko LA-SN:%X%X%X%X%X%X%X", corvanta::DeviceNames::LaPrefix);
}

DeviceModuleKind fakeFileKind() {
    DeviceModuleKind k;
    k.type = DEVICE_TYPE_FILE;
    k.sketchWord = "File";
    k.prefixWord = corvanta::DeviceNames::FilePrefix;
    k.bundleBase = "BarFake";
    k.bundlePerLanguage = false;
    // The file kind makes a plain CDeviceModuleApp, so the fixture's fake() yields null for a file
    // device.
    k.create = [] { return std::make_unique<CDeviceModuleApp>(); };
    return k;
}

LanguageFolder::LanguageFolder() {
    std::random_device rd;
    // A random suffix keeps concurrent runs and leftover folders apart.
    m_path = std::filesystem::temp_directory_path() / ("kivaro-bar-lang-" + std::to_string(rd()));
    std::filesystem::create_directories(m_path);
    const std::filesystem::path shipped(KIVARO_BAR_LANG_SOURCE_DIR);
    for (const char* lang : {"ENU", "CHT", "CHS"}) {
        const std::string kivaro = std::string("Kivaro_") + lang;
        // copy_file without an error code throws when it cannot copy, so a missing shipped bundle
        // fails the test during construction.
        std::filesystem::copy_file(shipped / (kivaro + ".txt"), m_path / (kivaro + ".txt"));
        // The per-language folder is copied only when one is shipped.
        if (std::filesystem::exists(shipped / kivaro))
            std::filesystem::copy(shipped / kivaro, m_path / kivaro);
        const std::string bar = std::string("KivaroBar_") + lang + ".txt";
        std::filesystem::copy_file(shipped / bar, m_path / bar);
    }
    // This is the fakes' bundle, named after the kinds' bundleBase and shared by every language.
    std::ofstream(m_path / "BarFake.txt", std::ios::binary) << "1\tFake device\n";
    corvanta::resources::setLanguageDirectory(m_path.string());
}

LanguageFolder::~LanguageFolder() {
    // The language directory is reset before the files are removed; remove_all reports errors
    // through ec rather than throwing from a destructor.
    corvanta::resources::setLanguageDirectory({});
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

} // namespace kivarobartest
