#pragma once

// The texts and pictures of the oscilloscope's control page and trigger-condition dialog: ids of
// the module's own bundle ("DSO5300"). The run control's and the stepping buttons' captions, the
// range message and the snapshot and procedure texts are every Normal page's
// (kit/pages/ProcedureTexts.h). A combo list is one string with its entries separated by '|'.
namespace DsoPageStrings {

// The information after a calibration; the dialog's "no comparison chosen" and time messages.
inline constexpr unsigned int IdsCalibrated = 1218;
inline constexpr unsigned int IdsChooseComparison = 1228;
inline constexpr unsigned int IdsTimeRange = 1185;

// The page's caption, frames, labels and buttons.
inline constexpr unsigned int IdsCaption = 5001;
inline constexpr unsigned int IdsDeviceFrame = 5002;
inline constexpr unsigned int IdsTrigger = 5003;
inline constexpr unsigned int IdsIgnoredCount = 5004;
inline constexpr unsigned int IdsTriggerCondition = 5005;
inline constexpr unsigned int IdsCh1VoltsPerDiv = 5006;
inline constexpr unsigned int IdsCh2VoltsPerDiv = 5007;
inline constexpr unsigned int IdsTimePerDiv = 5008;
inline constexpr unsigned int IdsSampleRate = 5009;
inline constexpr unsigned int IdsBandwidth = 5010;
inline constexpr unsigned int IdsTriggerPosition = 5011;
inline constexpr unsigned int IdsMemory = 5012;
inline constexpr unsigned int IdsPerChannel = 5013;
inline constexpr unsigned int IdsCh1 = 5014;
inline constexpr unsigned int IdsDCOffset = 5015;
inline constexpr unsigned int IdsTriggerLevel = 5016;
inline constexpr unsigned int IdsCh2 = 5017;
inline constexpr unsigned int IdsForceTrigger = 5018;
inline constexpr unsigned int IdsAutoSet = 5019;
inline constexpr unsigned int IdsSaveSnapshot = 5020;
inline constexpr unsigned int IdsCalibrate = 5021;
inline constexpr unsigned int IdsExternal = 5022;
inline constexpr unsigned int IdsExtTrigger = 5023;
inline constexpr unsigned int IdsTriggerOutOn = 5024;
inline constexpr unsigned int IdsKeyFunction = 5025;
// The combo lists: trigger source (3), bandwidth limit (4), trigger-output signal (2), the
// hardware key's function (3).
inline constexpr unsigned int IdsTriggerSourceList = 5030;
inline constexpr unsigned int IdsBandwidthList = 5031;
inline constexpr unsigned int IdsTriggerOutList = 5032;
inline constexpr unsigned int IdsKeyFunctionList = 5033;
// The trigger-condition dialog: its labels, the nine comparisons, its buttons.
inline constexpr unsigned int IdsCompareLabel = 5035;
inline constexpr unsigned int IdsTime1Label = 5036;
inline constexpr unsigned int IdsTime2Label = 5037;
inline constexpr unsigned int IdsCompareList = 5038;
inline constexpr unsigned int IdsOk = 5047;
inline constexpr unsigned int IdsCancel = 5048;

// Pictures: the ten trigger-condition pictures (picture n is 1003 + n, white is transparent).
inline constexpr unsigned int IdbConditionFirst = 1003;
inline constexpr int ConditionPictureCount = 10;

} // namespace DsoPageStrings
