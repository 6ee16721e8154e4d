#pragma once
#include <csignal>
#include <sys/resource.h>

namespace corvanta::io::testing {

// For a test: this process's file-size limit lowered while the guard lives, so that every write
// past `bytes` into a file fails (EFBIG, "File too large") as a full disk's writes fail: on any file
// system, and without privileges. Pipes and terminals are not files and are not limited. The
// signal such a write raises is ignored meanwhile (it would end the process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        m_saved = {};
        if (::getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
            return;
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        if (m_active)
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const { return m_active; }

private:
    rlimit m_saved;
    void (*m_handler)(int) = nullptr;
    bool m_active = false;
};

} // namespace corvanta::io::testing
