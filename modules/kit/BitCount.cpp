#include "BitCount.h"

namespace corvanta::bitcount {

bool processorHasInstruction() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") != 0;
    }();
    return has;
#else
    return true; // elsewhere the compiler's own count is the processor's
#endif
}

} // namespace corvanta::bitcount
