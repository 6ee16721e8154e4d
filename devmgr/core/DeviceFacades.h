#pragma once
#include "text/ColorRef.h"

#include <cstdint>
#include <string>
#include <vector>

struct SharedMemControlHandle;
struct SignalLabel;
struct AutoCalResultStatus;

// The device manager's facades: the main program and the pattern finder reach a device's module
// only through these, by the device's index in the list. Each takes the device, reads its type
// and forwards to its module when the type offers the call; otherwise (and for an index outside
// the list, or a device without a module object) it gives the fallback named below.
// "Instruments" are the types 1, 3, 4, 5; "scopes" the types 1 and 3.
//
// They run on the caller's thread without locking; a caller that walks a device's signal list
// while the device may change it holds the device's Free mutex.

// ---- Per device --------------------------------------------------------------------------------

double GetDeviceSampleRate(int index);                       // instruments; 0.0
int GetDeviceIsConnected(int index);                         // instruments; 0
int GetDevice_DSO_Class_Size(int index);                     // instruments; 0 (number of analog channels)
double GetDeviceSoftAmplifier(int index, int channel);       // scopes; 1.0
int GetDeviceDCOffsetValue(int index, int channel);          // scopes (a one-channel scope: channel 0); 0
unsigned GetDeviceLastDCOffsetValue(int index, int channel); // scopes; 0
int GetDevicePersistMode(int index);                         // scopes; 0
int GetDeviceDrawLineMode(int index);                        // scopes; 0
double DeviceADRealVoltageToRealVoltage(int index, int channel, double value);    // scopes; 0.0
double DeviceAD_DifVoltageToRealDifVoltage(int index, int channel, double value); // scopes; 0.0
double DeviceRealDifVoltageToAD_DifVoltage(int index, int channel, double value); // scopes; 0.0

int GetDeviceSpectrumSize(int index);                                  // scopes; 0
const double* GetDeviceSpectrumDataPtr(int index, int channel);        // scopes; null
int GetDeviceSpectrumDataLength(int index, int channel);               // scopes; 0
corvanta::COLORREF GetDeviceSpectrumWaveColor(int index, int channel); // scopes; 0
void SetDeviceSpectrumShowWave(int index, int channel, int show);      // scopes; nothing
int GetDeviceSpectrumShowWave(int index, int channel);                 // scopes; 0
std::string GetDeviceSpectrumChannelName(int index, int channel);      // scopes; empty

// Empties out, then appends every measurement record of every scope device, in list order.
void GetAllDeviceAutoCalResultSPtr(std::vector<AutoCalResultStatus*>& out);
int GetDeviceAutoCalResultSize(int index);                         // instruments; 0
AutoCalResultStatus* GetDeviceAutoCalResultSPtr(int index, int i); // scopes, 0 <= i < size; null

std::string GetDeviceShowStr(int index);    // the display name; empty outside the list
std::string GetDeviceSketchName(int index); // the short name; empty outside the list

// The settings texts. The getters empty the text first.
void GetDeviceDefaultCustomerSet(int index, std::string& out);                                 // instruments
int SetDeviceDefaultCustomerSet(int index, const std::string& text);                           // instruments; 0
int CheckDeviceDefaultCustomerSet(int index, const std::string& text, std::string& corrected); // scopes; 0
void GetDeviceSelectedSignalLabelSet(int pane, int index, std::string& out);                   // every type
int SetDeviceSelectedSignalLabelSet(int pane, int index, const std::string& text);             // every type; 0

// Signal adders of every type (the module's defaults); null / nothing without a device or module.
SignalLabel* AddBus(int index, int type, int defaultsClass, int imageIndex, const std::string& name);
void AddSignal(int index, int type, int defaultsClass, int imageIndex, const std::string& name, int source);
void AddSignalUnderBus(int index, int type, int defaultsClass, int imageIndex, SignalLabel* bus, int bitIndex,
                       const std::string& name, int source);

// ---- Store and bus helpers shared with the device modules ----------------------------------------

// The value append of the store writers (1 appended, 0 refused).
int AddDeviceWaveChangeValue(SharedMemControlHandle* handle, std::int32_t source, std::uint8_t level);
// The number of labels of the device that are members of the bus.
int GetBusBitsSize(const SharedMemControlHandle* handle, const SignalLabel* bus);
int GetBusBitsSize(int index, const SignalLabel* bus); // 0 outside the list
int GetUnderBusChildAmount(const SharedMemControlHandle* handle, const SignalLabel* bus);

// ---- Signal and bus lookups ------------------------------------------------------------------------

// The first label of the device whose name equals the name (ignoring case); null when none or
// outside the list.
SignalLabel* ChannelNameToChannelStructPtr(int index, const std::string& name);
// The first device whose display name equals the name (ignoring case); -1 when none.
int DeviceShowNameToSharedMemIndex(const std::string& name);
// 1 when a label other than `label` bears the name (ignoring case): in every device (index -1) or
// in the device at index only.
int AnyDeviceIsSameChannelName(const std::string& name, int index, const SignalLabel* label);
// The number of labels that are not buses and carry the source id.
int Get_Same_Refence_Source_Size(const std::vector<SignalLabel*>& labels, int source);
// From *position on, the first label that is not a bus and carries the source id; *position is
// set to it. Null (position unchanged) when there is none or the position is outside the list.
SignalLabel* GetNextPtr_From_Same_Refence(const std::vector<SignalLabel*>& labels, int* position, int source);
