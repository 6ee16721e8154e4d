#pragma once
#include "controls/ImageList.h"

#include <QImage>
#include <QString>
#include <QStringList>

struct SharedMemControlHandle;

// The texts and pictures of the mixed-signal device's control pages: ids of its language bundle
// ("MSO37128_<language>"). The captions, frames and combo lists its dialog layouts carried have
// ids of their own here (5001 and up); a combo list is one string with its entries separated by
// '|'.
namespace MsoPageStrings {

// Run/Stop button 1014: while starting, while running, while stopping, while stopped; while the
// device is suspended; without a usable device.
inline constexpr unsigned int IdsRunStarting = 1083;
inline constexpr unsigned int IdsRunRunning = 1084;
inline constexpr unsigned int IdsRunStopping = 1085;
inline constexpr unsigned int IdsRunStopped = 1086;
inline constexpr unsigned int IdsRunNoDevice = 1089;
inline constexpr unsigned int IdsRunSuspended = 1212;
// Suspend button 1040: while suspended (resume), otherwise.
inline constexpr unsigned int IdsResume = 1087;
inline constexpr unsigned int IdsSuspend = 1088;
// Range messages, followed by the range ("%d~%d", "%f~%f", "5nS~1S").
inline constexpr unsigned int IdsValueRange = 1186;
inline constexpr unsigned int IdsTimeRange = 1221;
inline constexpr unsigned int IdsCalibrated = 1218;
// Captions of the stepping buttons: persistence 0..2, run type 0..2, input mode 0..2, the
// snapshot view, line mode 0..1, interpolation off/on, time/rate mode, and the word after the
// trigger source's name on button 1056.
inline constexpr unsigned int IdsPersistFirst = 1188;
inline constexpr unsigned int IdsRunTypeFirst = 1191;
inline constexpr unsigned int IdsInputModeFirst = 1194;
// The snapshot button: its caption while the snapshot is shown (a press hides it) and while not.
inline constexpr unsigned int IdsHideSnapshot = 1197;
inline constexpr unsigned int IdsShowSnapshot = 1198;
inline constexpr unsigned int IdsLineModeFirst = 1199;
inline constexpr unsigned int IdsInterpolationOff = 1201;
inline constexpr unsigned int IdsInterpolationOn = 1202;
inline constexpr unsigned int IdsTimeMode = 1203;
inline constexpr unsigned int IdsRateMode = 1204;
inline constexpr unsigned int IdsTriggerWord = 1205;

// The probe page: apply, reload, the list's columns ("title,width" entries joined by ';'), the
// trigger sources' and value types' names, the question on leaving with changes.
inline constexpr unsigned int IdsApply = 1099;
inline constexpr unsigned int IdsReload = 1100;
inline constexpr unsigned int IdsProbeColumns = 1101;
inline constexpr unsigned int IdsSourceFirst = 1104;
inline constexpr unsigned int IdsValueTypeFirst = 1206;
inline constexpr unsigned int IdsLeaveWithChanges = 1210;

// Captions of the page layouts.
inline constexpr unsigned int IdsNormalCaption = 5001;
inline constexpr unsigned int IdsForceTrigger = 5002;
inline constexpr unsigned int IdsAutoSet = 5003;
inline constexpr unsigned int IdsCalibrate = 5004;
inline constexpr unsigned int IdsSaveSnapshot = 5005;
inline constexpr unsigned int IdsProbeCaption = 5101;
inline constexpr unsigned int IdsResetTriggers = 5102;
// The Normal page's frames and labels.
inline constexpr unsigned int IdsTimebase = 5010;
inline constexpr unsigned int IdsTimePerDiv = 5011;
inline constexpr unsigned int IdsSampleRate = 5012;
inline constexpr unsigned int IdsMemory = 5013;
inline constexpr unsigned int IdsTriggerPosition = 5014;
inline constexpr unsigned int IdsAnalogChannel = 5015;
inline constexpr unsigned int IdsDCOffset = 5016;
inline constexpr unsigned int IdsTrigger = 5017;
inline constexpr unsigned int IdsLevel = 5018;
inline constexpr unsigned int IdsExtTrigger = 5019;
inline constexpr unsigned int IdsCount = 5020;
inline constexpr unsigned int IdsPodAThreshold = 5021;
inline constexpr unsigned int IdsPodBThreshold = 5022;
inline constexpr unsigned int IdsExternalClock = 5023;
inline constexpr unsigned int IdsPeriod = 5024;
inline constexpr unsigned int IdsTriggerOutput = 5025;
inline constexpr unsigned int IdsRunKey = 5026;
inline constexpr unsigned int IdsDisplay = 5027;
inline constexpr unsigned int IdsEdge = 5028;
inline constexpr unsigned int IdsSource = 5029;
inline constexpr unsigned int IdsVoltsPerDiv = 5030;
inline constexpr unsigned int IdsProbe = 5031;
inline constexpr unsigned int IdsInput = 5032;
inline constexpr unsigned int IdsRunMode = 5033;
inline constexpr unsigned int IdsKind = 5034;
inline constexpr unsigned int IdsOutputOn = 5035;
inline constexpr unsigned int IdsSignal = 5036;
// The combo lists: time/div (28 entries, 5 s .. 5 ns), sample rate (28, the external clock and
// 1 Hz .. 400 MHz), trigger source (3), trigger-output signal (2), Run-key function (none,
// run/stop, force trigger), logic families (14, the last the user's own threshold).
inline constexpr unsigned int IdsTimePerDivList = 5050;
inline constexpr unsigned int IdsSampleRateList = 5051;
inline constexpr unsigned int IdsTriggerSourceList = 5052;
inline constexpr unsigned int IdsTriggerOutList = 5053;
inline constexpr unsigned int IdsKeyFunctionList = 5054;
inline constexpr unsigned int IdsLogicFamilyList = 5055;

// Pictures: the seven trigger-state pictures (state n is 1003 + n, white is transparent) and the
// trigger-position slider's thumb and pressed thumb.
inline constexpr unsigned int IdbStateFirst = 1003;
inline constexpr int StatePictureCount = 7;
inline constexpr unsigned int IdbThumb = 22001;
inline constexpr unsigned int IdbThumbPressed = 22002;

// The string from the device's bundle (the control block's), or from the current bundle when the
// block has none; "Error Loading String: %d" when it is missing.
QString text(const SharedMemControlHandle* handle, unsigned int id);
// A combo list: the string split at '|'.
QStringList list(const SharedMemControlHandle* handle, unsigned int id);
// A picture of the device's bundle (null when missing), and the seven state pictures with their
// white made transparent (a missing one is blank).
QImage picture(const SharedMemControlHandle* handle, unsigned int id);
corvanta::ImageList statePictures(const SharedMemControlHandle* handle);

} // namespace MsoPageStrings
