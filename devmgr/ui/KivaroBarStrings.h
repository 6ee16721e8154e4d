#pragma once
#include <QString>

// The texts of the device manager's bar that its dialog layouts carried: the page caption, the
// button captions, the Select Device dialog and the bar's own notice. They live in the bundle
// "KivaroBar_<language>" beside the device manager's "Kivaro_<language>", in the device manager's
// language.
namespace KivaroBarStrings {

inline constexpr const char* BundleBase = "KivaroBar";

inline constexpr unsigned int IdsPageCaption = 1;
inline constexpr unsigned int IdsShowHideControler = 2;
inline constexpr unsigned int IdsRunAll = 3;
inline constexpr unsigned int IdsStopAll = 4;
inline constexpr unsigned int IdsAddDevice = 5;
inline constexpr unsigned int IdsRemoveDevice = 6;
inline constexpr unsigned int IdsReConnect = 7;
inline constexpr unsigned int IdsSelectDevice = 8;
inline constexpr unsigned int IdsOk = 9;
inline constexpr unsigned int IdsCancel = 10;
inline constexpr unsigned int IdsBarNotCreated = 11;

// The text in the device manager's current language; the English text when the bundle or the id
// is missing.
QString text(unsigned int id);

// A string of the device manager's own bundle ("Kivaro_<language>"), or the English fallback.
QString kivaroText(unsigned int id, const char* fallback);

} // namespace KivaroBarStrings
