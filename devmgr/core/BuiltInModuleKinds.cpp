/*
 * Fills a ModuleKindTable with one DeviceModuleKind for each device module this build compiles in,
 * as chosen by the CORVANTA_HAVE_* macros. Each kind carries its device type, the capability flags
 * the device facades check (instrument, scope, singleAnalogChannel), its naming words, the base
 * name of its text bundle, the USB vendor and product ids, and a factory for a fresh module
 * object. A build with none of the macros registers nothing.
 */
#include "ModuleKindTable.h"

#include "store/DeviceCodes.h"
#include "store/KernelObjectNames.h"
#include "usb/UsbDeviceId.h"

#if defined(CORVANTA_HAVE_VEMORA_M)
#include "device/Vemora_MApp.h"
#endif
#if defined(CORVANTA_HAVE_YFILE)
#include "file/YFileApp.h"
#endif
#if defined(CORVANTA_HAVE_DSO5300)
#include "dso/DSO5300App.h"
#endif
#if defined(CORVANTA_HAVE_TIKO_LA)
#include "la/Tiko_LAApp.h"
#endif
#if defined(CORVANTA_HAVE_FG6040)
#include "fg/FG6040App.h"
#endif

// The kinds of the modules this build links. A module that is not built is simply not here: its
// devices are not searched for, and a document's device of its type is not re-created.
void addBuiltInModuleKinds(ModuleKindTable& table) {
#if defined(CORVANTA_HAVE_VEMORA_M)
    {
        // Each kind is filled field by field in its own block and moved into the table at the
        // block's end.
        DeviceModuleKind mso;
        mso.type = DEVICE_TYPE_MSO;
        mso.instrument = true;
        // The scope flag opens the Reach::Scope calls of DeviceFacades to this kind's devices;
        // instrument opens the Reach::Instrument ones.
        mso.scope = true;
        // This is the one kind here that sets singleAnalogChannel: GetDeviceDCOffsetValue then
        // asks its module for channel 0 whatever channel it is given.
        mso.singleAnalogChannel = true;
        mso.sketchWord = "MSO";
        mso.showNameFormat = std::string(CVemora_MApp::ShowNameWord) + "%X%X%X%X%X%X%X";
        mso.prefixWord = corvanta::DeviceNames::MsoPrefix;
        mso.bundleBase = "MSO37128";
        mso.vendorId = corvanta::usbids::kVendorId;
        mso.productId = corvanta::usbids::kProductMso;
        // Each call of create makes a new module, owned by the unique_ptr it returns.
        mso.create = [] { return std::make_unique<CVemora_MApp>(); };
        table.registerKind(std::move(mso));
    }
#endif
#if defined(CORVANTA_HAVE_DSO5300)
    {
        DeviceModuleKind dso;
        dso.type = DEVICE_TYPE_DSO;
        dso.instrument = true;
        dso.scope = true;
        dso.sketchWord = "DSO";
        dso.showNameFormat = std::string(CDSO5300App::ShowNameWord) + "%X%X%X%X%X%X%X";
        dso.prefixWord = corvanta::DeviceNames::DsoPrefix;
        dso.bundleBase = "DSO5300"; // the module carries its own texts, the same in every language
        dso.bundlePerLanguage = false;
        dso.vendorId = corvanta::usbids::kVendorId;
        dso.productId = corvanta::usbids::kProductDso;
        dso.create = [] { return std::make_unique<CDSO5300App>(); };
        table.registerKind(std::move(dso));
    }
#endif
#if defined(CORVANTA_HAVE_TIKO_LA)
    {
        // This kind and the FG kind set instrument but not scope.
        DeviceModuleKind la;
        la.type = DEVICE_TYPE_LA;
        la.instrument = true;
        la.sketchWord = "LA";
        la.showNameFormat = std::string(CTiko_LAApp::ShowNameWord) + "%X%X%X%X%X%X%X";
        la.prefixWord = corvanta::DeviceNames::LaPrefix;
        la.bundleBase = "Tiko_LA"; // the module carries its own texts, the same in every language
        la.bundlePerLanguage = false;
        la.vendorId = corvanta::usbids::kVendorId;
        la.productId = corvanta::usbids::kProductLa;
        la.create = [] { return std::make_unique<CTiko_LAApp>(); };
        table.registerKind(std::move(la));
    }
#endif
#if defined(CORVANTA_HAVE_FG6040)
    {
        DeviceModuleKind fg;
        fg.type = DEVICE_TYPE_FG;
        fg.instrument = true;
        fg.sketchWord = "FG";
        fg.showNameFormat = std::string(CFG6040App::ShowNameWord) + "%X%X%X%X%X%X%X";
        fg.prefixWord = corvanta::DeviceNames::FgPrefix;
        fg.bundleBase = "FG6040"; // the module carries its own texts, the same in every language
        fg.bundlePerLanguage = false;
        fg.vendorId = corvanta::usbids::kVendorId;
        // All four instrument kinds share kVendorId and differ only in productId.
        fg.productId = corvanta::usbids::kProductGenerator;
        fg.create = [] { return std::make_unique<CFG6040App>(); };
        table.registerKind(std::move(fg));
    }
#endif
#if defined(CORVANTA_HAVE_YFILE)
    {
        // The file kind sets neither capability flag, no showNameFormat and no USB ids.
        DeviceModuleKind file;
        file.type = DEVICE_TYPE_FILE;
        file.sketchWord = "File";
        file.prefixWord = corvanta::DeviceNames::FilePrefix;
        file.bundleBase = "YFile";
        file.create = [] { return std::make_unique<CYFileApp>(); };
        table.registerKind(std::move(file));
    }
#endif
    (void)table;
}
