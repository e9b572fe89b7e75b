// The fuzz driver: reads an input as creation arguments and messages,
// plays them on the recording host and checks every message (see the
// header for the rules).
#include "fuzz_driver.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <time.h>

namespace fuzz {
namespace {

constexpr int kMaxCreationAtoms = 4;
constexpr int kMaxMessageAtoms = 6;
constexpr size_t kMaxMessages = 64;

// Values that have broken float code before: signed zeros and ones,
// fractions that round, the smallest subnormal and normal floats, huge
// and infinite values, not-a-number of both signs, the ends of exact
// integers in a float and of an int, and the powers of two that meet
// table sizes.
const t_float kHostile[] = {
    0.0f,
    -0.0f,
    1.0f,
    -1.0f,
    0.5f,
    2.5f,
    0.9999998f,
    1e-45f,
    1e-38f,
    1e30f,
    3e38f,
    std::numeric_limits<t_float>::infinity(),
    -std::numeric_limits<t_float>::infinity(),
    std::numeric_limits<t_float>::quiet_NaN(),
    -std::numeric_limits<t_float>::quiet_NaN(),
    8388608.0f,       // 2^23
    16777216.0f,      // 2^24
    2147483648.0f,    // 2^31
    -2147483648.0f,   // -2^31
    64.0f,
    128.0f,
    1024.0f,
};
constexpr size_t kHostiles = sizeof kHostile / sizeof kHostile[0];

#if PD_FLOATSIZE == 64
// Numbers of Pd64 that a 32-bit float does not hold: beyond its range
// (infinite in Pd), below it (0 in Pd), between its whole numbers, a
// double's own subnormal and the ends of its range. The highest kind bytes
// draw them, so that every other byte (and each seed of the corpus) means
// what it means in Pd.
const t_float kDoubleOnly[] = {
    1e39,
    -1e39,
    1e-39,
    -1e-39,
    16777217.0,
    0.1,
    3.40282356e38,           // rounds to the largest float
    3.4028235677973366e38,   // half a step past it: rounds to infinity
    4.9e-324,
    1.7976931348623157e308,
    -1.7976931348623157e308,
    1e300,
};
constexpr size_t kDoubles = sizeof kDoubleOnly / sizeof kDoubleOnly[0];
constexpr unsigned kAnyDoubleByte = 255;   // the next 8 bytes: any double
constexpr unsigned kFirstDoubleByte = kAnyDoubleByte - kDoubles;
#endif

// Past the table: random bits, a small whole number, a time in half ms,
// a symbol.
constexpr size_t kAtomKinds = kHostiles + 4;

const char *const kSymbols[] = {"x", "", "note", "bar", "bang", "float", "list", "symbol",
                                "inf", "nan", "-", "$1", "0", "4/4"};

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ >= end_; }
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    uint32_t word(int bytes) {
        uint32_t w = 0;
        for (int i = 0; i < bytes; i++)
            w = w << 8 | byte();
        return w;
    }

private:
    const uint8_t *p_;
    const uint8_t *end_;
};

t_atom read_atom(Reader &r) {
    t_atom a;
    const uint8_t byte = r.byte();
#if PD_FLOATSIZE == 64
    if (byte == kAnyDoubleByte) {
        const uint64_t high = r.word(4);
        const uint64_t bits = high << 32 | r.word(4);
        t_float f;
        std::memcpy(&f, &bits, sizeof f);
        SETFLOAT(&a, f);
        return a;
    }
    if (byte >= kFirstDoubleByte) {
        SETFLOAT(&a, kDoubleOnly[byte - kFirstDoubleByte]);
        return a;
    }
#endif
    const size_t kind = byte % kAtomKinds;
    if (kind < kHostiles) {
        SETFLOAT(&a, kHostile[kind]);
        return a;
    }
    switch (kind - kHostiles) {
    case 0: {
        // any bits of a 32-bit float (in Pd64 widened, exactly)
        const uint32_t bits = r.word(4);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        SETFLOAT(&a, f);
        break;
    }
    case 1:
        SETFLOAT(&a, static_cast<t_float>(static_cast<int8_t>(r.byte())));
        break;
    case 2:
        SETFLOAT(&a, static_cast<t_float>(r.word(2)) * 0.5f);
        break;
    default:
        SETSYMBOL(&a, gensym(kSymbols[r.byte() % (sizeof kSymbols / sizeof kSymbols[0])]));
        break;
    }
    return a;
}

