/*
 * Maps model names to instrument factories in a registry built on first use, turns a setting text
 * into a list of model names, creates and plugs those instruments, and then connects generator
 * outputs to inputs of the other instruments in the list. registerModel and createModel lower-case
 * names before storing or looking them up. installProcessBus makes the new bus current before
 * attaching anything, so each arrival also reaches the process-wide notifications.
 */
#include "usb/sim/SimSetup.h"

#include "usb/sim/DsoInstrument.h"
#include "usb/sim/FgInstrument.h"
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

// Only ASCII A to Z are changed; every other byte passes through untouched, independent of locale.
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
    // Built once under the static-initialisation guard, so the built-in models are present before
    // any registerModel or lookup; the registry is never freed and stays usable during static
    // destruction.
    static Registry* r = [] {
        auto* reg = new Registry;
        registerBuiltIns(*reg);
        return reg;
    }();
    return *r;
}

// Runs before the registry is handed to anyone, so it takes no lock; these keys are stored as
// written, not passed through lower().
void registerBuiltIns(Registry& r) {
    r.factories["mso"] = [](SimBus& bus) -> std::shared_ptr<Instrument> { return MsoInstrument::create(bus); };
    r.factories[MsoInstrument::kLogicDisconnectedModel] = [](SimBus& bus) -> std::shared_ptr<Instrument> {
        return MsoInstrument::createLogicDisconnected(bus);
    };
    r.factories["dso"] = [](SimBus& bus) -> std::shared_ptr<Instrument> { return DsoInstrument::create(bus); };
    r.factories["fg"] = [](SimBus& bus) -> std::shared_ptr<Instrument> { return FgInstrument::create(bus); };
    r.factories["la"] = [](SimBus& bus) -> std::shared_ptr<Instrument> { return LaInstrument::create(bus); };
}

} // namespace

void registerModel(const std::string& name, ModelFactory factory) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // A null factory removes the name; a non-null one adds it or replaces the earlier factory of
    // that name, built-ins included.
    if (factory)
        r.factories[lower(name)] = std::move(factory);
    else
        r.factories.erase(lower(name));
}

std::vector<std::string> modelNames() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    // Names come back in std::map key order, that is sorted.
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
        // The factory is copied and called after the registry lock is released, so a factory may
        // itself register or create models.
        factory = it->second;
    }
    return factory(bus);
}

bool wireOutput(const Instrument& source, Instrument& target, std::string_view input) {
    // Only a function generator (FgInstrument) has an output; the input name is compared
    // case-insensitively, and "ch1" and "ch2" select channel indices 0 and 1.
    const auto* generator = dynamic_cast<const FgInstrument*>(&source);
    if (!generator)
        return false;
    const std::string in = lower(input);
    if (auto* dso = dynamic_cast<DsoInstrument*>(&target)) {
        if (in == "ch1" || in == "ch2")
            dso->setChannelInput(in == "ch1" ? 0 : 1, generator->outputSignal());
        else if (in == "ext")
            dso->setExternalInput(generator->outputSignal());
        else
            return false;
        return true;
    }
    if (auto* mso = dynamic_cast<MsoInstrument*>(&target)) {
        if (in == "analog")
            mso->setAnalogInput(generator->outputSignal());
        else if (in == "ext")
            mso->setExternalInput(generator->outputSignal());
        else
            return false;
        return true;
    }
    return false;
}

std::vector<std::string> attachInstruments(SimBus& bus, const std::vector<std::string>& names) {
    struct Wiring {
        std::string entry;
        std::shared_ptr<Instrument> source;
        std::string model; // of the target
        int occurrence = 1;
        std::string input;
    };
    std::vector<std::string> unknown;
    std::vector<Wiring> wirings;
    std::vector<std::shared_ptr<Instrument>> attached;
    for (const std::string& entry : names) {
        const std::size_t arrow = entry.find('>');
        // The part before '>' picks the model; with no '>', substr takes the whole entry.
        auto instrument = createModel(entry.substr(0, arrow), bus);
        if (!instrument) {
            // An unknown model is reported by its whole entry, and any wiring it names is dropped
            // with it.
            unknown.push_back(entry);
            continue;
        }
        bus.plug(instrument);
        attached.push_back(instrument);
        if (arrow == std::string::npos)
            continue;
        // "<model>[<n>].<input>"
        Wiring w;
        w.entry = entry;
        w.source = instrument;
        const std::string target = lower(entry.substr(arrow + 1));
        const std::size_t dot = target.find('.');
        std::string model = target.substr(0, dot);
        std::size_t digits = model.size();
        // Trailing digits give the occurrence. Example: "fg>DSO2.ch1" gives target "dso2.ch1", dot
        // 4, model "dso2", digits 3, occurrence 2, model "dso" and input "ch1"; "dso0" gives
        // occurrence max(1, 0) = 1.
        while (digits > 0 && model[digits - 1] >= '0' && model[digits - 1] <= '9')
            --digits;
        if (digits < model.size()) {
            w.occurrence = std::max(1, std::atoi(model.c_str() + digits));
            model.resize(digits);
        }
        w.model = model;
        // A target without '.' gets an empty input, which wireOutput rejects, so the entry is
        // returned as unknown.
        w.input = dot == std::string::npos ? std::string() : target.substr(dot + 1);
        wirings.push_back(std::move(w));
    }
    // Wiring waits until every entry is plugged, so a generator may name a target listed after it.
    for (const Wiring& w : wirings) {
        int seen = 0;
        bool wired = false;
        // Candidates are only the instruments this call attached, in list order, skipping the
        // source; the n-th instrument of the model is taken, and a bad input on it still ends the
        // search.
        for (const auto& candidate : attached)
            if (candidate != w.source && lower(candidate->modelName()) == w.model && ++seen == w.occurrence) {
                wired = wireOutput(*w.source, *candidate, w.input);
                break;
            }
        if (!wired)
            unknown.push_back(w.entry);
    }
    return unknown;
}

// Example: "mso, la;;none" gives ["mso", "la"]; "none" alone gives an empty list, while "" or " ,
// " gives the defaults.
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
    // `any` counts only non-separator characters, so a text of separators counts as blank; "none"
    // is removed after this test, which lets it suppress the defaults.
    if (!any)
        return parseInstrumentSetting(kDefaultInstruments);
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return lower(n) == "none"; }),
                names.end());
    return names;
}

std::shared_ptr<SimBus> installProcessBus(std::string_view setting, std::vector<std::string>* unknown) {
    auto bus = SimBus::makeRealTime();
    // Made current before plugging, because plug() forwards arrivals to deviceNotifications() only
    // for the current bus.
    SimBus::setCurrent(bus);
    auto missing = attachInstruments(*bus, parseInstrumentSetting(setting));
    if (unknown)
        *unknown = std::move(missing);
    return bus;
}

std::shared_ptr<SimBus> installProcessBusFromEnvironment(std::vector<std::string>* unknown) {
    const char* value = std::getenv(kInstrumentsEnvironment);
    // An unset variable gives an empty setting, which parseInstrumentSetting turns into
    // kDefaultInstruments.
    return installProcessBus(value ? std::string_view(value) : std::string_view(), unknown);
}

} // namespace corvanta::usbsim
