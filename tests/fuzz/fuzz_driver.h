// The fuzz driver: one libFuzzer target per class plays hostile messages
// into an object on the recording host and checks, after every message,
// the rules that keep a patch safe in a concert.
//
// An input is read as creation arguments (0 to 4 atoms) and up to 64
// messages, each with a selector from the class's own method table (or
// "list", or one the class does not know) and 0 to 6 atoms drawn from a
// table of hostile values, random bits, small numbers, times and symbols;
// in a Pd64 build also numbers that only a double holds (1e39, 1e-39,
// 16777217, a double's subnormals and ends) and any double.
// A class with clocks also gets "quirnel_wait MS": logical time moves on
// by its first atom (0 when it is no number or below 0, at most the
// target's longest wait), and the clocks due fire.
// After every message:
//   - the object's host header and outlet pointers are as the host set them;
//   - the method allocated nothing (counted on the fuzzing thread only);
//   - a second object of the class, made once and sent nothing, is unchanged
//     byte for byte;
//   - every number it sent is one that a 32-bit float holds (in Pd64 too
//     the classes send what they send in Pd);
//   - what the message sent stays within the class's documented limits.
// The objects compute in Pd's float mode (subnormals flushed to zero).
// A broken rule aborts with a line that says which, so that libFuzzer keeps
// the input. At exit the target prints how many messages it played.
#pragma once

#include "recording_host.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

// Null when what one message sent (and printed) is within the class's
// limits, else a word on the limit it broke.
using LimitCheck = const char *(*)(const t_object *x, const std::vector<rhost::Event> &sent);

// Called once an object is made, before its first message (a target may
// keep what it needs to compare the object's later states with).
using Created = void (*)(const t_object *x);

struct Target {
    const char *name;   // the class name
    rhost::Setup setup;
    size_t record_size;
    LimitCheck within_limits;
    double max_wait_ms = 0;      // > 0: the inputs may let logical time pass
    Created created = nullptr;
};

// Plays one input; aborts on the first broken rule. Always returns 0.
int run(const Target &t, const uint8_t *data, size_t size);

// Events of one kind on one outlet (-1: console lines).
size_t count(const std::vector<rhost::Event> &sent, rhost::Kind kind, int outlet);

}  // namespace fuzz

// The entry libFuzzer calls, for one class (its name, record type and limit
// check); the target file includes the class's source before this header.
#define QUIRNEL_FUZZ_TARGET(cls, record, limits)                                  \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {     \
        return fuzz::run({#cls, cls##_setup, sizeof(record), limits}, data, size); \
    }

// The same for a class with clocks: the inputs may also wait, up to
// max_wait ms at a time; `created` sees each object once it is made.
#define QUIRNEL_FUZZ_TARGET_TIMED(cls, record, limits, max_wait, created)               \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {           \
        return fuzz::run({#cls, cls##_setup, sizeof(record), limits, max_wait, created}, \
                         data, size);                                                   \
    }
