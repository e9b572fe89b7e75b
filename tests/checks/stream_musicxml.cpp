// Reads a score stream, one "NAME value..." a line as [quirnel_score]
// passes the counter's values on, with "pitch N", "clef treble|bass",
// "key N", "meter N D" (the counter's creation meter) and "reset" lines among them, into the engraved score, and
// writes its MusicXML to the file named second. Error lines go to stderr;
// the exit code is 1 when any line was refused.
#include "quirnel_engrave_core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

int refused = 0;

void on_error(void *, const char *text) {
    std::fprintf(stderr, "quirnel_engrave: %s\n", text);
    refused++;
}

void to_file(void *ctx, const char *s, size_t n) { std::fwrite(s, 1, n, static_cast<FILE *>(ctx)); }

}  // namespace

int main(int argc, char **argv) {
    using namespace quirnel::engrave;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s STREAM OUT.musicxml\n", argv[0]);
        return 2;
    }
    FILE *in = std::fopen(argv[1], "r");
    if (!in) {
        std::perror(argv[1]);
        return 2;
    }
    auto score = std::make_unique<Score>();
    init(*score, Sink{nullptr, on_error});
    char line[512];
    while (std::fgets(line, sizeof line, in)) {
        char *save = nullptr;
        char *name = strtok_r(line, " \t\r\n", &save);
        if (!name)
            continue;
        if (!std::strcmp(name, "reset") || !std::strcmp(name, "clear")) {
            reset(*score);
            continue;
        }
        if (!std::strcmp(name, "clef")) {
            const char *c = strtok_r(nullptr, " \t\r\n", &save);
            set_clef(*score, c && !std::strcmp(c, "bass") ? Clef::bass : Clef::treble);
            continue;
        }
        double v[8];
        int n = 0;
        for (char *w; n < 8 && (w = strtok_r(nullptr, " \t\r\n", &save));)
            v[n++] = std::strtod(w, nullptr);
        if (!std::strcmp(name, "pitch"))
            pitch(*score, n > 0 ? v[0] : -1);
        else if (!std::strcmp(name, "meter"))
            meter(*score, n > 0 ? v[0] : 0, n > 1 ? v[1] : 0);
        else if (!std::strcmp(name, "key"))
            key(*score, n > 0 ? v[0] : 99);
        else
            value(*score, name, n, v);
    }
    std::fclose(in);
    FILE *out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 2;
    }
    Writer w;
    begin(*score, w);
    while (!write_some(*score, w, Out{out, to_file})) {
    }
    std::fclose(out);
    return refused ? 1 : 0;
}
