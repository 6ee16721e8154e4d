#pragma once

// The texts of the wait and calibration dialogs, of the procedures' outcomes and of the run
// control every Normal page has, by their ids in a device's language bundle. Every module whose
// Normal page runs an auto-set or a calibration carries them in its bundle.
namespace corvanta::proceduretexts {

// Run/Stop button 1014: while starting, while running, while stopping, while stopped; while the
// device is suspended; without a usable device.
inline constexpr unsigned int RunStarting = 1083;
inline constexpr unsigned int RunRunning = 1084;
inline constexpr unsigned int RunStopping = 1085;
inline constexpr unsigned int RunStopped = 1086;
inline constexpr unsigned int RunNoDevice = 1089;
inline constexpr unsigned int RunSuspended = 1212;
// Suspend button 1040: while suspended (a press resumes), otherwise.
inline constexpr unsigned int Resume = 1087;
inline constexpr unsigned int Suspend = 1088;
// A typed number outside its range, followed by the range.
inline constexpr unsigned int ValueRange = 1186;
// Captions of the stepping buttons: persistence 0..2, run type 0..2, input mode 0..2, line mode
// 0..1, sin(x)/x off and on, time and rate mode, and the word after the trigger source's name.
inline constexpr unsigned int PersistFirst = 1188;
inline constexpr unsigned int RunTypeFirst = 1191;
inline constexpr unsigned int InputModeFirst = 1194;
inline constexpr unsigned int LineModeFirst = 1199;
inline constexpr unsigned int InterpolationOff = 1201;
inline constexpr unsigned int InterpolationOn = 1202;
inline constexpr unsigned int TimeMode = 1203;
inline constexpr unsigned int RateMode = 1204;
inline constexpr unsigned int TriggerWord = 1205;
// Pictures: the trigger-position slider's thumb and pressed thumb.
inline constexpr unsigned int SliderThumb = 22001;
inline constexpr unsigned int SliderThumbPressed = 22002;

// The snapshot's show button: its caption while the snapshot is shown, and while it is not.
inline constexpr unsigned int SnapshotHide = 1197;
inline constexpr unsigned int SnapshotShow = 1198;
inline constexpr unsigned int WaitCaption = 5040;
inline constexpr unsigned int WaitText = 5041;
inline constexpr unsigned int AdjustCaption = 5042;
inline constexpr unsigned int AdjustText = 5043;
inline constexpr unsigned int AdjustCalibrate = 5044;
inline constexpr unsigned int AdjustRestore = 5045;
inline constexpr unsigned int AdjustCancel = 5046;
// What the user is told when a procedure did not succeed (followed by nothing).
inline constexpr unsigned int AutoSetNoAnswer = 5060;
inline constexpr unsigned int AutoSetNoFit = 5061;
inline constexpr unsigned int CalibrationNoAnswer = 5062;
inline constexpr unsigned int CalibrationOutOfRange = 5063;
inline constexpr unsigned int CalibrationNotStored = 5064;
inline constexpr unsigned int NoFactoryCalibration = 5065;
inline constexpr unsigned int NotOpened = 5066;
inline constexpr unsigned int RestoreNoAnswer = 5067;

} // namespace corvanta::proceduretexts
