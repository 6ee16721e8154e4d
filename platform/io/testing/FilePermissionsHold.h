#pragma once
#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvanta::io::testing {

// For a test that runs as root: the calling thread is held to files' permissions while the guard
// lives, as an unprivileged user is (a 0444 file is refused with EACCES, by access() too), while
// its user id stays root, so that what the test made stays its own. Other threads keep their
// rights. Without root nothing needs changing; active() is false only when root's rights could
// not be set aside (no CAP_SETPCAP).
class FilePermissionsHold {
public:
    FilePermissionsHold() {
        if (::geteuid() != 0) {
            m_active = true;
            return;
        }
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        const int bits = ::prctl(PR_GET_SECUREBITS);
        if (bits < 0)
            return;
        m_savedBits = bits;
        // access() checks with the real user id, and for root with every permitted capability
        // unless the set-user-id fix-up is off.
        if (::prctl(PR_SET_SECUREBITS, static_cast<unsigned long>(bits | SECBIT_NO_SETUID_FIXUP)) != 0)
            return;
        __user_cap_data_struct held[2] = {m_saved[0], m_saved[1]};
        constexpr unsigned overrides =
            (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER) | (1u << CAP_FSETID);
        held[0].effective &= ~overrides;
        if (::syscall(SYS_capset, &m_header, held) != 0) {
            ::prctl(PR_SET_SECUREBITS, static_cast<unsigned long>(m_savedBits));
            return;
        }
        m_changed = true;
        m_active = true;
    }
    ~FilePermissionsHold() {
        if (!m_changed)
            return;
        // The effective set comes back from the permitted one, which was kept; then the bits.
        ::syscall(SYS_capset, &m_header, m_saved);
        ::prctl(PR_SET_SECUREBITS, static_cast<unsigned long>(m_savedBits));
    }
    FilePermissionsHold(const FilePermissionsHold&) = delete;
    FilePermissionsHold& operator=(const FilePermissionsHold&) = delete;

    bool active() const { return m_active; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    int m_savedBits = 0;
    bool m_changed = false;
    bool m_active = false;
};

} // namespace corvanta::io::testing
