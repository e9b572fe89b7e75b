// Scenarios: one table of cases, each run on the recording host and on the
// real Pd host, so that the two cannot drift apart.
//
// A scenario file (tests/cases/scenarios/NAME.scn) reads like a score of events:
//
//   class metrafit                     the class under test
//   outlets time div num sign          outlet names, left to right
//   banner                             console lines of the class's setup
//   |---------->metrafit<----------|
//   end
//
//   console start chord                first words of the class's console lines
//   trace tuplets 12                   a named run of trace lines
//   ipoly = 6, zpoly = 6.000000
//   end
//
//   case quarter grid examined last    one case: a fresh host and object
//   create 120 1                       creation arguments (may be empty)
//   > 500                              a message to the object
//   sign: 1 | num: 1 | div: 4          the trace: [print NAME] lines and
//   time: 500                          console lines, " | " between them;
//   trace tuplets 12                   a named run, in its place
//   wait 1000                          1000 ms of logical time pass: the
//                                      object's clocks due by then fire
//   end
//
// Messages are sent at one logical time, the time of creation, until a
// "wait": the real host waits with a [delay] in logical time (pd -batch
// runs it at once), the recording host with rhost::advance.
//
// The class's own file (NAME.scn) states the outlets, the banner, the
// console words and the named traces; the class's other files (NAME_*.scn)
// take them from there. A trace line that is no value on a named outlet,
// no "error:" line and no console line of the class is refused, so that a
// mistyped keyword cannot pass as an expected line.
//
// Message atoms "inf", "-inf" and "nan" stand for those floats on both
// hosts. A build for Pd64 (64-bit floats) plays every case with the same
// expected lines, on its recording host and in Pd64: the classes answer as
// in Pd (NAME_doubles.scn sends the numbers that only a double holds). A case may begin with "only recording" or "only real" where the
// two hosts cannot be given the same input. Lines starting with '#' are
// comments.
#pragma once

#include <cstddef>
#include <map>
#include <functional>
#include <string>
#include <vector>

namespace scenario {

struct Case {
    std::string name;
    std::string args;                  // creation arguments as text
    std::vector<std::string> messages; // in send order
    // ms of logical time that pass before each message, and (the last
    // entry) after the last one: one more than there are messages
    std::vector<double> waits{0};
    std::vector<std::string> expected; // trace lines after the banner
    std::string only;                  // "", "recording" or "real"
    int line = 0;                      // where the case starts in its file
};

struct File {
    std::string path;
    std::string cls;
    std::vector<std::string> outlets;
    std::vector<std::string> banner;
    std::vector<std::string> console;  // first words of the class's console lines
    std::map<std::string, std::vector<std::string>> traces;
    std::vector<Case> cases;
    std::string error;                 // parse error, empty when fine
};

File parse(const std::string &path);

// Empty when the file's outlets line names the outlets that the class's
// source names, left to right; else a line that says where they differ.
std::string check_outlets(const File &f, const std::vector<std::string> &outlets);

// The scenario files of a class in a folder: NAME.scn and NAME_*.scn, in
// name order.
std::vector<std::string> class_files(const std::string &folder, const std::string &cls);

// The expected and the received trace side by side, differences marked.
std::string diff(const std::vector<std::string> &expected, const std::vector<std::string> &got);

// Trace lines of one case on each host, banner included.
// The recording host also counts what the object's methods allocate.
std::vector<std::string> run_recording(const File &f, const Case &c, size_t *allocations);
std::vector<std::string> run_real(const File &f, const Case &c, std::string *problem);

// Registers every case of a file as two GoogleTest tests, named after the
// file and the case: NAME_recording.CASE and NAME_real.CASE. The file name
// is relative to the scenario folder.
void register_file(const std::string &file);

// Registers every case of a file once more, on the recording host in the
// float mode that keeps subnormal floats (the mode of Pd on macOS), with
// the same expected trace: NAME_unflushed.CASE. The object must answer
// alike in both modes.
void register_unflushed(const std::string &file);

// Registers every scenario file whose name begins with the class name
// (NAME.scn, NAME_bars.scn, ...), in name order.
void register_class(const std::string &cls);

// As above, for a class whose source names its outlets (left to right): a
// file whose outlets line says otherwise fails, with none of its cases run.
void register_class(const std::string &cls, const std::vector<std::string> &outlets);

// Runs a patch in the real host (the plug-in folder on its path), once
// `write` has written it at the file it is given, and returns what it
// printed, one line each; *finished is false when the run did not end
// cleanly (crash, hang or error exit) or the patch was not written.
std::vector<std::string> run_pd(const std::function<bool(const std::string &)> &write,
                                bool *finished);

}  // namespace scenario
