#pragma once
// What the bar and splitter tests stand on: a host in place of the main frame (devices made by
// hand, the view settings, a recording message route), and a frame window the bars dock in.
#include "ShellTestSupport.h"

#include "display/DisplayHost.h"
#include "display/Y_WriterView.h"
#include "kit/SignalLabel.h"
#include "messages/RecordingMessageSink.h"
#include "settings/ViewSettings.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/WaveSplitterWnd.h"
#include "store/SharedMemControlHandle.h"

#include <QLabel>
#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

namespace frametest {

// A device as the bars see it: names and a list of signal labels.
struct TestDevice {
    SharedMemControlHandle handle;
    std::vector<std::unique_ptr<SignalLabel>> labels;

    TestDevice(int index, const std::string& sketch, const std::string& show) {
        handle.DeviceIndex = index;
        handle.strSketchName = sketch;
        handle.strShowName = show;
    }
    ~TestDevice() { handle.SignalLabelArray.clear(); }

    SignalLabel* addLabel(const std::string& name, int type = 1, int cls = 0, int isBus = 0) {
        auto label = std::make_unique<SignalLabel>();
        label->DeviceIndex = handle.DeviceIndex;
        label->Name = name;
        label->Type = type;
        label->Class = cls;
        label->IsBus = isBus;
        handle.SignalLabelArray.push_back(label.get());
        labels.push_back(std::move(label));
        return handle.SignalLabelArray.back();
    }
};

class TestHost : public corvanta::DisplayHost {
public:
    int deviceCount() const override { return static_cast<int>(devices.size()); }
    SharedMemControlHandle* device(int i) const override {
        return i >= 0 && i < deviceCount() ? &devices[static_cast<std::size_t>(i)]->handle : nullptr;
    }
    CViewSettings& viewSettings() override { return settings; }
    std::string formatTime(std::int64_t p) const override { return std::to_string(p) + "ns"; }
    std::string formatFrequency(double period) const override { return std::to_string(period) + "ns^-1"; }
    void showWaitError(const std::string& tag) override { errors.push_back(tag); }
    corvanta::MessageSink* messageSink() const override { return const_cast<corvanta::RecordingMessageSink*>(&sink); }
    corvanta::MessageTarget mainWindow() const override { return corvanta::MessageTarget(this); }
    int splitterRows() const override { return splitter ? splitter->GetRowCount() : 1; }
    int splitterColumns() const override { return splitter ? splitter->GetColumnCount() : 1; }
    CY_WriterView* pane(int r, int c) const override { return splitter ? splitter->GetPane(r, c) : nullptr; }
    CInstrumentTreeCtrl* paneTree(int r) const override { return treeBar ? treeBar->GetTree(r) : nullptr; }
    CInstrumentTreeCtrl* addTree() override { return treeBar ? treeBar->AddTree() : nullptr; }

    TestDevice& addDevice(const std::string& sketch, const std::string& show) {
        devices.push_back(std::make_unique<TestDevice>(deviceCount(), sketch, show));
        return *devices.back();
    }

    std::vector<std::unique_ptr<TestDevice>> devices;
    CViewSettings settings;
    corvanta::RecordingMessageSink sink;
    CWaveSplitterWnd* splitter = nullptr;
    CInstrumentTreeBar* treeBar = nullptr;
    std::vector<std::string> errors;
};

// A frame window for bars to dock in, with a plain central widget.
inline std::unique_ptr<QMainWindow> makeFrame(QSize size = QSize(800, 500)) {
    auto frame = std::make_unique<QMainWindow>();
    frame->setCentralWidget(new QLabel(QStringLiteral("panes")));
    frame->resize(size);
    return frame;
}

// Lets the event loop run a few rounds (layouts, queued calls, paints).
inline void settle(int rounds = 5) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

} // namespace frametest
