// The scenario parser and the recording-host runner: portable code, shared
// by the GoogleTest registration (scenario.cpp) and the Windows test program.
#include "scenario.h"

#include "recording_host.h"

#include <fstream>
#include <set>
#include <sstream>

namespace scenario {
namespace {

std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool starts(const std::string &s, const std::string &word) {
    return s == word || s.rfind(word + " ", 0) == 0;
}

std::string rest_of(const std::string &s, const std::string &word) {
    return s.size() > word.size() ? trim(s.substr(word.size())) : "";
}

void split_trace(const std::string &line, std::vector<std::string> &out) {
    size_t from = 0;
    for (;;) {
        size_t bar = line.find(" | ", from);
        out.push_back(trim(line.substr(from, bar == std::string::npos ? bar : bar - from)));
        if (bar == std::string::npos)
            return;
        from = bar + 3;
    }
}

}  // namespace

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
    enum { Top, Banner, InCase } where = Top;
    Case c;
    std::set<std::string> names;
    auto fail = [&](const std::string &why) {
        if (f.error.empty())
            f.error = path + ":" + std::to_string(lineno) + ": " + why;
    };
    while (std::getline(in, raw)) {
        ++lineno;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        if (where == Banner) {
            if (line == "end")
                where = Top;
            else
                f.banner.push_back(line);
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
            } else {
                split_trace(line, c.expected);
            }
        } else if (starts(line, "class")) {
            f.cls = rest_of(line, "class");
        } else if (starts(line, "outlets")) {
            std::istringstream words(rest_of(line, "outlets"));
            std::string w;
            while (words >> w)
                f.outlets.push_back(w);
        } else if (line == "banner") {
            where = Banner;
        } else if (starts(line, "case")) {
            c = Case{};
            c.name = rest_of(line, "case");
            c.line = lineno;
            if (!names.insert(slug(c.name)).second)
                fail("a second case named '" + c.name + "'");
            where = InCase;
        } else {
            fail("unexpected line: " + line);
        }
    }
    if (where != Top)
        fail("missing 'end'");
    if (f.cls.empty())
        fail("no 'class' line");
    return f;
}

std::vector<std::string> run_recording(const File &f, const Case &c, size_t *allocations) {
    rhost::restart();
    rhost::name_outlets(f.outlets);
    t_object *x = rhost::create(f.cls + (c.args.empty() ? "" : " " + c.args));
    *allocations = 0;
    if (x) {
        for (const std::string &m : c.messages) {
            std::vector<t_atom> a = rhost::atoms(m);
            if (a.empty())
                continue;
            bool number = a[0].a_type == A_FLOAT;
            t_symbol *sel = number ? gensym(a.size() == 1 ? "float" : "list") : a[0].a_w.w_symbol;
            int skip = number ? 0 : 1;
            size_t before = rhost::plugin_allocations();
            rhost::send(x, sel, static_cast<int>(a.size()) - skip, a.data() + skip);
            *allocations += rhost::plugin_allocations() - before;
        }
    }
    return rhost::lines();
}

}  // namespace scenario
