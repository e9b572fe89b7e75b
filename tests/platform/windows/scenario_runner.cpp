// Plays a class's scenarios on its plug-in as built for another machine:
// the Windows DLL under Wine, the ARM Linux plug-in under qemu.
//
// On Windows the recording host is built as "pd.dll", which this program
// imports; on Linux it is linked into this program and exported from it,
// as the pd program exports the host calls. The plug-in is then loaded as
// Pd loads one (LoadLibrary or dlopen, then the setup entry found by the
// class name), binds its host calls to that same host, and every case that
// the recording host plays on amd64 Linux must give the same trace here,
// line for line.
//
//   scenario_runner PLUGIN CLASS SCENARIO_FOLDER

#include "recording_host.h"
#include "scenario.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <dlfcn.h>

#include <cerrno>
#endif

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The plug-in's setup entry, found as Pd finds it; null with a line saying why.
rhost::Setup load_setup(const std::string &plugin, const std::string &entry) {
#ifdef _WIN32
    HMODULE lib = LoadLibraryExA(plugin.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!lib) {
        std::printf("%s: cannot be loaded (error %lu)\n", plugin.c_str(), GetLastError());
        return nullptr;
    }
    void *fn = reinterpret_cast<void *>(GetProcAddress(lib, entry.c_str()));
#else
    // As Pd opens a plug-in: every host call bound at once.
    void *lib = dlopen(plugin.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        std::printf("%s: cannot be loaded (%s)\n", plugin.c_str(), dlerror());
        return nullptr;
    }
    void *fn = dlsym(lib, entry.c_str());
#endif
    if (!fn)
        std::printf("%s: no entry %s\n", plugin.c_str(), entry.c_str());
    return reinterpret_cast<rhost::Setup>(fn);
}

// The host formats console lines and traces with its C runtime's printf:
// glibc writes a NaN whose sign bit is set as "-nan", MinGW's runtime as
// "nan". The plug-in's values are the same; the traces are compared
// without that sign. (ARM makes its NaNs without the sign bit: glibc on
// ARM writes "nan" where the PC's traces say "-nan".)
std::string unsigned_nan(std::string line) {
    auto word = [&](size_t i) {
        return i < line.size() && std::isalnum(static_cast<unsigned char>(line[i]));
    };
    for (size_t at = line.find("-nan"); at != std::string::npos; at = line.find("-nan", at)) {
        if ((at == 0 || !word(at - 1)) && !word(at + 4))
            line.erase(at, 1);
        else
            ++at;
    }
    return line;
}

std::vector<std::string> unsigned_nan(std::vector<std::string> lines) {
    for (std::string &l : lines)
        l = unsigned_nan(l);
    return lines;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: scenario_runner PLUGIN CLASS SCENARIO_FOLDER\n");
        return 2;
    }
    const std::string plugin = argv[1], cls = argv[2], folder = argv[3];
    // The plug-in computes in Pd's float mode here too, subnormals flushed.
    rhost::use_host_float_mode();
    if (!rhost::flushes_subnormals()) {
        std::printf("%s: the host's float mode could not be set\n", cls.c_str());
        return 1;
    }
    // Unbuffered, so that a crash still shows how far the run came.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("%s: loading %s\n", cls.c_str(), plugin.c_str());

    const std::string entry = cls + "_setup";
    rhost::Setup setup = load_setup(plugin, entry);
    if (!setup)
        return 1;
    rhost::provide(cls, setup);

    // The class registers with the host that this program sees.
    rhost::restart();
    if (!rhost::create(cls)) {
        std::printf("%s: %s did not register the class %s\n", plugin.c_str(), entry.c_str(),
                    cls.c_str());
        return 1;
    }

    int passed = 0, failed = 0, real_only = 0;
    const std::vector<std::string> files = scenario::class_files(folder, cls);
    if (files.empty()) {
        // an unreadable folder (a 32-bit program without large-file reads)
        // lists nothing too: no scenario is a failure, never a skip
        std::printf("%s: no scenario files in %s\n", cls.c_str(), folder.c_str());
        return 1;
    }
    for (const std::string &name : files) {
        scenario::File f = scenario::parse(folder + "/" + name);
        if (!f.error.empty()) {
            std::printf("FAIL %s\n", f.error.c_str());
            ++failed;
            continue;
        }
        for (const scenario::Case &c : f.cases) {
            if (c.only == "real") {
                ++real_only;
                continue;
            }
            std::vector<std::string> expected = f.banner;
            expected.insert(expected.end(), c.expected.begin(), c.expected.end());
            size_t allocations = 0;   // counted on Linux only, by the sanitizers
            std::vector<std::string> got = scenario::run_recording(f, c, &allocations);
            if (unsigned_nan(got) == unsigned_nan(expected)) {
                ++passed;
                continue;
            }
            ++failed;
            std::printf("FAIL %s:%d: %s\n", name.c_str(), c.line, c.name.c_str());
            std::printf("%s", scenario::diff(expected, got).c_str());
        }
    }
    const std::string file = plugin.substr(plugin.find_last_of("/\\") + 1);
    std::printf("%s: %d scenario cases in %zu files passed, %d failed"
                " (%d cases only for the real host)\n",
                file.c_str(), passed, files.size(), failed, real_only);
    return failed == 0 && passed > 0 ? 0 : 1;
}
