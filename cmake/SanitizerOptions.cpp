// The run-time options of the sanitizer builds, compiled into every test program. The sanitizers
// ask for these functions at start-up; options in the environment (ASAN_OPTIONS, ...) still win.

extern "C" {

// Leaks are reported at exit, and the program fails; a bad free or an overflow stops it at once.
const char* __asan_default_options() {
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1";
}

// Leaks inside system libraries that the project cannot free are listed, each with its reason.
const char* __lsan_default_options() {
    return "suppressions=" CORVANTA_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

// A data race or a lock taken in an order that can deadlock fails the test (ThreadSanitizer build,
// scripts/test --tsan); races inside system libraries built without ThreadSanitizer are listed in
// the suppressions, each with its reason.
const char* __tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1:suppressions=" CORVANTA_TSAN_SUPPRESSIONS;
}

// Undefined behaviour ends the test with the stack that reached it.
const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
}
