// The scenario parser, the file-name rule, the diff printer and the
// recording-host runner: portable code, shared by the GoogleTest
// registration (scenario.cpp) and the Windows test program.
#include "scenario.h"

#include "recording_host.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace scenario {
namespace {

// Strips spaces, tabs and carriage returns, so a file with CRLF line ends parses the same. A
// string of nothing but these comes back empty.
std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Matches a whole word: the line is the word itself or has a space right after it. So "wait 5" is
// a keyword line, while "wait: 5" is not and can still be a value on an outlet named wait.
bool starts(const std::string &s, const std::string &word) {
    return s == word || s.rfind(word + " ", 0) == 0;
}

// Assumes that s already begins with word; a keyword standing alone gives an empty string.
std::string rest_of(const std::string &s, const std::string &word) {
    return s.size() > word.size() ? trim(s.substr(word.size())) : "";
}

// Cuts only at a bar with a space on both sides, so "out: 1 | trace x" gives "out: 1" and "trace
// x" while "a|b" stays whole. There is at least one piece, even for an empty line.
std::vector<std::string> split_trace(const std::string &line) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        size_t bar = line.find(" | ", from);
        out.push_back(trim(line.substr(from, bar == std::string::npos ? bar : bar - from)));
        if (bar == std::string::npos)
            return out;
        from = bar + 3;
    }
}

