#include "scenario.h"

#include "recording_host.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <algorithm>
#include <sstream>

namespace scenario {

// With the parser (scenario_parse.cpp): a case's or file's name as a test name.
std::string slug(const std::string &name);

namespace {

// One message or creation argument list as patch text: the special floats
// come from the patch's own arithmetic, as $1 (inf), $2 (-inf), $3 (nan).
std::string patch_atoms(const std::string &text) {
    std::istringstream in(text);
    std::string tok, out;
    while (in >> tok) {
        if (tok == "inf")
            tok = "\\$1";
        else if (tok == "-inf")
            tok = "\\$2";
        else if (tok == "nan")
            tok = "\\$3";
        out += (out.empty() ? "" : " ") + tok;
    }
    return out;
}

}  // namespace

std::vector<std::string> run_pd(const std::string &patch, bool *finished) {
    char dir[] = "/tmp/quirnel-pd-XXXXXX";
    std::vector<std::string> out;
    *finished = false;
    if (!mkdtemp(dir))
        return out;
    std::string file = std::string(dir) + "/case.pd";
    {
        std::ofstream p(file);
        p << patch;
    }
    // The host runs headless; a time limit turns a hang into a failure.
    std::string cmd = std::string("timeout -k 5 60 pd -nogui -batch -noprefs -stderr -path '") +
                      QUIRNEL_PLUGIN_DIR + "' -open '" + file + "' 2>&1 </dev/null";
    FILE *pipe = popen(cmd.c_str(), "r");
    if (pipe) {
        char buf[4096];
        std::string pending;
        while (std::fgets(buf, sizeof buf, pipe)) {
            pending += buf;
            if (!pending.empty() && pending.back() == '\n') {
                pending.pop_back();
                out.push_back(pending);
                pending.clear();
            }
        }
        if (!pending.empty())
            out.push_back(pending);
        int status = pclose(pipe);
        *finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::remove(file.c_str());
    rmdir(dir);
    return out;
}

std::vector<std::string> run_real(const File &f, const Case &c, std::string *problem) {
    // The object under test is created by a message to the canvas when the
    // patch has loaded, so that its creation lines (and the banner) come in
    // the trace in their true place, and its arguments may be special floats.
    int n = static_cast<int>(f.outlets.size());
    std::ostringstream p;
    p << "#N canvas 0 50 900 700 10;\n";
    p << "#X obj 10 10 r qtest_in;\n";                                   // 0
    for (int i = 0; i < n; ++i)
        p << "#X obj " << 10 + 90 * (i % 8) << " " << 300 + 30 * (i / 8) << " print "
          << f.outlets[i] << ";\n";                                       // 1..n
    p << "#X obj 10 600 r qtest_end;\n";                                  // n+1
    p << "#X obj 10 630 print qtest;\n";                                  // n+2
    p << "#X obj 400 10 loadbang;\n";                                     // n+3
    p << "#X msg 400 40 1e+39;\n";                                        // n+4
    p << "#X obj 400 70 t f f f;\n";                                      // n+5
    p << "#X obj 500 100 * 0;\n";                                         // n+6
    p << "#X obj 450 100 * -1;\n";                                        // n+7
    p << "#X obj 400 130 pack f f f;\n";                                  // n+8
    // The messages in runs of one logical time: each wait begins a run,
    // sent by a [delay] that the run before starts once its last message is
    // out, with the special floats from a [list append] (4 objects a run).
    std::vector<size_t> runs{0};       // each run's first message
    std::vector<double> delays{0};     // the wait before it
    for (size_t i = 0; i < c.waits.size() && i <= c.messages.size(); ++i)
        if (c.waits[i] > 0) {
            runs.push_back(i);
            delays.push_back(c.waits[i]);
        }
    const int nruns = static_cast<int>(runs.size());
    const int k = n + 10 + 4 * (nruns - 1);   // index of the object made by the message below
    auto run_text = [&](int r) {
        std::ostringstream t;
        const size_t to = r + 1 < nruns ? runs[r + 1] : c.messages.size();
        for (size_t i = runs[r]; i < to; ++i)
            t << " \\; qtest_in " << patch_atoms(c.messages[i]);
        if (r + 1 < nruns)
            t << " \\; qtest_run" << r + 1 << " bang;\n";
        else
            t << " \\; qtest_end bang \\; pd quit;\n";
        return t.str();
    };
    p << "#X msg 400 160 \\; pd-case.pd obj 10 100 " << f.cls;
    if (!c.args.empty())
        p << " " << patch_atoms(c.args);
    p << " \\; pd-case.pd connect 0 0 " << k << " 0";
    for (int i = 0; i < n; ++i)
        p << " \\; pd-case.pd connect " << k << " " << i << " " << i + 1 << " 0";
    p << run_text(0);                                                     // n+9
    for (int r = 1; r < nruns; ++r) {
        const int y = 10 + 100 * r;
        p << "#X obj 600 " << y << " r qtest_run" << r << ";\n";            // n+10+4(r-1)
        p << "#X obj 600 " << y + 25 << " delay " << delays[r] << ";\n";    // +1
        p << "#X obj 600 " << y + 50 << " list append;\n";                 // +2
        p << "#X msg 600 " << y + 75 << run_text(r);                        // +3
    }
    for (int r = 1; r < nruns; ++r) {
        const int at = n + 10 + 4 * (r - 1);
        p << "#X connect " << at << " 0 " << at + 1 << " 0;\n";
        p << "#X connect " << at + 1 << " 0 " << at + 2 << " 0;\n";
        p << "#X connect " << n + 8 << " 0 " << at + 2 << " 1;\n";
        p << "#X connect " << at + 2 << " 0 " << at + 3 << " 0;\n";
    }
    p << "#X connect " << n + 1 << " 0 " << n + 2 << " 0;\n";
    p << "#X connect " << n + 3 << " 0 " << n + 4 << " 0;\n";
    p << "#X connect " << n + 4 << " 0 " << n + 5 << " 0;\n";
    p << "#X connect " << n + 5 << " 2 " << n + 6 << " 0;\n";
    p << "#X connect " << n + 5 << " 1 " << n + 7 << " 0;\n";
    p << "#X connect " << n + 5 << " 0 " << n + 8 << " 0;\n";
    p << "#X connect " << n + 6 << " 0 " << n + 8 << " 2;\n";
    p << "#X connect " << n + 7 << " 0 " << n + 8 << " 1;\n";
    p << "#X connect " << n + 8 << " 0 " << n + 9 << " 0;\n";
    bool finished = false;
    std::vector<std::string> out = run_pd(p.str(), &finished);
    if (!out.empty() && out.back() == "qtest: bang") {
        out.pop_back();
    } else {
        *problem = "the host did not reach the end of the case (crash, hang or early exit)";
    }
    if (!finished && problem->empty())
        *problem = "the host did not exit cleanly";
    return out;
}

namespace {

// unflushed: on the recording host alone, in the float mode that keeps
// subnormals
// outlets: the class's own, when its source names them
void register_cases(const std::string &file, bool unflushed,
                    const std::vector<std::string> *outlets = nullptr) {
    static std::deque<File> *files = new std::deque<File>;   // stable addresses
    files->push_back(parse(std::string(QUIRNEL_SCENARIO_DIR) + "/" + file));
    if (outlets && files->back().error.empty())
        files->back().error = check_outlets(files->back(), *outlets);
    const File *f = &files->back();
    std::string suite = slug(file.substr(0, file.rfind('.'))) + (unflushed ? "_unflushed" : "");
    if (!f->error.empty()) {
        std::string why = f->error;
        testing::RegisterTest(suite.c_str(), "parses", nullptr, nullptr, __FILE__, __LINE__,
                              [why]() -> testing::Test * {
                                  struct T : testing::Test {
                                      std::string w;
                                      void TestBody() override { FAIL() << w; }
                                  };
                                  auto *t = new T;
                                  t->w = why;
                                  return t;
                              });
        return;
    }
    struct RunCase : testing::Test {
        const File *f;
        const Case *c;
        bool real;
        bool unflushed;
        void TestBody() override {
            std::vector<std::string> expected = f->banner;
            expected.insert(expected.end(), c->expected.begin(), c->expected.end());
            std::string problem;
            size_t allocations = 0;
            if (unflushed) {
                rhost::use_host_float_mode(false);
            } else if (!real) {
                EXPECT_TRUE(rhost::flushes_subnormals())
                    << "the recording host does not compute in Pd's float mode";
            }
            std::vector<std::string> got =
                real ? run_real(*f, *c, &problem) : run_recording(*f, *c, &allocations);
            if (unflushed)
                rhost::use_host_float_mode();
            EXPECT_TRUE(problem.empty()) << problem;
            EXPECT_EQ(0u, allocations) << "the object's methods allocated memory";
            EXPECT_EQ(expected, got) << f->path << ":" << c->line << ": case '" << c->name
                                     << "' on the " << (real ? "real" : "recording")
                                     << " host" << (unflushed ? ", subnormals kept" : "")
                                     << "\n" << diff(expected, got);
        }
    };
    for (const Case &c : f->cases) {
        for (bool real : {false, true}) {
            if ((real && (c.only == "recording" || unflushed)) || (!real && c.only == "real"))
                continue;
            std::string s = suite + (unflushed ? "" : real ? "_real" : "_recording");
            const Case *cp = &c;
            testing::RegisterTest(s.c_str(), slug(c.name).c_str(), nullptr, nullptr,
                                  f->path.c_str(), c.line,
                                  [f, cp, real, unflushed]() -> testing::Test * {
                                      auto *t = new RunCase;
                                      t->f = f;
                                      t->c = cp;
                                      t->real = real;
                                      t->unflushed = unflushed;
                                      return t;
                                  });
        }
    }
}

}  // namespace

void register_file(const std::string &file) { register_cases(file, false); }

void register_unflushed(const std::string &file) { register_cases(file, true); }

}  // namespace scenario

namespace scenario {

void register_class(const std::string &cls) {
    for (const std::string &n : class_files(QUIRNEL_SCENARIO_DIR, cls))
        register_file(n);
}

void register_class(const std::string &cls, const std::vector<std::string> &outlets) {
    for (const std::string &n : class_files(QUIRNEL_SCENARIO_DIR, cls))
        register_cases(n, false, &outlets);
}

}  // namespace scenario
