// The recording host: the host calls that the plug-ins use, implemented
// from how Pd behaves, recording every send in order.
#include "recording_host.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE__)
#include <xmmintrin.h>
#endif

#ifndef QUIRNEL_NO_SANITIZER_HOOKS
// From the sanitizers' runtime, which the tests always link.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void *, size_t), void (*free_hook)(const volatile void *));
#endif

namespace {

struct Method {
    t_symbol *selector;
    t_method fn;
    std::vector<t_atomtype> args;
};

}  // namespace

struct _class {
    t_symbol *name;
    t_newmethod creator;
    t_method freem;             // called when an object is dropped; may be null
    std::vector<t_atomtype> creator_args;
    size_t size;
    t_method bang;
    t_method floatm;
    t_method listm;             // class_addlist: every list goes there
    std::vector<Method> methods;
};

struct _outlet {
    t_object *owner;
    int index;
};

// A clock: its owner's method, called when logical time reaches `settime`
// (in Pd's units, -1 while unset); `order` keeps clocks of one time in the
// order they were set, as Pd's list of set clocks does.
struct _clock {
    void *owner;
    t_method fn;
    double settime;
    unsigned long long order;
};

namespace rhost {
namespace {

struct Host {
    std::map<std::string, Setup> provided;
    std::map<std::string, t_class *> classes;   // loaded in this "process"
    std::vector<Event> events;
    std::vector<std::string> outlet_names;
    // outlet index and owner names, per created object
    std::map<const t_object *, std::vector<std::string>> names_of;
    std::map<const t_object *, std::vector<t_outlet *>> outlets_of;
    // objects whose creator still runs: their outlets are not connected yet
    std::set<const t_object *> unconnected;
    // logical time in Pd's units (32 * 441 a ms), and every clock made
    double systime = 0;
    unsigned long long clock_order = 0;
    std::vector<t_clock *> clocks;
};

// Pd's unit of logical time: a ms is 32 * 441 units, so that a sample at
// 44.1 kHz and 32 of its subdivisions are whole units.
constexpr double kUnitsPerMs = 32. * 441.;

// Counts the allocations made by plug-in code: on while a method or a
// creator runs, off again inside every host call it makes. Only the thread
// that runs the plug-in counts: a fuzzer's own threads allocate too.
thread_local bool counting = false;
size_t plugin_news = 0;

struct Counting {
    bool saved;
    explicit Counting(bool on) : saved(counting) { counting = on; }
    ~Counting() { counting = saved; }
};

void on_malloc(const volatile void *, size_t) {
    if (counting)
        ++plugin_news;
}
void on_free(const volatile void *) {}

#ifndef QUIRNEL_NO_SANITIZER_HOOKS
const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
#else
const int hooks_installed = 0;
#endif

Host &host() {
    static Host *h = new Host;   // never destroyed: objects may outlive tests
    return *h;
}

std::string format_float(t_float f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}

std::string outlet_name(const t_outlet *o) {
    auto &names = host().names_of[o->owner];
    if (o->index < static_cast<int>(names.size()))
        return names[o->index];
    return "out" + std::to_string(o->index);
}

bool recording = true;

// Whether a send on this outlet reaches a [print]: not while its object is
// being made, as in Pd, where a patch connects an object once it exists.
bool connected(const t_outlet *o) { return !host().unconnected.count(o->owner); }

void record(Kind kind, int outlet, std::vector<t_float> values, std::string text,
            std::string selector = "") {
    if (!recording)
        return;
    host().events.push_back(
        Event{kind, outlet, std::move(values), std::move(text), std::move(selector)});
}

void console(Kind kind, const char *prefix, const char *fmt, va_list ap) {
    char buf[1000];   // Pd's own line buffer is MAXPDSTRING long
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    record(kind, -1, {}, std::string(prefix) + buf);
}

void error_line(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    console(Kind::Error, "error: ", fmt, ap);
    va_end(ap);
}

// Gathers the typed arguments of a method as Pd's dispatch does; false
// where an atom has the wrong type (Pd's "Bad arguments").
bool gather_floats(const std::vector<t_atomtype> &types, int argc, const t_atom *argv,
                   t_floatarg out[2]) {
    int n = 0;
    for (t_atomtype t : types) {
        if (t != A_FLOAT && t != A_DEFFLOAT)
            continue;
        if (n >= 2)
            return false;
        if (n < argc) {
            if (argv[n].a_type != A_FLOAT)
                return false;
            out[n] = argv[n].a_w.w_float;
        } else if (t == A_FLOAT) {
            return false;
        } else {
            out[n] = 0;
        }
        ++n;
    }
    return true;
}

int count_floats(const std::vector<t_atomtype> &types) {
    int n = 0;
    for (t_atomtype t : types)
        n += (t == A_FLOAT || t == A_DEFFLOAT);
    return n;
}

bool is_gimme(const std::vector<t_atomtype> &types) {
    return types.size() == 1 && types[0] == A_GIMME;
}

std::vector<t_atomtype> read_types(t_atomtype first, va_list ap) {
    std::vector<t_atomtype> types;
    for (t_atomtype t = first; t != A_NULL; t = static_cast<t_atomtype>(va_arg(ap, int)))
        types.push_back(t);
    return types;
}

// Pd's float mode from the first line of the host's life, as Pd's own
// start-up code sets it before Pd's main runs.
const bool float_mode_set = (use_host_float_mode(), true);

}  // namespace

void use_host_float_mode(bool flush) {
#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE__)
    constexpr unsigned kFlushToZero = 0x8000, kDenormalsAreZero = 0x0040;
    const unsigned csr = _mm_getcsr();
    _mm_setcsr(flush ? csr | kFlushToZero | kDenormalsAreZero
                     : csr & ~(kFlushToZero | kDenormalsAreZero));
#elif defined(__aarch64__)
    constexpr unsigned long long kFlushToZero = 1ull << 24;
    unsigned long long fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    fpcr = flush ? fpcr | kFlushToZero : fpcr & ~kFlushToZero;
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#elif defined(__arm__) && defined(__ARM_FP)
    constexpr unsigned kFlushToZero = 1u << 24;
    unsigned fpscr;
    __asm__ __volatile__("vmrs %0, fpscr" : "=r"(fpscr));
    fpscr = flush ? fpscr | kFlushToZero : fpscr & ~kFlushToZero;
    __asm__ __volatile__("vmsr fpscr, %0" : : "r"(fpscr));
#else
#error "the float mode of Pd on this processor is not known to the recording host"
#endif
}

bool flushes_subnormals() {
    // the smallest normal float halved: a subnormal result, or 0 when flushed
    volatile float smallest = 1.17549435e-38f;
    volatile float half = smallest / 2;
    return half == 0;
}

size_t plugin_allocations() { return plugin_news + static_cast<size_t>(hooks_installed == 0); }

void provide(const std::string &name, Setup setup) { host().provided[name] = setup; }

void restart() {
    host().classes.clear();
    host().events.clear();
    host().outlet_names.clear();
    // a fresh process: time from 0 and no clock set (the clocks of objects
    // from before stay theirs, unset, and are never fired)
    host().systime = 0;
    for (t_clock *c : host().clocks)
        c->settime = -1;
}

void name_outlets(const std::vector<std::string> &names) { host().outlet_names = names; }

t_object *create(const std::string &name, const std::vector<t_atom> &args) {
    Host &h = host();
    if (!h.classes.count(name)) {
        auto it = h.provided.find(name);
        if (it != h.provided.end())
            it->second();
    }
    auto c = h.classes.find(name);
    if (c == h.classes.end()) {
        error_line("%s ... couldn't create", name.c_str());
        return nullptr;
    }
    t_class *cls = c->second;
    t_symbol *s = gensym(name.c_str());
    int argc = static_cast<int>(args.size());
    t_atom *argv = const_cast<t_atom *>(args.data());
    void *x = nullptr;
    Counting plugin(true);
    if (is_gimme(cls->creator_args)) {
        using Gimme = void *(*)(t_symbol *, int, t_atom *);
        x = reinterpret_cast<Gimme>(cls->creator)(s, argc, argv);
    } else {
        t_floatarg f[2] = {0, 0};
        if (!gather_floats(cls->creator_args, argc, argv, f)) {
            Counting hostside(false);
            error_line("bad arguments for message '%s' to object 'objectmaker'", s->s_name);
            error_line("%s ... couldn't create", name.c_str());
            return nullptr;
        }
        switch (count_floats(cls->creator_args)) {
        case 0: x = reinterpret_cast<void *(*)()>(cls->creator)(); break;
        case 1: x = reinterpret_cast<void *(*)(t_floatarg)>(cls->creator)(f[0]); break;
        default:
            x = reinterpret_cast<void *(*)(t_floatarg, t_floatarg)>(cls->creator)(f[0], f[1]);
        }
    }
    Counting hostside(false);
    h.unconnected.clear();
    if (!x)
        error_line("%s ... couldn't create", name.c_str());
    return static_cast<t_object *>(x);
}

t_object *create(const std::string &text) {
    std::vector<t_atom> a = atoms(text);
    if (a.empty() || a[0].a_type != A_SYMBOL)
        return nullptr;
    std::string name = a[0].a_w.w_symbol->s_name;
    a.erase(a.begin());
    return create(name, a);
}

void destroy(t_object *x) {
    Host &h = host();
    t_class *c = *reinterpret_cast<t_class **>(x);
    if (c->freem) {
        Counting plugin(true);
        reinterpret_cast<void (*)(void *)>(c->freem)(x);
    }
    for (t_outlet *o : h.outlets_of[x])
        delete o;
    h.outlets_of.erase(x);
    h.names_of.erase(x);
    std::free(x);
}

std::vector<t_symbol *> selectors(const std::string &name) {
    std::vector<t_symbol *> out;
    auto c = host().classes.find(name);
    if (c == host().classes.end())
        return out;
    if (c->second->bang)
        out.push_back(gensym("bang"));
    if (c->second->floatm)
        out.push_back(gensym("float"));
    for (const Method &m : c->second->methods)
        out.push_back(m.selector);
    return out;
}

std::vector<t_outlet *> outlets(const t_object *x) {
    auto it = host().outlets_of.find(x);
    return it == host().outlets_of.end() ? std::vector<t_outlet *>{} : it->second;
}

void send(t_object *obj, t_symbol *s, int argc, t_atom *argv) {
    t_class *c = *reinterpret_cast<t_class **>(obj);
    void *x = obj;
    if (s == gensym("list") && c->listm) {
        // a class's own list method takes every list, of any length
        Counting plugin(true);
        reinterpret_cast<void (*)(void *, t_symbol *, int, t_atom *)>(c->listm)(x, s, argc, argv);
        return;
    }
    if (s == gensym("list")) {
        if (argc == 0)
            s = gensym("bang");
        else if (argc == 1 && argv[0].a_type == A_FLOAT)
            s = gensym("float");
    }
    if (s == gensym("bang") && c->bang) {
        Counting plugin(true);
        reinterpret_cast<void (*)(void *)>(c->bang)(x);
        return;
    }
    if (s == gensym("bang") && c->listm) {
        // Pd's default bang method: an empty list to the class's list method
        Counting plugin(true);
        reinterpret_cast<void (*)(void *, t_symbol *, int, t_atom *)>(c->listm)(x, nullptr, 0, nullptr);
        return;
    }
    if (s == gensym("float") && c->floatm) {
        if (argc > 0 && argv[0].a_type != A_FLOAT) {
            error_line("bad arguments for message '%s' to object '%s'", s->s_name, c->name->s_name);
            return;
        }
        t_floatarg f = argc > 0 ? argv[0].a_w.w_float : 0;
        Counting plugin(true);
        reinterpret_cast<void (*)(void *, t_floatarg)>(c->floatm)(x, f);
        return;
    }
    for (const Method &m : c->methods) {
        if (m.selector != s)
            continue;
        if (is_gimme(m.args)) {
            Counting plugin(true);
            reinterpret_cast<void (*)(void *, t_symbol *, int, t_atom *)>(m.fn)(x, s, argc, argv);
            return;
        }
        t_floatarg f[2] = {0, 0};
        if (!gather_floats(m.args, argc, argv, f)) {
            error_line("bad arguments for message '%s' to object '%s'", s->s_name, c->name->s_name);
            return;
        }
        Counting plugin(true);
        switch (count_floats(m.args)) {
        case 0: reinterpret_cast<void (*)(void *)>(m.fn)(x); break;
        case 1: reinterpret_cast<void (*)(void *, t_floatarg)>(m.fn)(x, f[0]); break;
        default: reinterpret_cast<void (*)(void *, t_floatarg, t_floatarg)>(m.fn)(x, f[0], f[1]);
        }
        return;
    }
    error_line("%s: no method for '%s'", c->name->s_name, s->s_name);
}

void send(t_object *x, const std::string &text) {
    std::vector<t_atom> a = atoms(text);
    if (a.empty())
        return;
    if (a[0].a_type == A_FLOAT) {
        send(x, gensym(a.size() == 1 ? "float" : "list"), static_cast<int>(a.size()), a.data());
        return;
    }
    t_symbol *sel = a[0].a_w.w_symbol;
    send(x, sel, static_cast<int>(a.size() - 1), a.data() + 1);
}

std::vector<t_atom> atoms(const std::string &text) {
    std::vector<t_atom> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size())
            break;
        size_t j = text.find(' ', i);
        if (j == std::string::npos)
            j = text.size();
        std::string tok = text.substr(i, j - i);
        i = j;
        t_atom a;
        char *end = nullptr;
        double d = std::strtod(tok.c_str(), &end);
        if (tok == "inf") {
            SETFLOAT(&a, inf());
        } else if (tok == "-inf") {
            SETFLOAT(&a, -inf());
        } else if (tok == "nan") {
            SETFLOAT(&a, nan());
        } else if (end && *end == '\0' && !std::isnan(d) && !std::isinf(d) &&
                   tok.find_first_of("xXpP") == std::string::npos) {
            SETFLOAT(&a, static_cast<t_float>(d));   // as Pd reads a number
        } else if (end && *end == '\0' && std::isinf(d) &&
                   tok.find_first_not_of("0123456789.eE+-") == std::string::npos) {
            SETFLOAT(&a, d > 0 ? inf() : -inf());
        } else {
            a.a_type = A_SYMBOL;
            a.a_w.w_symbol = gensym(tok.c_str());
        }
        out.push_back(a);
    }
    return out;
}