// The word a trace line begins with: an outlet's name before its ':', or
// the first word of a console line.
std::string lead_word(const std::string &piece) {
    size_t n = 0;
    auto word = [&](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    while (n < piece.size() && word(piece[n]))
        ++n;
    return piece.substr(0, n);
}

std::string base_name(const std::string &path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A bare file name gives ".", so that take_header can put "/" and the main file's name after it.
std::string folder_of(const std::string &path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool has(const std::vector<std::string> &words, const std::string &w) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

}  // namespace

// Each run of other characters becomes one underscore, and none is left at either end: "--a  b!"
// gives "a_b". The explicit ranges keep the result independent of the locale.
std::string slug(const std::string &name) {
    std::string out;
    for (char ch : name) {
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (ok)
            out += ch;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out.empty() ? "unnamed" : out;
}

// Reads line by line through a small state machine. A failure does not stop the loop, so the
// caller must look at error before using anything else in the File.
File parse(const std::string &path) {
    File f;
    f.path = path;
    std::ifstream in(path);
    if (!in) {
        f.error = "cannot read " + path;
        return f;
    }
    std::string raw;
    int lineno = 0;
    enum { Top, Banner, Trace, InCase } where = Top;
    Case c;
    std::string tracename;
    std::set<std::string> names;
    // Keeps the first failure only, since later ones often follow from it.
    auto fail = [&](const std::string &why) {
        if (f.error.empty())
            f.error = path + ":" + std::to_string(lineno) + ": " + why;
    };
    // The class's own file (NAME.scn) states what every file of the class
    // shares; the others (NAME_*.scn) take it from there.
    auto shared = [&]() { return !f.cls.empty() && base_name(path) != f.cls + ".scn"; };
    // Called by each shared keyword before its content is stored, so such a line outside the
    // class's main file is an error.
    auto header_line = [&]() {
        if (shared())
            fail("banner, outlets, console words and traces of " + f.cls + " are stated in " +
                 f.cls + ".scn only");
    };
    auto take_header = [&]() {
        if (!shared())
            return;
        // Parses the main file with this same function. The recursion ends there, because a file
        // named after its own class is not shared and returns early above.
        File main = parse(folder_of(path) + "/" + f.cls + ".scn");
        if (!main.error.empty()) {
            fail(main.error);
            return;
        }
        f.outlets = main.outlets;
        f.banner = main.banner;
        f.console = main.console;
        f.traces = main.traces;
    };
    // A trace line: every piece is a value on a named outlet, an error
    // line, a console line of the class or a named trace, which stands for
    // its lines. Anything else is a mistyped keyword or name.
    auto add_trace = [&](const std::string &line) {
        for (const std::string &piece : split_trace(line)) {
            // Tested before the outlets and console words, so "trace NAME" is looked up as a name.
            // The stored lines are copied in at once, which means the trace must be defined above
            // the case that uses it.
            if (starts(piece, "trace")) {
                auto t = f.traces.find(rest_of(piece, "trace"));
                if (t == f.traces.end())
                    fail("no trace named '" + rest_of(piece, "trace") + "' in " + f.cls + ".scn");
                else
                    c.expected.insert(c.expected.end(), t->second.begin(), t->second.end());
                continue;
            }
            const std::string w = lead_word(piece);
            // The colon must follow the word directly: "out: 5" passes if out is a listed outlet,
            // "out 5" passes only if out is a console word.
            const bool sent = w.size() < piece.size() && piece[w.size()] == ':' &&
                              (w == "error" || has(f.outlets, w));
            if (!sent && !has(f.console, w))
                fail("unknown keyword or trace line: " + piece);
            c.expected.push_back(piece);
        }
    };
    while (std::getline(in, raw)) {
        ++lineno;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        // Body lines are taken as they stand: they are neither split at bars nor checked by
        // add_trace. Blank lines and lines starting with '#' are already gone here.
        if (where == Banner || where == Trace) {
            if (line == "end")
                where = Top;
            else if (where == Banner)
                f.banner.push_back(line);
            else
                f.traces[tracename].push_back(line);
        } else if (where == InCase) {
            if (line == "end") {
                f.cases.push_back(c);
                where = Top;
            } else if (starts(line, "create")) {
                c.args = rest_of(line, "create");
            } else if (starts(line, "only")) {
                c.only = rest_of(line, "only");
                if (c.only != "recording" && c.only != "real")
                    fail("'only' takes recording or real");
            } else if (line[0] == '>') {
                c.messages.push_back(trim(line.substr(1)));
                // Opens a new time slot after this message. Several 'wait' lines in a row add up
                // in the same slot, and run_recording reads slot i as the time before message i.
                c.waits.push_back(0);
            } else if (starts(line, "wait")) {
                char *end = nullptr;
                const std::string ms = rest_of(line, "wait");
                const double w = std::strtod(ms.c_str(), &end);
                // The end pointer rejects trailing text such as "5ms". The range is written as a
                // negated test so that NaN, which fails both comparisons, is refused too.
                if (ms.empty() || *end != '\0' || !(w >= 0 && w <= 1e7))
                    fail("'wait' takes a time in ms, 0 to 1e7");
                else
                    c.waits.back() += w;
            } else {
                // Whatever is no case keyword must be a trace line, so the keywords above win over
                // a console word of the same spelling.
                add_trace(line);
            }
        } else if (starts(line, "class")) {
            f.cls = rest_of(line, "class");
        } else if (starts(line, "outlets") || starts(line, "console")) {
            header_line();
            const bool outlets = starts(line, "outlets");
            std::istringstream words(rest_of(line, outlets ? "outlets" : "console"));
            for (std::string w; words >> w;)
                (outlets ? f.outlets : f.console).push_back(w);
        } else if (line == "banner") {
            header_line();
            where = Banner;
        } else if (starts(line, "trace")) {
            header_line();
            tracename = rest_of(line, "trace");
            if (f.traces.count(tracename))
                fail("a second trace named '" + tracename + "'");
            // Creates the entry even if no line follows, so an empty trace is still found by name
            // and a second one is still noticed.
            f.traces[tracename];
            where = Trace;
        } else if (starts(line, "case")) {
            // The shared parts are fetched once, ahead of the first case, because add_trace checks
            // its lines against them. The 'class' line has to come earlier, or shared() is still
            // false.
            if (f.cases.empty())
                take_header();
            c = Case{};
            c.name = rest_of(line, "case");
            c.line = lineno;
            // Compares slugs, not raw names: "a b" and "a-b" both become "a_b" and count as the
            // same case.
            if (!names.insert(slug(c.name)).second)
                fail("a second case named '" + c.name + "'");
            where = InCase;
        } else {
            fail("unexpected line: " + line);
        }
    }
    // The file ended inside a banner, trace or case; an open case has not been added to cases.
    if (where != Top)
        fail("missing 'end'");
    if (f.cls.empty())
        fail("no 'class' line");
    return f;
}

// Returns an empty string on a match. Order counts as well as names, since the two lists are
// compared element by element.
std::string check_outlets(const File &f, const std::vector<std::string> &outlets) {
    if (f.outlets == outlets)
        return "";
    auto line = [](const std::vector<std::string> &names) {
        std::string s;
        for (const std::string &n : names)
            s += (s.empty() ? "" : " ") + n;
        return s;
    };
    return f.path + ": the outlets line of " + f.cls + ".scn says '" + line(f.outlets) +
           "' but the class makes '" + line(outlets) + "'";
}

// A folder that cannot be opened gives an empty list, the same as one without scenarios, so the
// caller has to decide what empty means.
std::vector<std::string> class_files(const std::string &folder, const std::string &cls) {
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            // The length test comes first: it guarantees four characters for the suffix and one
            // after the class name. For class "foo", "foo.scn" and "foo_a.scn" pass but "foo2.scn"
            // does not, as it belongs to another class.
            const bool ours = n.size() > cls.size() + 3 && n.rfind(cls, 0) == 0 &&
                              n.compare(n.size() - 4, 4, ".scn") == 0 &&
                              (n[cls.size()] == '.' || n[cls.size()] == '_');
            if (ours)
                names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order; sorting makes runs repeatable and puts NAME.scn before
    // NAME_*.scn.
    std::sort(names.begin(), names.end());
    return names;
}

std::string diff(const std::vector<std::string> &expected, const std::vector<std::string> &got) {
    std::ostringstream out;
    const size_t n = std::max(expected.size(), got.size());
    size_t first = n;
    for (size_t i = 0; i < n && first == n; ++i)
        if (i >= expected.size() || i >= got.size() || expected[i] != got[i])
            first = i;
    out << "first difference at line " << first + 1 << "\n";
    for (size_t i = 0; i < n; ++i) {
        const std::string e = i < expected.size() ? expected[i] : "";
        const std::string g = i < got.size() ? got[i] : "";
        out << (e == g ? "    " : " >> ") << "expected: " << e;
        if (e != g)
            out << "\n       got:      " << g;
        out << "\n";
    }
    return out.str();
}

// Plays one case on a freshly restarted host and returns the lines it recorded. If creation fails,
// no message is sent, the count stays 0 and the lines recorded so far are still returned.
std::vector<std::string> run_recording(const File &f, const Case &c, size_t *allocations) {
    rhost::restart();
    rhost::name_outlets(f.outlets);
    t_object *x = rhost::create(f.cls + (c.args.empty() ? "" : " " + c.args));
    *allocations = 0;
    if (x) {
        // Goes one step past the last message so that a wait written after it still passes; the
        // break below ends that extra round.
        for (size_t i = 0; i <= c.messages.size(); ++i) {
            // the time before this message (or after the last one) passes
            const double w = i < c.waits.size() ? c.waits[i] : 0;
            if (w > 0) {
                // Counted only around advance and send, so what the object allocates while being
                // created is left out.
                size_t before = rhost::plugin_allocations();
                rhost::advance(w);
                *allocations += rhost::plugin_allocations() - before;
            }
            if (i == c.messages.size())
                break;
            std::vector<t_atom> a = rhost::atoms(c.messages[i]);
            if (a.empty())
                continue;
            bool number = a[0].a_type == A_FLOAT;
            // Follows Pd's message rules: "500" is sent as float, "1 2" as list with both atoms,
            // and "bpm 60" as bpm with 60 as its one argument, the selector being skipped.
            t_symbol *sel = number ? gensym(a.size() == 1 ? "float" : "list") : a[0].a_w.w_symbol;
            int skip = number ? 0 : 1;
            const size_t before = rhost::plugin_allocations();
            rhost::send(x, sel, static_cast<int>(a.size()) - skip, a.data() + skip);
            *allocations += rhost::plugin_allocations() - before;
        }
    }
    return rhost::lines();
}

}  // namespace scenario
