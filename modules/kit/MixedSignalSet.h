#pragma once
#include "SignalLabel.h"

#include <string>

struct SharedMemControlHandle;

namespace corvanta {

// The mixed-signal instrument's signal set, appended to the control block's list (the caller holds
// hFreeMutex):
//   buses  laName+"POD A", laName+"POD B" (type 1, class 0, the logic bus image), then the analog
//          bus dsoName (type 2, class 1, the analog image, the analog trace colour and width);
//   bits   "<laName>_A8" .. "_A0" (bit n, source n, in pod A), "<laName>_B8" .. "_B0" (bit n,
//          source 9 + n, in pod B), both type 1, class 0, the logic signal image; then
//          "<dsoName>_Bit9" .. "_Bit0" (bit n, source 18 + n, in the analog bus, type 1, class 1,
//          image 1).
// Sources: 0-8 pod A, 9-17 pod B, 18-27 the ten bits of the analog value (bit 0 = source 18).
// Returns the analog bus (whose ClassIndex is 0), or null when a label could not be made.
SignalLabel* addMixedSignalSet(SharedMemControlHandle* handle, const SignalLabelDefaults& defaults,
                               const std::string& laName, const std::string& dsoName);

// The signal set of the logic analyzer (9 channels) and the generator's counter stream (24): the bus
// laName+"POD A" (type 1, class 0, the logic bus image), then "<laName>_A<n>" for n = channels - 1
// down to 0 (bit n, source n, type 1, class 0, the logic signal image). Returns the bus, or null when
// a label could not be made.
SignalLabel* addLogicPodSet(SharedMemControlHandle* handle, const SignalLabelDefaults& defaults,
                            const std::string& laName, int channels);

} // namespace corvanta
