#pragma once
#include "document/DocumentHost.h"

#include <QString>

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
    // The file dialog (or the program's stand-in for it), then the project file's name for what
    // was chosen (projectFilePath). When a file has that name and no one has asked about it yet,
    // the user is asked whether to replace it; No cancels the save.
    std::string chooseSavePath(const std::string& suggestedName) override;
    // The file a project is saved to when the user chose this path: the project extension ".ywv"
    // appended to a name with no extension or with a VCD file's (which opens as a VCD file).
    static QString projectFilePath(const QString& chosen);
    std::string chooseImportPath() override;
    // The new device is also one the frame's device commands act on.
    bool openVcdAsFileDevice(const std::string& name, corvanta::io::ByteReader& file) override;
    void showReport(const corvanta::DocumentReport& report) override;
    void beginWait() override;
    void endWait() override;

private:
    // Whether the file at path may be replaced (No is the default answer).
    bool askReplace(const QString& path);

    CY_WriterApp* m_app;
};