const std::vector<Event> &events() { return host().events; }

std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const Event &e : host().events)
        out.push_back(e.text);
    return out;
}

void clear() { host().events.clear(); }

void record_sends(bool on) { recording = on; }

void advance(double ms) {
    Host &h = host();
    const double until = h.systime + (ms > 0 ? ms * kUnitsPerMs : 0);
    for (;;) {
        // the clock due first, among those of one time the first set
        t_clock *next = nullptr;
        for (t_clock *c : h.clocks)
            if (c->settime >= 0 && c->settime <= until &&
                (!next || c->settime < next->settime ||
                 (c->settime == next->settime && c->order < next->order)))
                next = c;
        if (!next)
            break;
        h.systime = next->settime;
        next->settime = -1;
        Counting plugin(true);
        reinterpret_cast<void (*)(void *)>(next->fn)(next->owner);
    }
    h.systime = until;
}

double logical_ms() { return host().systime / kUnitsPerMs; }

size_t clocks_set() {
    size_t n = 0;
    for (const t_clock *c : host().clocks)
        n += c->settime >= 0;
    return n;
}

std::vector<t_float> on(int outlet) {
    std::vector<t_float> out;
    for (const Event &e : host().events)
        if (e.outlet == outlet)
            out.insert(out.end(), e.values.begin(), e.values.end());
    return out;
}

