#pragma once
#include "core/DeviceModuleKind.h"

#include "kit/DeviceModuleApp.h"
#include "kit/DeviceStatus.h"
#include "messages/MessageSink.h"

#include <QPointer>
#include <QRect>

#include <filesystem>
#include <string>
#include <vector>

class CSizingControlBar;

namespace kivarobartest {

// An instrument module whose control bar is a real sizing bar in the frame it is given; it
// records how the device manager asked for, showed and docked that bar.
class BarFakeModule : public CDeviceModuleApp {
public:
    ~BarFakeModule() override;

    using CDeviceModuleApp::Initial_Device_Data;
    int Initial_Device_Data(SharedMemControlHandle* handle) override;
    int Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                         std::vector<USB_DEVICE_ALL_ID>& found,
                         const std::vector<const USB_DEVICE_ALL_ID*>& known) override;

    void SetThisDeviceConnectStatus(int status) override { connectStatus = status; }
    int GetThisDeviceConnectStatus() override { return connectStatus; }
    int ThisDeviceIsConnected() override { return connectStatus > 0; }

    CSizingControlBar* CreateThisDeviceCtrlDialog(QMainWindow* frame, corvanta::MessageTarget kivaroPage,
                                                  std::vector<CSizingControlBar*>& bars, int n, int mode) override;
    CSizingControlBar* CloseThisDeviceBar() override;
    int ThisDeviceCtrlBarIsWindow() override { return bar ? 1 : 0; }
    int ThisDeviceCtrlBarIsVisible() override;
    void ThisDeviceCtrlBarShowBar() override;
    void GetDeviceCtrlBarRect(QRect* rect) override;
    void DockControlBarOnRect(QMainWindow* frame, int dockBarId, const QRect* rect, int flag) override;

    struct Dock {
        int dockBarId;
        QRect rect;
        int flag;
    };

    int connectStatus = 1;
    // The block it was bound to, and its reports to the status page as an instrument module makes
    // them (its page is the one the bar was made for).
    SharedMemControlHandle* block = nullptr;
    corvanta::DeviceStatus status{[this] { return block; }};
    QPointer<CSizingControlBar> bar;
    // What the last CreateThisDeviceCtrlDialog was given.
    int ordinal = -1;
    int mode = -1;
    corvanta::MessageTarget kivaroPage;
    int toggles = 0;
    // The rectangle GetDeviceCtrlBarRect reports (unchanged when unset).
    bool hasRect = false;
    QRect rect;
    std::vector<Dock> docks;
};

// The connect status the next fake module starts with.
int& nextConnectStatus();

// What the fake modules' search finds (display names are made by the kind's format).
std::vector<USB_DEVICE_ALL_ID>& connectedInstruments();

// Kinds over the fake: a mixed-signal instrument (type 1), a logic analyzer (type 4) and a file
// device (type 2). Their bundle is "BarFake" in every language.
DeviceModuleKind fakeMsoKind();
DeviceModuleKind fakeLaKind();
DeviceModuleKind fakeFileKind();

// A language folder with the device manager's bundles as shipped and the fakes' bundle; it is the
// language folder while it exists.
class LanguageFolder {
public:
    LanguageFolder();
    ~LanguageFolder();
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

USB_DEVICE_ALL_ID fakeIdentity(std::uint16_t productId, std::uint8_t serial);

inline constexpr std::uint16_t kVendor = 0x5456;
inline constexpr std::uint16_t kMsoProduct = 0x3700;
inline constexpr std::uint16_t kLaProduct = 0x0407;

} // namespace kivarobartest
