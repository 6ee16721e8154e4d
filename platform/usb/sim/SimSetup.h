#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::usbsim {

class Instrument;
class SimBus;

// Instrument models by name ("mso", "dso", ...; names compare case-insensitively). Each new
// model registers a factory here, and the program attaches the models a setting names.
using ModelFactory = std::function<std::shared_ptr<Instrument>(SimBus& bus)>;

void registerModel(const std::string& name, ModelFactory factory);
std::vector<std::string> modelNames();
// A new instrument of the model (not yet plugged), null for an unknown name.
std::shared_ptr<Instrument> createModel(const std::string& name, SimBus& bus);

// Plugs one new instrument per name into the bus; returns the names it did not know.
//
// A name may wire the new instrument's output to an input of another instrument of the list:
// "fg>dso.ch2" attaches a generator whose output drives CH2 of the first oscilloscope of the list,
// "fg>dso2.ch1" CH1 of the second one. Inputs: "ch1", "ch2", "ext" of an oscilloscope ("dso"),
// "analog", "ext" of a mixed-signal oscilloscope ("mso"). Only the generator has an output. A
// wiring that finds no such instrument or input is returned as unknown (the instrument itself
// is attached).
std::vector<std::string> attachInstruments(SimBus& bus, const std::vector<std::string>& names);

// Wires the generator's output to the named input ("ch1", "ch2", "ext", "analog") of another
// instrument; false when the source has no output or the target no such input.
bool wireOutput(const Instrument& source, Instrument& target, std::string_view input);

inline constexpr const char* kDefaultInstruments = "mso,dso,la,fg";
inline constexpr const char* kInstrumentsEnvironment = "CORVANTA_SIM_INSTRUMENTS";

// The model names of a setting text: names separated by commas, semicolons or spaces; "none"
// gives no instrument; a blank text gives kDefaultInstruments.
std::vector<std::string> parseInstrumentSetting(std::string_view setting);

// Makes a real-time bus with the instruments the setting names and makes it the process's bus.
// unknown (when given) receives the names no model answers to.
std::shared_ptr<SimBus> installProcessBus(std::string_view setting, std::vector<std::string>* unknown = nullptr);
// The same with the setting taken from the environment variable kInstrumentsEnvironment.
std::shared_ptr<SimBus> installProcessBusFromEnvironment(std::vector<std::string>* unknown = nullptr);

} // namespace corvanta::usbsim
