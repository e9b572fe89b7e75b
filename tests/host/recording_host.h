// The recording host: a small stand-in for the Pd host, for unit tests.
//
// It implements the host calls that the plug-ins use (class registration,
// method dispatch by selector, outlets, symbols, atoms, console lines, and
// clocks in a logical time that only the test moves on) and records
// everything a plug-in sends, in send order, both as structured events and
// as the lines that Pd's [print NAME] objects and console would show for
// them. A test links it with one class's source.
#pragma once

#include <m_pd.h>

#include <string>
#include <vector>

namespace rhost {

// Anything: a message with a selector of its own ("bar 4 4"), as
// outlet_anything sends it.
enum class Kind { Float, Bang, List, Post, Error, Anything };

// One thing the object did: a value on an outlet or a console line.
struct Event {
    Kind kind;
    int outlet;                 // outlet index (left is 0), -1 for console lines
    std::vector<t_float> values;
    std::string text;           // console text, or the trace line of a send
    std::string selector;       // an Anything's selector; empty for the others
};

using Setup = void (*)(void);

// Computes in the float mode of the real host: Pd on x86 flushes subnormal
// floats to zero, inputs and results alike (FTZ and DAZ in the SSE control
// register), and Pd on ARM does the same (FZ in FPCR, or FPSCR on 32-bit
// ARM). Pd gets this from its build with -ffast-math, whose start-up code
// sets it before main; this host sets it at load, before any plug-in code
// runs, and a test program may call it again from its start. With "false",
// the IEEE mode that keeps subnormals, as Pd built without that start-up
// code (on macOS) computes.
void use_host_float_mode(bool flush = true);

// True when the calling thread computes in the flushing mode.
bool flushes_subnormals();

// Makes a class known by name; its setup runs at the first creation, as
// when Pd loads a plug-in for the first use of its class name.
void provide(const std::string &name, Setup setup);

// Forgets loaded classes and everything recorded (a fresh host process):
// logical time begins again at 0 and no clock is set.
void restart();

// The folder a patch's relative file names start from (canvas_makefilename),
// as Pd takes them from the patch's own folder; empty: the folder the host
// runs in.
void patch_folder(const std::string &folder);

// Names used in the trace lines for the outlets of the objects created
// from now on, left to right (a patch with one [print NAME] per outlet).
void name_outlets(const std::vector<std::string> &names);

// Creates an object as a patch would; null (with the host's error line)
// when the class is unknown or the arguments do not fit its signature.
// What its creator sends on an outlet reaches nothing, as in Pd, where a
// patch connects an object's outlets once it is made; console lines show.
t_object *create(const std::string &name, const std::vector<t_atom> &args);
t_object *create(const std::string &text);   // "metrafit 90 3"

// Releases an object as Pd does when a patch drops it: the class's free
// function first (where it has one), then its record and its outlets.
void destroy(t_object *x);

// The selectors a loaded class answers, in the order it registered them
// ("bang" and "float" first where it has those methods); none when the
// class is not loaded.
std::vector<t_symbol *> selectors(const std::string &name);

// An object's outlets, left to right (event outlet numbers index it).
std::vector<t_outlet *> outlets(const t_object *x);

// Sends a message as Pd's typed dispatch would, errors included.
void send(t_object *x, t_symbol *selector, int argc, t_atom *argv);
void send(t_object *x, const std::string &text);  // "bar 4 4", "0.5", "bang"

// Parses message text into atoms: numbers become floats ("inf", "-inf" and
// "nan" too), everything else a symbol.
std::vector<t_atom> atoms(const std::string &text);

// Everything recorded since the last restart or clear.
const std::vector<Event> &events();
std::vector<std::string> lines();
void clear();

// Logical time, as Pd's scheduler keeps it: it stands still while messages
// are sent and moves only here. advance() lets `ms` pass: each clock due
// by then fires in time order (clocks due at the same time in the order
// they were set), logical time standing at its due time while it runs, as
// Pd's scheduler runs them; then time stands at the end. A clock set while
// time advances fires too, when it falls due within the span.
void advance(double ms);
// ms since the last restart.
double logical_ms();
// Clocks set and not yet fired.
size_t clocks_set();

// Off: sends and console lines are dropped unrecorded (for benchmarks).
void record_sends(bool on);

// Allocations made by plug-in code (creators and methods) so far.
size_t plugin_allocations();

// Values sent on one outlet, in order (floats, or one float per list atom).
std::vector<t_float> on(int outlet);

// 32-bit floats, which every host's t_float holds exactly: the infinity
// and not-a-number of Pd, and of Pd64 (where 1e39 is a finite number).
float inf();
float nan();

}  // namespace rhost