float inf() {
    volatile float big = 1e38f;
    return big * 10.0f;
}

float nan() {
    // As a patch makes one: infinity times zero.
    volatile float zero = 0;
    return inf() * zero;
}

}  // namespace rhost

// ---- the host calls, as the plug-ins see them ----

using rhost::Kind;

t_symbol s_pointer, s_float, s_symbol, s_bang, s_list, s_anything, s_signal,
    s__N, s__X, s_x, s_y, s_;

t_symbol *gensym(const char *s) {
    rhost::Counting hostside(false);
    static auto *table = new std::map<std::string, t_symbol *>;
    auto it = table->find(s);
    if (it != table->end())
        return it->second;
    auto *sym = new t_symbol{};
    char *name = static_cast<char *>(std::malloc(std::strlen(s) + 1));
    std::strcpy(name, s);
    sym->s_name = name;
    (*table)[s] = sym;
    return sym;
}

t_class *class_new(t_symbol *name, t_newmethod creator, t_method freemethod, size_t size,
                   int /*flags*/, t_atomtype arg1, ...) {
    rhost::Counting hostside(false);
    va_list ap;
    va_start(ap, arg1);
    auto *c = new _class{};
    c->name = name;
    c->creator = creator;
    c->freem = freemethod;
    c->creator_args = rhost::read_types(arg1, ap);
    c->size = size;
    va_end(ap);
    rhost::host().classes[name->s_name] = c;
    return c;
}