std::string describe(t_symbol *s, int argc, const t_atom *argv) {
    std::string text = s->s_name;
    char buf[64];
    for (int i = 0; i < argc; i++) {
        if (argv[i].a_type == A_FLOAT)
            std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(argv[i].a_w.w_float));
        else
            std::snprintf(buf, sizeof buf, " '%s'", argv[i].a_w.w_symbol->s_name);
        text += buf;
    }
    return text;
}

// The second object: made once with the class's defaults, sent nothing,
// and compared after every message of every input.
struct Idle {
    t_object *x = nullptr;
    std::vector<unsigned char> bytes;
};
Idle idle;

// What the target has played so far, printed at exit.
struct Totals {
    const char *name = nullptr;
    unsigned long long inputs = 0;
    unsigned long long messages = 0;
    double slowest_ms = 0;
    std::string slowest;
    size_t most_events = 0;     // values and console lines of one message
    std::string busiest;
};
Totals totals;

void print_totals() {
    std::fprintf(stderr,
                 "%s: %llu messages played in %llu inputs; slowest message %.3f ms (thread time, "
                 "under the sanitizers): %s; most values and lines from one message: %zu (%s)\n",
                 totals.name, totals.messages, totals.inputs, totals.slowest_ms,
                 totals.slowest.c_str(), totals.most_events, totals.busiest.c_str());
}

