#pragma once
#include "InstrumentModule.h"

namespace corvanta {

// The Run-key watch of the instruments that are reset when the watch opens them (the oscilloscope,
// the logic analyzer): the key is read from the first round on; a press closes the instrument and,
// while no capture runs, sends the page its Run/Stop command; a failure ends the watch with connect
// status 0. An instrument without a key (hasRunKey false) only has its status read: a failed read
// still ends the watch.
class InstrumentRunKeyWatch : public InstrumentRunKeySteps {
public:
    InstrumentRunKeyWatch(InstrumentModule& module, unsigned int runStopCommand, bool hasRunKey = true)
        : InstrumentRunKeySteps(module), m(module), m_runStopCommand(runStopCommand), m_hasRunKey(hasRunKey) {}

    bool openForWatch() override;
    // The instrument was reset when the watch opened it: the key is read from the first round.
    int settleRounds() const override { return 0; }
    bool settleRound() override { return true; }
    int readRunKey() override;
    void runKeyPressed() override;
    void watchFailed() override;
    void closeWatch() override;

private:
    InstrumentModule& m;
    unsigned int m_runStopCommand;
    bool m_hasRunKey;
};

} // namespace corvanta
