#pragma once

// The analyzer pages' texts by their ids in the module's bundle (lang/Tiko_LA.txt); the run control's
// and procedures' are every Normal page's (kit/pages/ProcedureTexts.h), the channel page's the kit's
// logic probe page's (CLogicProbePage).
namespace LaPageStrings {

// Settings page: its caption, the button captions and the "the calibration has finished" text.
inline constexpr unsigned int IdsNormalCaption = 5001;
inline constexpr unsigned int IdsForceTrigger = 5002;
inline constexpr unsigned int IdsAutoSet = 5003;
inline constexpr unsigned int IdsCalibrate = 5004;
inline constexpr unsigned int IdsSaveSnapshot = 5005;
inline constexpr unsigned int IdsCalibrated = 1218;
// A period outside 5 ns .. 1 s, followed by the range.
inline constexpr unsigned int IdsTimeRange = 1221;
// Frames and labels.
inline constexpr unsigned int IdsSampling = 5011;
inline constexpr unsigned int IdsTrigger = 5012;
inline constexpr unsigned int IdsTriggerPosition = 5013;
inline constexpr unsigned int IdsMemory = 5014;
inline constexpr unsigned int IdsThreshold = 5015;
inline constexpr unsigned int IdsExternal = 5016;
inline constexpr unsigned int IdsSamplesPerChannel = 5017;
inline constexpr unsigned int IdsExtTriggerInput = 5018;
inline constexpr unsigned int IdsButtonFunction = 5019;
inline constexpr unsigned int IdsExtClockInput = 5020;
inline constexpr unsigned int IdsExtClockPeriod = 5021;
inline constexpr unsigned int IdsIgnoredTriggers = 5022;
inline constexpr unsigned int IdsTriggerOutOn = 5023;
// Combo lists ('|' between the entries).
inline constexpr unsigned int IdsSamplingList = 5050;
inline constexpr unsigned int IdsTriggerSourceList = 5052;
inline constexpr unsigned int IdsThresholdList = 5053;
inline constexpr unsigned int IdsTriggerOutList = 5054;
inline constexpr unsigned int IdsButtonFunctionList = 5055;

} // namespace LaPageStrings