void(class_addbang)(t_class *c, t_method fn) {
    rhost::Counting hostside(false); c->bang = fn; }

void class_doaddfloat(t_class *c, t_method fn) {
    rhost::Counting hostside(false); c->floatm = fn; }

void(class_addlist)(t_class *c, t_method fn) {
    rhost::Counting hostside(false); c->listm = fn; }

void class_addmethod(t_class *c, t_method fn, t_symbol *sel, t_atomtype arg1, ...) {
    rhost::Counting hostside(false);
    va_list ap;
    va_start(ap, arg1);
    c->methods.push_back({sel, fn, rhost::read_types(arg1, ap)});
    va_end(ap);
}

t_pd *pd_new(t_class *c) {
    rhost::Counting hostside(false);
    void *x = std::calloc(1, c->size);
    *static_cast<t_class **>(x) = c;
    auto &h = rhost::host();
    h.names_of[static_cast<t_object *>(x)] = h.outlet_names;
    h.outlets_of[static_cast<t_object *>(x)].clear();
    h.unconnected.insert(static_cast<t_object *>(x));
    return static_cast<t_pd *>(x);
}

t_outlet *outlet_new(t_object *owner, t_symbol * /*type*/) {
    rhost::Counting hostside(false);
    std::vector<t_outlet *> &outlets = rhost::host().outlets_of[owner];
    outlets.push_back(new _outlet{owner, static_cast<int>(outlets.size())});
    return outlets.back();
}

