// The setup program itself, started as a user starts it, unattended, into a temporary home.
#include "SetupTestTree.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <sys/resource.h>

#include <gtest/gtest.h>

using namespace setuptest;

namespace {

struct Home {
    explicit Home(const SetupTestTree& tree) : root(tree.root + "/home") {
        environment = QProcessEnvironment::systemEnvironment();
        const QString home = QString::fromStdString(root);
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("XDG_DATA_HOME", home + "/.local/share");
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(tree.root + "/run"));
        environment.insert("CORVANTA_SETUP_PER_USER", "1"); // also when the tests run as root
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        fs::create_directories(tree.root + "/run");
        fs::permissions(tree.root + "/run", fs::perms::owner_all);
    }
    // `fileSizeLimit`: the limit on the size of the files the program writes (`ulimit -f`), none
    // when 0.
    int run(const std::string& program, const QStringList& words, QString* errors = nullptr,
            rlim_t fileSizeLimit = 0) const {
        QProcess process;
        process.setProcessEnvironment(environment);
        if (fileSizeLimit > 0)
            process.setChildProcessModifier([fileSizeLimit] {
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = fileSizeLimit;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        process.start(QString::fromStdString(program), words);
        EXPECT_TRUE(process.waitForFinished(60000)) << program;
        if (errors)
            *errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    std::string root;
    QProcessEnvironment environment;
};

// The distribution: the real installer in its tree, with its strings and a script naming them.
void withTheRealInstaller(const SetupTestTree& tree) {
    fs::copy_file(SETUP_PROGRAM_PATH, tree.dist + "/bin/setup", fs::copy_options::overwrite_existing);
    writeText(tree.dist + "/share/corvanta/lang/Setup_CHT.txt", readText(SETUP_LANG_DIR "/Setup_CHT.txt"));
    std::string script = readText(tree.dist + "/Setup.inf");
    script.replace(script.find("lang/YMSO_ENU.txt"), 17, "lang/YMSO_ENU.txt\nlang/Setup_CHT.txt");
    writeText(tree.dist + "/Setup.inf", script);
}

} // namespace

TEST(SetupProgram, UnattendedInstallAndUninstallLeaveTheHomeAsItWas) {
    SetupTestTree tree;
    withTheRealInstaller(tree);
    const Home home(tree);
    writeText(home.root + "/Desktop/notes.txt", "mine");
    const auto before = tree.snapshot();

    QString errors;
    EXPECT_EQ(home.run(tree.dist + "/bin/setup", {"UPDATE"}, &errors), 2) << errors.toStdString(); // nothing to update
    EXPECT_EQ(home.run(tree.dist + "/bin/setup", {"INSTALL"}, &errors), 0) << errors.toStdString();
    const std::string dest = home.root + "/.local/share/Tervalon_TW/Corvanta";
    EXPECT_EQ(readText(dest + "/lib/libKivaro.so"), "library 1");
    EXPECT_TRUE(
        fs::exists(home.root + "/.local/share/applications/Tervalon 儀器/Corvanta/Corvanta Version 2.0.desktop"));
    EXPECT_TRUE(fs::exists(home.root + "/.config/autostart/Corvanta Device Manager Version 2.0.desktop"));
    EXPECT_TRUE(fs::exists(home.root + "/.config/Tervalon_TW/Y_MSO.ini"));
    EXPECT_EQ(home.run(dest + "/bin/setup", {"INSTALL"}), 2); // the installed copy only removes

    EXPECT_EQ(home.run(dest + "/bin/setup", {"UNINSTALL"}, &errors), 0) << errors.toStdString();
    EXPECT_EQ(differences(before, tree.snapshot()), "");
}

// The user's shell limits the size of the files it writes to less than the installer's largest
// file: an unattended update fails, says so and ends with its failure's code (not by the file-size
// signal, 153 in a shell), and the installation stays as it was.
TEST(SetupProgram, AnUpdateUnderAFileSizeLimitBelowItsLargestFileFailsToldAndKeepsTheInstallation) {
    SetupTestTree tree;
    withTheRealInstaller(tree);
    const Home home(tree);
    QString errors;
    ASSERT_EQ(home.run(tree.dist + "/bin/setup", {"INSTALL"}, &errors), 0) << errors.toStdString();
    const std::string dest = home.root + "/.local/share/Tervalon_TW/Corvanta";
    const std::string installedSetup = readText(dest + "/bin/setup");
    writeText(tree.dist + "/lib/libKivaro.so", "library 2");

    const auto largest = static_cast<rlim_t>(fs::file_size(tree.dist + "/bin/setup"));
    ASSERT_GT(largest, 8192u);
    EXPECT_EQ(home.run(tree.dist + "/bin/setup", {"UPDATE"}, &errors, largest / 2), 1) << errors.toStdString();
    EXPECT_NE(errors.indexOf(QStringLiteral("setup: ")), -1) << errors.toStdString();
    EXPECT_EQ(readText(dest + "/lib/libKivaro.so"), "library 1");
    EXPECT_EQ(readText(dest + "/bin/setup"), installedSetup);
}
