// The program over language bundles whose pictures were damaged or replaced (a bundle edited by
// hand, a disk fault): cut files, foreign bytes, pictures of another size, missing ones. It starts
// with all four instruments, every control bar is shown, captures are taken and shown, and the
// main window draws; a picture that cannot be used leaves its place empty instead of stopping the
// program.
#include "ProgramTestSupport.h"
#include "ShellTestSupport.h"

#include "kit/DeviceModuleApp.h"
#include "messages/Messages.h"

#include <QApplication>
#include <QDirIterator>
#include <QImage>

#include <random>

namespace {

class ProgramDamagedBundleTest : public CapturingProgramTest {
protected:
    // Each picture of the bundles copied for the test: kept, cut in half, foreign bytes, a picture
    // of one pixel or three times the size, or gone; seeded, so that a failure can be repeated.
    int damagePictures(std::uint32_t seed) {
        std::mt19937 random(seed);
        int damaged = 0;
        QDirIterator it(dir.filePath(QStringLiteral("lang")), {QStringLiteral("*.png"), QStringLiteral("*.bmp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            switch (random() % 6) {
            case 0:
                continue;
            case 1: {
                if (!file.open(QIODevice::ReadWrite))
                    continue;
                file.resize(file.size() / 2);
                break;
            }
            case 2:
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    continue;
                file.write(QByteArray(64, static_cast<char>(random())));
                break;
            case 3: {
                QImage one(1, 1, QImage::Format_RGB32);
                one.fill(Qt::magenta);
                one.save(path);
                break;
            }
            case 4: {
                const QImage image(path);
                if (!image.isNull())
                    image.scaled(image.size() * 3).save(path);
                break;
            }
            default:
                QFile::remove(path);
                break;
            }
            ++damaged;
        }
        return damaged;
    }
};

} // namespace

TEST_F(ProgramDamagedBundleTest, DamagedPicturesLeaveTheProgramWorkingWithEveryInstrumentsBar) {
    ASSERT_GT(damagePictures(4040), 50);
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "mso,dso,la,fg"));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1400, 950);
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 4; }, 30000));
    for (int device = 0; device < 4; ++device) {
        frame->windowMessage(corvanta::WMU_SHOW_DEVICE_BAR, static_cast<corvanta::WParam>(device), 0);
        frametest::settle(20);
        EXPECT_TRUE(GetDevicePtr(device)->pDeviceApp->ThisDeviceCtrlBarIsVisible()) << "device " << device;
        // Every window draws, the floating bars too.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                ASSERT_FALSE(window->grab().isNull()) << "device " << device;
    }
    saveScreenshot(*frame, QStringLiteral("damaged-bundle-pictures-bar.png"));
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 4));
    saveScreenshot(*frame, QStringLiteral("damaged-bundle-pictures.png"));
    frame->close();
    app.ExitInstance();
}
