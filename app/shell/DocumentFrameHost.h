#pragma once
#include "document/DocumentHost.h"

class CY_WriterApp;

// The main program's windows as the document sees them: the frame's first pane for the view
// block, the frame's device bars, tabs and trees, the analysis bar, the message boxes and file
// dialogs of the application object.
class CDocumentFrameHost : public corvanta::DocumentHost {
public:
    explicit CDocumentFrameHost(CY_WriterApp* app) : m_app(app) {}

    std::optional<corvanta::DocumentViewScale> viewScale() const override;
    void setViewScale(const corvanta::DocumentViewScale& scale) override;
    void removeAllDevices() override;
    void createDeviceBars() override;
    void refreshAnalysis() override;
    void redrawViews(int mode) override;
    void focusDeviceManager() override;
    std::string untitledName() const override;
    // The Yes/No/Cancel question (Yes first); a run without a user answers No without asking, so
    // that no file is written that nobody named.
    int askSaveChanges(const std::string& title) override;
    std::string chooseSavePath(const std::string& suggestedName) override;
    std::string chooseImportPath() override;
    // The new device is also one the frame's device commands act on.
    bool openVcdAsFileDevice(const std::string& name, corvanta::io::ByteReader& file) override;
    void showReport(const corvanta::DocumentReport& report) override;
    void beginWait() override;
    void endWait() override;

private:
    CY_WriterApp* m_app;
};