void outlet_float(t_outlet *o, t_float f) {
    rhost::Counting hostside(false);
    if (!rhost::recording || !rhost::connected(o))
        return;
    rhost::record(Kind::Float, o->index, {f}, rhost::outlet_name(o) + ": " + rhost::format_float(f));
}

void outlet_bang(t_outlet *o) {
    rhost::Counting hostside(false);
    if (!rhost::connected(o))
        return;
    rhost::record(Kind::Bang, o->index, {}, rhost::outlet_name(o) + ": bang");
}

namespace {
// The atoms of a message as its values (the floats) and as [print] shows them.
void append_atoms(int argc, const t_atom *argv, std::vector<t_float> &values, std::string &text) {
    for (int i = 0; i < argc; ++i) {
        if (argv[i].a_type == A_FLOAT) {
            values.push_back(argv[i].a_w.w_float);
            text += " " + rhost::format_float(argv[i].a_w.w_float);
        } else if (argv[i].a_type == A_SYMBOL) {
            text += std::string(" ") + argv[i].a_w.w_symbol->s_name;
        }
    }
}
}  // namespace

void outlet_list(t_outlet *o, t_symbol * /*s*/, int argc, t_atom *argv) {
    rhost::Counting hostside(false);
    if (!rhost::connected(o))
        return;
    std::vector<t_float> values;
    std::string text = rhost::outlet_name(o) + ":";
    append_atoms(argc, argv, values, text);
    rhost::record(Kind::List, o->index, std::move(values), text);
}

// Pd's [print] shows a message as its selector and its atoms.
void outlet_anything(t_outlet *o, t_symbol *s, int argc, t_atom *argv) {
    rhost::Counting hostside(false);
    if (!rhost::recording || !rhost::connected(o))
        return;
    std::vector<t_float> values;
    std::string text = rhost::outlet_name(o) + ": " + s->s_name;
    append_atoms(argc, argv, values, text);
    rhost::record(Kind::Anything, o->index, std::move(values), text, s->s_name);
}

