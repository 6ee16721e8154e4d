// A value a document holds that an instrument cannot take is replaced when the document opens, and
// every such open tells it, whatever else the program is doing: the first open of a program started
// afresh, an open while the instruments run, and each of many opens in a row. The replacement is
// what the next save writes.
#include "ProgramTestSupport.h"

#include "store/DeviceCodes.h"

#include <QMessageBox>

#include <string>
#include <vector>

namespace cmd = corvanta::shell::cmd;

namespace {

QByteArray documentBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every "#EXTCP" text of a document (the logic analyzer's and the generator's external clock
// period), in the order of the devices.
std::vector<std::string> clockPeriodsOf(const QByteArray& bytes) {
    std::vector<std::string> periods;
    const QByteArray tag("#EXTCP\n");
    for (qsizetype at = bytes.indexOf(tag); at >= 0; at = bytes.indexOf(tag, at)) {
        at += tag.size();
        periods.push_back(bytes.mid(at, bytes.indexOf('\0', at) - at).toStdString());
    }
    return periods;
}

// The document with every "#EXTCP" text replaced by `period`.
QByteArray withClockPeriod(QByteArray bytes, const QByteArray& period) {
    const QByteArray tag("#EXTCP\n");
    for (qsizetype at = bytes.indexOf(tag); at >= 0; at = bytes.indexOf(tag, at)) {
        at += tag.size();
        bytes.replace(at, bytes.indexOf('\0', at) - at, period);
    }
    return bytes;
}

class ProgramStoredValues : public ProgramTest {
protected:
    static void saveAs(CY_WriterApp& app, const QString& path) {
        app.chooseFileToSave = [path](const QString&) { return path; };
        ASSERT_TRUE(app.GetMainFrame()->OnCommand(cmd::FileSaveAs));
        ASSERT_TRUE(QFile::exists(path));
    }
    // File > Open as the user opens a file: the box the open shows, or an empty text when it
    // showed none (a second box is a failure).
    QString openThroughMenu(CY_WriterApp& app, const QString& path) {
        boxes.boxes.clear();
        app.chooseFileToOpen = [path](const QString&) { return path; };
        EXPECT_TRUE(app.OnCommand(cmd::FileOpen));
        EXPECT_LE(boxes.boxes.size(), 1u);
        const QString text = boxes.boxes.empty() ? QString() : boxes.boxes[0].text;
        boxes.boxes.clear();
        return text;
    }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The line of the skipped value of each of the two instruments.
    static void expectToldForBoth(const QString& box, const std::string& when) {
        for (int type : {DEVICE_TYPE_LA, DEVICE_TYPE_FG}) {
            std::string name;
            for (int d = 0; d < GetTotalDeviceSize(); ++d)
                if (GetDevicePtr(d)->DeviceTypeCode == type)
                    name = GetDevicePtr(d)->strShowName;
            const QString line = QString::fromStdString(
                "- " + name + ": 1 value of its section was out of range or damaged and was skipped.");
            EXPECT_TRUE(!name.empty() && box.contains(line)) << when << ": no line for " << name << " in\n"
                                                             << box.toStdString();
        }
    }
};

} // namespace

// The analyzer and the generator with an external clock period neither can time ("4.5ns",
// "-12.5ns", "4.9999ns", "abc", "2s"): each open takes the default 10 ns and tells it for both, the
// first one in a program started afresh with no profile, one while both instruments run, and
// thirteen in a row; Save As writes "10ns" for both.
TEST_F(ProgramStoredValues, EveryOpenThatReplacesAStoredClockPeriodTellsIt) {
    const QString sound = dir.filePath(QStringLiteral("sound.ywv"));
    {
        CY_WriterApp app;
        ASSERT_NE(startSized(app, "la,fg", 2), nullptr);
        saveAs(app, sound);
        app.GetMainFrame()->close();
        app.ExitInstance();
    }
    expectNoBoxes();
    const QByteArray bytes = documentBytes(sound);
    ASSERT_EQ(clockPeriodsOf(bytes), (std::vector<std::string>{"10ns", "10ns"}));

    for (const char* period : {"4.5ns", "-12.5ns", "4.9999ns", "abc", "2s"}) {
        SCOPED_TRACE(period);
        const QString stored = writeFile(QStringLiteral("stored.ywv"), withClockPeriod(bytes, period));
        ASSERT_EQ(clockPeriodsOf(documentBytes(stored)), (std::vector<std::string>{period, period}));

        // A program started afresh, with the instruments plugged in and no profile.
        forgetProfile();
        CY_WriterApp app;
        ASSERT_NE(startSized(app, "la,fg", 2), nullptr);
        expectToldForBoth(openThroughMenu(app, stored), "the first open");

        // While both run.
        ASSERT_TRUE(app.GetMainFrame()->OnCommand(cmd::RunAll));
        ASSERT_TRUE(waitUntil([] { return Get_All_Device_Run_Status() == 1; }, 15000));
        expectToldForBoth(openThroughMenu(app, stored), "an open while both run");

        for (int open = 0; open < 13; ++open)
            expectToldForBoth(openThroughMenu(app, stored), "open " + std::to_string(open + 1) + " in a row");

        const QString again = dir.filePath(QStringLiteral("again.ywv"));
        saveAs(app, again);
        EXPECT_EQ(clockPeriodsOf(documentBytes(again)), (std::vector<std::string>{"10ns", "10ns"}));
        app.GetMainFrame()->close();
        app.ExitInstance();
        boxes.boxes.clear();
    }
}
