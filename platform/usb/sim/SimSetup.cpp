#include "usb/sim/SimSetup.h"

#include "usb/sim/DsoInstrument.h"
#include "usb/sim/Instrument.h"
#include "usb/sim/LaInstrument.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

namespace corvanta::usbsim {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

struct Registry {
    std::mutex mutex;
    std::map<std::string, ModelFactory> factories; // by lower-case name
};

void registerBuiltIns(Registry& r);

Registry& registry() {
    static Registry* r = [] {
        auto* reg = new Registry;
        registerBuiltIns(*reg);
        return reg;
    }();
    return *r;
}

void registerBuiltIns(Registry& r) {
    r.factories["mso"] = [](SimBus& bus) -> std::shared_ptr<Instrument> { return MsoInstrument::create(bus); };
    r.factories["dso"] = [](SimBus& bus) -> std::shared_ptr<Instrument> { return DsoInstrument::create(bus); };
    r.factories["la"] = [](SimBus& bus) -> std::shared_ptr<Instrument> { return LaInstrument::create(bus); };
}

} // namespace

void registerModel(const std::string& name, ModelFactory factory) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (factory)
        r.factories[lower(name)] = std::move(factory);
    else
        r.factories.erase(lower(name));
}

std::vector<std::string> modelNames() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& [name, factory] : r.factories)
        names.push_back(name);
    return names;
}

std::shared_ptr<Instrument> createModel(const std::string& name, SimBus& bus) {
    ModelFactory factory;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.factories.find(lower(name));
        if (it == r.factories.end())
            return nullptr;
        factory = it->second;
    }
    return factory(bus);
}

std::vector<std::string> attachInstruments(SimBus& bus, const std::vector<std::string>& names) {
    std::vector<std::string> unknown;
    for (const std::string& name : names) {
        auto instrument = createModel(name, bus);
        if (instrument)
            bus.plug(instrument);
        else
            unknown.push_back(name);
    }
    return unknown;
}

std::vector<std::string> parseInstrumentSetting(std::string_view setting) {
    std::vector<std::string> names;
    std::string current;
    bool any = false;
    auto flush = [&] {
        if (!current.empty())
            names.push_back(current);
        current.clear();
    };
    for (char c : setting) {
        if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            flush();
        } else {
            current.push_back(c);
            any = true;
        }
    }
    flush();
    if (!any)
        return parseInstrumentSetting(kDefaultInstruments);
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return lower(n) == "none"; }),
                names.end());
    return names;
}

std::shared_ptr<SimBus> installProcessBus(std::string_view setting, std::vector<std::string>* unknown) {
    auto bus = SimBus::makeRealTime();
    SimBus::setCurrent(bus);
    auto missing = attachInstruments(*bus, parseInstrumentSetting(setting));
    if (unknown)
        *unknown = std::move(missing);
    return bus;
}

std::shared_ptr<SimBus> installProcessBusFromEnvironment(std::vector<std::string>* unknown) {
    const char* value = std::getenv(kInstrumentsEnvironment);
    return installProcessBus(value ? std::string_view(value) : std::string_view(), unknown);
}

} // namespace corvanta::usbsim
