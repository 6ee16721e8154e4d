#pragma once
// A desktop of the tests' own: an X server without a screen (Xvfb) on a display no one uses, and
// a window manager (openbox) on it, as a user's desktop has one. Started before the tests'
// QApplication, stopped however the tests end: the two programs are told to go with the test
// program too (PR_SET_PDEATHSIG), so a test killed by ctest's timeout leaves nothing behind.
#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class DesktopSession {
public:
    DesktopSession() = default;
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;
    ~DesktopSession() { stop(); }

    // Starts the X server at the size given and the window manager on it; true once the manager
    // has taken the screen. `error` says what went wrong otherwise.
    bool start(int width, int height, std::string& error) {
        int fds[2];
        if (pipe(fds) != 0) {
            error = "no pipe for the X server's display number";
            return false;
        }
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const std::string displayFd = std::to_string(fds[1]);
        // -displayfd: the server takes the first free display and writes its number when it is ready.
        m_server =
            spawn({"Xvfb", "-displayfd", displayFd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, fds[1]);
        close(fds[1]);
        if (m_server <= 0) {
            close(fds[0]);
            error = "Xvfb could not be started (scripts/setup installs it)";
            return false;
        }
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) > 0) {
                char buffer[16];
                const ssize_t n = read(fds[0], buffer, sizeof buffer);
                if (n <= 0)
                    break;
                number.append(buffer, static_cast<std::size_t>(n));
            }
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            error = "Xvfb did not tell its display number";
            stop();
            return false;
        }
        m_display = ":" + number.substr(0, number.find('\n'));
        setenv("DISPLAY", m_display.c_str(), 1);
        m_manager = spawn({"openbox", "--sm-disable"}, -1);
        if (m_manager <= 0) {
            error = "openbox could not be started (scripts/setup installs it)";
            stop();
            return false;
        }
        // The manager has taken the screen once the root window names its check window.
        while (std::chrono::steady_clock::now() < deadline) {
            if (managerRuns())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        error = "openbox did not take the screen";
        stop();
        return false;
    }

    void stop() {
        for (pid_t* pid : {&m_manager, &m_server}) {
            if (*pid <= 0)
                continue;
            kill(*pid, SIGTERM);
            int status = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (waitpid(*pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(*pid, SIGKILL);
                    waitpid(*pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            *pid = 0;
        }
    }

    const std::string& display() const { return m_display; }

    // The window manager's check window is set on the root window (the EWMH handshake).
    static bool managerRuns() { return xprop("-root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; }

    // The windows the manager lists, from the bottom of its stacking order to the top
    // (_NET_CLIENT_LIST_STACKING).
    static std::vector<unsigned long> stackingList() {
        std::vector<unsigned long> windows;
        const std::string line = xprop("-root _NET_CLIENT_LIST_STACKING");
        const std::size_t hash = line.find('#');
        if (hash == std::string::npos)
            return windows;
        const char* at = line.c_str() + hash + 1;
        for (char* end = nullptr;; at = end + 1) {
            const unsigned long id = std::strtoul(at, &end, 16);
            if (end == at)
                break;
            windows.push_back(id);
            if (*end != ',')
                break;
        }
        return windows;
    }
    // Whether the manager stacks `upper` above `lower`; both must be listed.
    static bool stackedAbove(unsigned long upper, unsigned long lower) {
        const std::vector<unsigned long> windows = stackingList();
        const auto u = std::find(windows.begin(), windows.end(), upper);
        const auto l = std::find(windows.begin(), windows.end(), lower);
        return u != windows.end() && l != windows.end() && u > l;
    }
    // The states the manager gives a window (_NET_WM_STATE), as xprop prints them.
    static std::string windowState(unsigned long window) {
        return xprop("-id " + std::to_string(window) + " _NET_WM_STATE");
    }
    static bool maximised(unsigned long window) {
        const std::string state = windowState(window);
        return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
               state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
    }

    // A close asked of the window manager, as a task bar's Close asks it (_NET_CLOSE_WINDOW): the
    // manager tells the window to close. Sent through this program's X connection (the tests' Qt
    // runs on the desktop).
    static bool closeWindow(unsigned long window) {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return false;
        static const char name[] = "_NET_CLOSE_WINDOW";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            return false;
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = static_cast<xcb_window_t>(window);
        request.type = atom->atom;
        request.data.data32[0] = XCB_CURRENT_TIME;
        request.data.data32[1] = 2; // from a pager or task bar
        std::free(atom);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(connection);
        return true;
    }

private:
    // What xprop prints for the arguments.
    static std::string xprop(const std::string& arguments) {
        FILE* out = popen(("xprop " + arguments + " 2>/dev/null").c_str(), "r");
        if (!out)
            return {};
        std::string text;
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, out))
            text += buffer;
        pclose(out);
        return text;
    }

    // Starts a program that ends with this process; `keepFd` stays open in it.
    static pid_t spawn(const std::vector<std::string>& words, int keepFd) {
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid != 0)
            return pid;
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                close(fd);
        std::vector<char*> argv;
        for (const std::string& w : words)
            argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }

    pid_t m_server = 0;
    pid_t m_manager = 0;
    std::string m_display;
};
