/*
 * Builds, reads, writes and checks the logic analyzer's profile defaults, falling back key by key
 * on the model defaults.
 */
#include "LaDefaultSet.h"

#include "kit/ProfileValues.h"
#include "profile/Profile.h"

namespace PV = corvanta::ProfileValues;

TikoLADefaultSet TikoLADefaultSet::modelDefaults() {
    TikoLADefaultSet d;
    // Only the family part is replaced, so nLASampleRate keeps its member default.
    static_cast<corvanta::LogicDefaults&>(d) = corvanta::LogicDefaults::familyDefaults();
    return d;
}

TikoLADefaultSet TikoLADefaultSet::read(const corvanta::Profile* p) {
    const TikoLADefaultSet def = modelDefaults();
    TikoLADefaultSet d = def;
    d.readLogicKeys(p, Section, TimeModeKey, def);
    d.nLASampleRate = PV::readInt(p, Section, "nLASampleRate", def.nLASampleRate);
    // Values read from the profile can be out of range, so they pass through sanitize before use.
    d.sanitize();
    return d;
}

bool TikoLADefaultSet::write(corvanta::Profile* p) const {
    if (!p)
        return false;
    corvanta::ProfileBatch batch(p);
    // With &= every write runs even after one fails, and the batch is committed either way.
    bool ok = writeLogicKeys(p, Section, TimeModeKey);
    ok &= PV::writeInt(p, Section, "nLASampleRate", nLASampleRate);
    return batch.commit() && ok;
}

bool TikoLADefaultSet::sanitize() {
    const TikoLADefaultSet def = modelDefaults();
    bool ok = sanitizeLogicKeys(def);
    ok &= PV::keep(nLASampleRate, def.nLASampleRate,
                   [](int v) { return v >= 0 && v <= corvanta::logicrates::LastOfferedIndex; });
    return ok;
}
