#pragma once
// The main program itself, run in the benchmark's process (Qt's offscreen platform, no instruments,
// a profile of its own), for the benchmarks that take the user's path through its commands. A
// process holds one program: every benchmark file shares this one.
#include "file/tests/NetlistVcdGenerator.h"

#include "display/InstrumentTreeCtrl.h"
#include "display/Y_WriterView.h"
#include "profile/IniProfile.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/MainFrame.h"
#include "shell/MenuTemplates.h"
#include "shell/YWriterApp.h"

#include "core/Kivaro.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace corvanta::bench {

// The main program, started once for the whole run.
class BenchProgram {
public:
    BenchProgram() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "corvanta-bench";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        // The offscreen platform says at each window move that it cannot place windows: noise.
        static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (!text.startsWith(QLatin1String("This plugin does not support")) && previous)
                previous(type, context, text);
        });
        m_profile = std::make_unique<IniProfile>(m_dir.filePath(QStringLiteral("Y_MSO.ini")).toStdString());
        Profile::setCurrent(m_profile.get());
        m_profile->writeString("System", "Language", "English_USA");
        qputenv("CORVANTA_SIM_INSTRUMENTS", "none");
        CY_WriterApp::Options options;
        options.autoAnswer = true;
        options.splashMs = 0;
        options.workSelectChoice = 1;
        options.presencePath = m_dir.filePath(QStringLiteral("presence"));
        app.setOptions(options);
        app.InitApplication();
        m_started = app.InitInstance({});
        if (frame()) {
            frame()->showNormal();
            frame()->resize(1280, 900);
        }
        settle();
    }
    ~BenchProgram() = default; // the program is left standing until the process ends

    bool started() const { return m_started && frame(); }
    CMainFrame* frame() const { return app.GetMainFrame(); }
    CInstrumentTreeCtrl* tree() const { return frame()->GetTreeBar()->GetTree(0); }
    CY_WriterView* pane() const { return frame()->pane(0, 0); }
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // File > Open of the file, answered with its path.
    bool open(const std::string& path) {
        const QString file = QString::fromStdString(path);
        app.chooseFileToOpen = [file](const QString&) { return file; };
        return app.OnCommand(shell::cmd::FileOpen) && GetTotalDeviceSize() > 0;
    }
    // File > Save As, answered with the path.
    bool saveAs(const std::string& path) {
        const QString file = QString::fromStdString(path);
        app.chooseFileToSave = [file](const QString&) { return file; };
        return app.OnCommand(shell::cmd::FileSaveAs) && QFileInfo::exists(file);
    }
    // A path in the run's folder.
    std::string pathOf(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }
    void removeDevices() {
        while (GetTotalDeviceSize() > 0)
            frame()->OnRemoveDevice(GetTotalDeviceSize() - 1);
        settle();
    }
    // The file written once into the run's folder.
    std::string file(const std::string& key, const std::function<NetlistVcd()>& make, NetlistVcd* out) {
        auto at = m_files.find(key);
        if (at == m_files.end()) {
            NetlistVcd vcd = make();
            const std::string path = m_dir.filePath(QString::fromStdString(key + ".vcd")).toStdString();
            vcd.write(path);
            at = m_files.emplace(key, std::make_pair(path, std::move(vcd))).first;
        }
        if (out)
            *out = at->second.second;
        return at->second.first;
    }

private:
    // Declared before the program, so that they outlive it: at the process's end its frame still
    // writes the bar layout into this profile.
    QTemporaryDir m_dir;
    std::unique_ptr<IniProfile> m_profile;

public:
    CY_WriterApp app;

private:
    bool m_started = false;
    std::map<std::string, std::pair<std::string, NetlistVcd>> m_files;
};

// One program for every benchmark of the run: a process holds one.
inline BenchProgram& program() {
    static BenchProgram p;
    return p;
}


} // namespace corvanta::bench