// The time this thread has run, in ms: a message's cost without the time
// the machine gave to others.
double thread_ms() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// With QUIRNEL_FUZZ_SLOWEST=FILE the input of the slowest message so far is
// kept in FILE, to be played again and timed on its own.
void keep_slowest(const uint8_t *data, size_t size) {
    static const char *const path = std::getenv("QUIRNEL_FUZZ_SLOWEST");
    if (!path)
        return;
    if (FILE *f = std::fopen(path, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

[[noreturn]] void broken(const Target &t, const char *rule, const std::string &message,
                         size_t index) {
    std::fprintf(stderr, "%s: %s, at message %zu: %s\n", t.name, rule, index, message.c_str());
    std::abort();
}

// Where in the record the host's outlet pointers are kept.
struct Slot {
    size_t offset;
    t_outlet *outlet;
};

std::vector<Slot> outlet_slots(const Target &t, const t_object *x) {
    std::vector<Slot> slots;
    const auto *bytes = reinterpret_cast<const unsigned char *>(x);
    for (t_outlet *o : rhost::outlets(x)) {
        size_t found = 0;
        for (size_t at = sizeof(t_object); at + sizeof o <= t.record_size; at += alignof(t_outlet *))
            if (std::memcmp(bytes + at, &o, sizeof o) == 0) {
                slots.push_back({at, o});
                ++found;
            }
        if (found != 1)
            broken(t, "an outlet is not held exactly once in the record", "creation", 0);
    }
    return slots;
}

// A number that Pd's 32-bit float holds as it is: in Pd64 too every class
// sends only such numbers, the answers it sends in Pd.
bool pd_float(t_float v) {
    if (std::isnan(v) || std::isinf(v))
        return true;
    return std::fabs(v) <= FLT_MAX && static_cast<t_float>(static_cast<float>(v)) == v;
}

bool sends_pd_floats(const std::vector<rhost::Event> &sent) {
    for (const rhost::Event &e : sent)
        for (t_float v : e.values)
            if (!pd_float(v))
                return false;
    return true;
}

}  // namespace

size_t count(const std::vector<rhost::Event> &sent, rhost::Kind kind, int outlet) {
    size_t n = 0;
    for (const rhost::Event &e : sent)
        n += e.kind == kind && e.outlet == outlet;
    return n;
}

int run(const Target &t, const uint8_t *data, size_t size) {
    if (!totals.name) {
        totals.name = t.name;
        std::atexit(print_totals);
        rhost::provide(t.name, t.setup);
        // the thread that plays the inputs computes as Pd does
        rhost::use_host_float_mode();
        idle.x = rhost::create(t.name, {});
        if (!idle.x)
            broken(t, "the class cannot be created without arguments", "creation", 0);
        const auto *bytes = reinterpret_cast<const unsigned char *>(idle.x);
        idle.bytes.assign(bytes, bytes + t.record_size);
    }
    ++totals.inputs;
    rhost::clear();
    Reader r(data, size);

    std::vector<t_atom> args(r.byte() % (kMaxCreationAtoms + 1));
    for (t_atom &a : args)
        a = read_atom(r);
    const size_t before_creation = rhost::plugin_allocations();
    t_object *x = rhost::create(t.name, args);
    if (!x) {   // arguments the creation signature refuses: the host's error
        rhost::clear();
        return 0;
    }
    if (rhost::plugin_allocations() != before_creation)
        broken(t, "the creation allocated", "creation", 0);
    rhost::clear();
    if (t.created)
        t.created(x);

    t_object header;
    std::memcpy(&header, x, sizeof header);
    const std::vector<Slot> slots = outlet_slots(t, x);

    std::vector<t_symbol *> selectors = rhost::selectors(t.name);
    selectors.push_back(gensym("list"));
    selectors.push_back(gensym("quirnel_no_such_method"));
    t_symbol *const wait = gensym("quirnel_wait");
    if (t.max_wait_ms > 0)
        selectors.push_back(wait);

    t_atom argv[kMaxMessageAtoms];
    for (size_t m = 0; m < kMaxMessages && !r.empty(); m++) {
        t_symbol *s = selectors[r.byte() % selectors.size()];
        const int argc = r.byte() % (kMaxMessageAtoms + 1);
        for (int i = 0; i < argc; i++)
            argv[i] = read_atom(r);

        const size_t allocations = rhost::plugin_allocations();
        const double began = thread_ms();
        if (s == wait) {
            // logical time passes: the object's clocks due by then fire
            const t_float f = argc > 0 && argv[0].a_type == A_FLOAT ? argv[0].a_w.w_float : 0;
            rhost::advance(f > 0 ? (f < t.max_wait_ms ? f : t.max_wait_ms) : 0);
        } else {
            rhost::send(x, s, argc, argv);
        }
        const double took = thread_ms() - began;
        ++totals.messages;
        if (took > totals.slowest_ms) {
            totals.slowest_ms = took;
            totals.slowest = describe(s, argc, argv);
            keep_slowest(data, size);
        }
        if (rhost::events().size() > totals.most_events) {
            totals.most_events = rhost::events().size();
            totals.busiest = describe(s, argc, argv);
        }

        if (std::memcmp(&header, x, sizeof header) != 0)
            broken(t, "the host header of the object changed", describe(s, argc, argv), m);
        for (const Slot &slot : slots)
            if (std::memcmp(reinterpret_cast<unsigned char *>(x) + slot.offset, &slot.outlet,
                            sizeof slot.outlet) != 0)
                broken(t, "an outlet pointer changed", describe(s, argc, argv), m);
        if (rhost::plugin_allocations() != allocations)
            broken(t, "the method allocated", describe(s, argc, argv), m);
        if (std::memcmp(idle.bytes.data(), idle.x, t.record_size) != 0)
            broken(t, "the idle object changed", describe(s, argc, argv), m);
        if (!sends_pd_floats(rhost::events()))
            broken(t, "a number was sent that a 32-bit float does not hold", describe(s, argc, argv), m);
        if (const char *why = t.within_limits(x, rhost::events()))
            broken(t, why, describe(s, argc, argv), m);
        rhost::clear();
    }
    rhost::destroy(x);
    return 0;
}

}  // namespace fuzz
