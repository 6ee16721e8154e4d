// A value a document holds that an instrument cannot take is replaced when the document opens, and
// every such open tells it, whatever else the program is doing: the first open of a program started
// afresh, an open while the instruments run, and each of many opens in a row. The replacement is
// what the next save writes.
#include "ProgramTestSupport.h"

#include "store/DeviceCodes.h"

#include <QAbstractButton>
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
        ASSERT_TRUE(QFile::exists(path)) << app.GetDocumentPath();
    }
    // File > Open as the user opens a file, the program's boxes shown and answered as the user
    // answers them: No to saving the changes the running instruments made, OK to a message. The
    // text of the message the open showed, or an empty text when it showed none (a second one is a
    // failure).
    QString openThroughMenu(CY_WriterApp& app, const QString& path) {
        app.chooseFileToOpen = [path](const QString&) { return path; };
        QStringList shown;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            if (QAbstractButton* no = box->button(QMessageBox::No)) {
                no->click();
                return;
            }
            shown << box->text();
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            (ok ? ok : box->defaultButton())->click();
        });
        user.start(10);
        EXPECT_TRUE(app.OnCommand(cmd::FileOpen));
        // A box the open left to the window's loop shows too.
        QTest::qWait(0);
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeModalWidget() == nullptr; }, 15000));
        user.stop();
        EXPECT_LE(shown.size(), 1) << shown.join(QStringLiteral("\n----\n")).toStdString();
        return shown.isEmpty() ? QString() : shown[0];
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
// thirteen in a row (for the first period); Save As writes "10ns" for both.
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
    // The analyzer's and the generator's.
    const std::vector<std::string> asSaved(2, "10ns");
    ASSERT_EQ(clockPeriodsOf(bytes), asSaved);

    for (const char* period : {"4.5ns", "-12.5ns", "4.9999ns", "abc", "2s"}) {
        SCOPED_TRACE(period);
        const QString stored = writeFile(QStringLiteral("stored.ywv"), withClockPeriod(bytes, period));
        ASSERT_EQ(clockPeriodsOf(documentBytes(stored)), std::vector<std::string>(2, period));

        // A program started afresh with no profile, working with the instruments it found.
        forgetProfile();
        options.workSelectChoice = 1;
        CY_WriterApp app;
        ASSERT_NE(startSized(app, "la,fg", 2), nullptr);
        answeredByUser(app);
        expectToldForBoth(openThroughMenu(app, stored), "the first open");
        ASSERT_EQ(GetTotalDeviceSize(), 2);

        // While both run.
        ASSERT_TRUE(app.GetMainFrame()->OnCommand(cmd::RunAll));
        ASSERT_TRUE(waitUntil([] { return Get_All_Device_Run_Status() == 1; }, 15000));
        expectToldForBoth(openThroughMenu(app, stored), "an open while both run");

        // Thirteen in a row for the first period.
        const int inARow = period == std::string("4.5ns") ? 13 : 0;
        for (int open = 0; open < inARow; ++open)
            expectToldForBoth(openThroughMenu(app, stored), "open " + std::to_string(open + 1) + " in a row");

        const QString again = dir.filePath(QStringLiteral("again.ywv"));
        saveAs(app, again);
        EXPECT_EQ(clockPeriodsOf(documentBytes(again)), asSaved);
        app.GetMainFrame()->close();
        app.ExitInstance();
        boxes.boxes.clear();
    }
}
