#include "scenario.h"

#include "recording_host.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <algorithm>
#include <sstream>

namespace scenario {

// With the parser (scenario_parse.cpp): a case's or file's name as a test name.
std::string slug(const std::string &name);

namespace {

// The case as the lines that scenario_patch.py, beside this file, reads to
// write its patch with the project's one patch library: the patch's shape,
// its special floats and its runs of one logical time are described there.
std::string patch_spec(const File &f, const Case &c) {
    std::ostringstream s;
    s << "class " << f.cls << (c.args.empty() ? "" : " ") << c.args << "\n";
    for (const std::string &o : f.outlets)
        s << "outlet " << o << "\n";
    // a wait after the last message still delays the end
    for (size_t i = 0; i < c.waits.size() && i <= c.messages.size(); ++i) {
        if (c.waits[i] > 0)
            s << "wait " << c.waits[i] << "\n";
        if (i < c.messages.size())
            s << "send " << c.messages[i] << "\n";
    }
    return s.str();
}

// Debian's own Python, as the tests' CMake prefers it, and started bare
// (-I -S: no site packages; the script needs the standard library alone):
// a Python manager's shim first on PATH, or the site's start, can take
// longer than the whole run in Pd, and there is one start a case.
bool write_patch(const std::string &spec, const std::string &file) {
    const char *python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::string script = __FILE__;
    script = script.substr(0, script.rfind('/') + 1) + "scenario_patch.py";
    FILE *pipe = popen((std::string(python) + " -I -S '" + script + "' '" + file + "'").c_str(), "w");
    if (!pipe)
        return false;
    const bool sent = std::fputs(spec.c_str(), pipe) >= 0;
    const int status = pclose(pipe);
    return sent && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::vector<std::string> run_pd(const std::function<bool(const std::string &)> &write,
                                bool *finished) {
    char dir[] = "/tmp/quirnel-pd-XXXXXX";
    std::vector<std::string> out;
    *finished = false;
    if (!mkdtemp(dir))
        return out;
    std::string file = std::string(dir) + "/case.pd";
    if (!write(file)) {
        rmdir(dir);
        return out;
    }
    // The host runs headless; a time limit turns a hang into a failure.
    // QUIRNEL_PD names another Pd than the pd on the PATH (Pd64 for a
    // build with 64-bit floats). -nrt: no real-time priority asked for, so
    // that no Pd prints a line about its watchdog into the trace.
    const char *pd = std::getenv("QUIRNEL_PD");
    std::string cmd = std::string("timeout -k 5 60 '") + (pd && *pd ? pd : "pd") +
                      "' -nogui -nrt -batch -noprefs -stderr -path '" + QUIRNEL_PLUGIN_DIR + "' -open '" +
                      file + "' 2>&1 </dev/null";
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
    const std::string spec = patch_spec(f, c);
    bool wrote = false;
    bool finished = false;
    std::vector<std::string> out = run_pd(
        [&](const std::string &file) { return wrote = write_patch(spec, file); }, &finished);
    if (!out.empty() && out.back() == "qtest: bang") {
        out.pop_back();
    } else {
        *problem = "the host did not reach the end of the case (crash, hang or early exit)";
    }
    if (!wrote)
        *problem = "scenario_patch.py did not write the case's patch";
    else if (!finished && problem->empty())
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