// ---- clocks, in the logical time that rhost::advance moves on ----

t_clock *clock_new(void *owner, t_method fn) {
    rhost::Counting hostside(false);
    auto *c = new _clock{owner, fn, -1, 0};
    rhost::host().clocks.push_back(c);
    return c;
}

void clock_set(t_clock *c, double settime) {
    rhost::Counting hostside(false);
    rhost::Host &h = rhost::host();
    c->settime = settime < h.systime ? h.systime : settime;
    c->order = ++h.clock_order;
}

void clock_delay(t_clock *c, double delaytime) {
    rhost::Counting hostside(false);
    rhost::Host &h = rhost::host();
    // as Pd: a delay below 0 is none; the time is counted in Pd's units
    clock_set(c, h.systime + (delaytime > 0 ? delaytime * rhost::kUnitsPerMs : 0));
}

void clock_unset(t_clock *c) {
    rhost::Counting hostside(false);
    c->settime = -1;
}

void clock_free(t_clock *c) {
    rhost::Counting hostside(false);
    auto &clocks = rhost::host().clocks;
    for (size_t i = 0; i < clocks.size(); ++i)
        if (clocks[i] == c) {
            clocks.erase(clocks.begin() + static_cast<long>(i));
            break;
        }
    delete c;
}

double clock_getlogicaltime(void) {
    rhost::Counting hostside(false);
    return rhost::host().systime;
}

double clock_gettimesince(double prevsystime) {
    rhost::Counting hostside(false);
    return (rhost::host().systime - prevsystime) / rhost::kUnitsPerMs;
}

t_float atom_getfloat(const t_atom *a) {
    rhost::Counting hostside(false); return a->a_type == A_FLOAT ? a->a_w.w_float : 0; }

t_float atom_getfloatarg(int which, int argc, const t_atom *argv) {
    rhost::Counting hostside(false);
    if (which < 0 || which >= argc)
        return 0;
    return atom_getfloat(argv + which);
}

void post(const char *fmt, ...) {
    rhost::Counting hostside(false);
    va_list ap;
    va_start(ap, fmt);
    rhost::console(Kind::Post, "", fmt, ap);
    va_end(ap);
}

void pd_error(const void * /*object*/, const char *fmt, ...) {
    rhost::Counting hostside(false);
    va_list ap;
    va_start(ap, fmt);
    rhost::console(Kind::Error, "error: ", fmt, ap);
    va_end(ap);
}

// ---- the patch and its files, as [quirnel_engrave] writes them ----
// The recording host has no canvas: an object is in no patch, and a
// relative file name starts from the folder rhost::patch_folder set.

namespace rhost {
namespace {
std::string &folder_of_patch() {
    static auto *folder = new std::string;
    return *folder;
}
}  // namespace

void patch_folder(const std::string &folder) { folder_of_patch() = folder; }
}  // namespace rhost

t_glist *canvas_getcurrent(void) { return nullptr; }

void canvas_makefilename(const t_glist * /*c*/, const char *file, char *result, int resultsize) {
    rhost::Counting hostside(false);
    const std::string &folder = rhost::folder_of_patch();
    if (file[0] == '/' || folder.empty())
        std::snprintf(result, static_cast<size_t>(resultsize), "%s", file);
    else
        std::snprintf(result, static_cast<size_t>(resultsize), "%s/%s", folder.c_str(), file);
}

FILE *sys_fopen(const char *filename, const char *mode) {
    rhost::Counting hostside(false);
    return std::fopen(filename, mode);
}

int sys_fclose(FILE *stream) {
    rhost::Counting hostside(false);
    return std::fclose(stream);
}

// An inlet that turns what it gets into a message of the object's own: the
// recording host sends every message to the left inlet, so an inlet here
// only has to exist.
t_inlet *inlet_new(t_object * /*owner*/, t_pd * /*dest*/, t_symbol * /*s1*/, t_symbol * /*s2*/) {
    rhost::Counting hostside(false);
    static char one_inlet;
    return reinterpret_cast<t_inlet *>(&one_inlet);
}
