#pragma once
#include <QString>

struct SharedMemControlHandle;

// The texts of the mixed-signal device's control pages: ids of its language bundle
// ("MSO37128_<language>"). The captions its dialog layouts carried have ids of their own here.
namespace MsoPageStrings {

// Run/Stop button 1014: while starting, while running, while stopping, while stopped; while the
// device is suspended; without a usable device.
inline constexpr unsigned int IdsRunStarting = 1083;
inline constexpr unsigned int IdsRunRunning = 1084;
inline constexpr unsigned int IdsRunStopping = 1085;
inline constexpr unsigned int IdsRunStopped = 1086;
inline constexpr unsigned int IdsRunNoDevice = 1089;
inline constexpr unsigned int IdsRunSuspended = 1212;
// The probe list's name, attribute and trigger columns: "title,width" entries joined by ';'.
inline constexpr unsigned int IdsProbeColumns = 1101;

// Captions of the page layouts: the Normal page's tab and its force-trigger button, the probe
// page's tab.
inline constexpr unsigned int IdsNormalCaption = 5001;
inline constexpr unsigned int IdsForceTrigger = 5002;
inline constexpr unsigned int IdsProbeCaption = 5101;

// The string from the device's bundle (the control block's), or from the current bundle when the
// block has none; "Error Loading String: %d" when it is missing.
QString text(const SharedMemControlHandle* handle, unsigned int id);

} // namespace MsoPageStrings
