#pragma once
// Instruments of the soundtrack, synthesised in code: drums, bass, pads, leads, bells and
// effects as 8-bit S3M samples. Pitched samples sound middle C (C-4) at their c2spd; their
// loops hold whole periods of every partial, so they repeat without a click.
#include "forge/music/s3m_writer.h"

#include <vector>

namespace forge {

// Sample numbers as the patterns use them (1-based, as in the file).
enum Instrument : uint8_t {
    kKick = 1,
    kSnare,
    kClap,
    kHatClosed,
    kHatOpen,
    kCrash,
    kTom,
    kBoom,
    kRiser,
    kReverseCymbal,
    kBass,
    kPad,
    kOrgan,
    kLead,
    kPluck,
    kBell,
    kPiano,
    kFlute,
    kChoir,
    kInstrumentCount = kChoir
};

// All instruments, in the order of the enumeration (element 0 is sample 1).
std::vector<S3mSample> makeInstruments();

} // namespace forge
