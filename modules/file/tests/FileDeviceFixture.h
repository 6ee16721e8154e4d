#pragma once
#include "file/YFileApp.h"

#include "kit/SignalList.h"
#include "resources/LanguageBundle.h"
#include "store/SharedMemControlHandle.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

inline std::string sourceDir();

// A file device as the device manager makes one: a control block with its kernel objects, its
// language bundle (English unless told otherwise) and a mapped, empty store, both store events
// non-signalled; and its module object.
struct FileDevice {
    SharedMemControlHandle block;
    CYFileApp app;

    explicit FileDevice(const char* bundle = "YFile_ENU") {
        static std::atomic<int> serial{0};
        const std::string prefix = "YFileTestVCD" + std::to_string(serial++);
        ok = InitialSharedMemCtrlHandle(&block, prefix, "test.vcd", "FILE0", 0) && CreateDeviceFileMapping(&block);
        block.DeviceTypeCode = 2;
        block.pDeviceApp = &app;
        block.hinstHardWareLibrary = corvanta::LanguageBundle::loadFrom(sourceDir() + "/lang", bundle);
    }
    ~FileDevice() {
        RemoveAllSignalProbe(&block);
        CloseSharedMemCtrlHandle(&block);
    }
    FileDevice(const FileDevice&) = delete;
    FileDevice& operator=(const FileDevice&) = delete;

    ValueChangeStore& store() { return *block.pSharedMem; }

    int importText(const std::string& text) {
        corvanta::VcdMemorySource source(text);
        return app.importVcd(&block, source);
    }

    bool ok = false;
};

inline std::string sourceDir() {
    const char* dir = std::getenv("CORVANTA_SOURCE_DIR");
    return dir ? dir : CORVANTA_TEST_SOURCE_DIR;
}

inline std::string dataPath(const std::string& name) {
    return sourceDir() + "/modules/file/tests/data/" + name;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
