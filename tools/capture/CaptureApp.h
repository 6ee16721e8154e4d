#pragma once

// The capture tool's start: its own texts made current, its window shown until the user leaves.
class CCaptureApp {
public:
    // The whole run; the program's exit code.
    int InitInstance();
};
