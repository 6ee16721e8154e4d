/*
 * Builds the generator model's defaults from the logic family's, reads them back from a profile
 * and writes part of them out again. read seeds every field from modelDefaults, so a missing key
 * gives its default. Each counter value outside the range the device can use is then replaced by
 * that same default. write batches its writes, so the logic keys and FC0's gate are committed
 * together.
 */
#include "FgDefaultSet.h"

#include "CounterScales.h"

#include "kit/ProfileValues.h"
#include "profile/Profile.h"

namespace PV = corvanta::ProfileValues;

FG6040DefaultSet_Struct FG6040DefaultSet_Struct::modelDefaults() {
    FG6040DefaultSet_Struct d;
    // Assigning through the base reference replaces only the LogicDefaults part, so the counter
    // fields keep their in-class initialisers.
    static_cast<corvanta::LogicDefaults&>(d) = corvanta::LogicDefaults::familyDefaults();
    return d;
}

FG6040DefaultSet_Struct FG6040DefaultSet_Struct::read(const corvanta::Profile* p) {
    const FG6040DefaultSet_Struct def = modelDefaults();
    FG6040DefaultSet_Struct d = def;
    // The logic keys are read first and then sanitised against the same defaults, before any
    // counter key is touched.
    d.readLogicKeys(p, Section, TimeModeKey, def);
    d.sanitizeLogicKeys(def);
    d.nFC0_Frequency_Scale = PV::readInt(p, Section, "nFC0_Frequency_Scale", def.nFC0_Frequency_Scale);
    d.nFC0_Time_Scale = PV::readInt(p, Section, "nFC0_Time_Scale", def.nFC0_Time_Scale);
    d.nFC0_Signal_Source = PV::readInt(p, Section, "nFC0_Signal_Source", def.nFC0_Signal_Source);
    d.bFC_Height_Low_Frequence_SEL =
        PV::readInt(p, Section, "bFC_Height_Low_Frequence_SEL", def.bFC_Height_Low_Frequence_SEL);
    d.bFC0_Auto_Mode = PV::readInt(p, Section, "bFC0_Auto_Mode", def.bFC0_Auto_Mode);
    // Builds an inclusive range test: in(0, 3) accepts 0, 1, 2 and 3, so a stored source of 5
    // fails and keep puts back the default 0.
    const auto in = [](int low, int high) { return [=](int v) { return v >= low && v <= high; }; };
    PV::keep(d.nFC0_Frequency_Scale, def.nFC0_Frequency_Scale, in(0, corvanta::fg::FrequencyGateCount - 1));
    PV::keep(d.nFC0_Time_Scale, def.nFC0_Time_Scale, in(0, corvanta::fg::PeriodClockCount - 1));
    PV::keep(d.nFC0_Signal_Source, def.nFC0_Signal_Source, in(0, 3));
    PV::keep(d.bFC_Height_Low_Frequence_SEL, def.bFC_Height_Low_Frequence_SEL, in(0, 1));
    PV::keep(d.bFC0_Auto_Mode, def.bFC0_Auto_Mode, in(0, 1));
    return d;
}

bool FG6040DefaultSet_Struct::write(corvanta::Profile* p) const {
    if (!p)
        return false;
    corvanta::ProfileBatch batch(p);
    bool ok = writeLogicKeys(p, Section, TimeModeKey);
    ok &= PV::writeInt(p, Section, "nFC0_Frequency_Scale", nFC0_Frequency_Scale);
    // Both writes are attempted even after one fails, since ok is only and-ed. The result is false
    // when either write or the commit failed.
    return batch.commit() && ok;
}
