// What the three quirnel classes share: the one exported entry, and the
// float tests and conversion that keep odd values (infinite, not a number,
// out of the integer range, subnormal) away from undefined behaviour and
// from answers that differ between platforms.
#pragma once

#include <m_pd.h>

#include <cfloat>
#include <climits>
#include <cmath>

// On macOS a core's functions (a header of src/ that knows nothing of Pd)
// are made internal, local to the plug-in: the Zig linker that builds the
// macOS plug-ins lists every symbol that is not, hidden ones too, among the
// exports beside the setup entry, and the compiler keeps some of a core's
// inline functions out of line as such. A core is included between these
// two, after the C library's headers it uses, which must stay the C
// library's.
#if defined(__APPLE__) && defined(__clang__)
#define QUIRNEL_CORE_BEGIN \
    _Pragma("clang attribute push(__attribute__((internal_linkage)), apply_to = function)")
#define QUIRNEL_CORE_END _Pragma("clang attribute pop")
#else
#define QUIRNEL_CORE_BEGIN
#define QUIRNEL_CORE_END
#endif

// The Zig linker that builds the macOS plug-ins answers a call to memcpy or
// memset with its own runtime library and then shows all of that library's
// symbols beside the setup entry (see quirnel::copy_record); it shows any
// symbol not local to the plug-in, hidden or not. A class whose code calls
// them (records too large to copy or clear inline) has, on macOS, a memcpy
// and a memset of its own: local symbols that the compiler's calls find
// first, whose loops the compiler must not make calls to themselves.
#if defined(__APPLE__) && defined(__clang__)
#define QUIRNEL_OWN_MEMORY_ROUTINES(name)                                                       \
    static void *name##_memcpy(void *to, const void *from, size_t n) __asm__("_memcpy");         \
    __attribute__((used, no_builtin("memcpy"))) static void *name##_memcpy(void *to, const void *from, \
                                                                            size_t n) {           \
        auto *d = static_cast<unsigned char *>(to);                                               \
        const auto *s = static_cast<const unsigned char *>(from);                                 \
        for (size_t i = 0; i < n; ++i)                                                            \
            d[i] = s[i];                                                                          \
        return to;                                                                                \
    }                                                                                             \
    static void *name##_memset(void *to, int c, size_t n) __asm__("_memset");                   \
    __attribute__((used, no_builtin("memset"))) static void *name##_memset(void *to, int c, size_t n) { \
        auto *d = static_cast<unsigned char *>(to);                                               \
        for (size_t i = 0; i < n; ++i)                                                            \
            d[i] = static_cast<unsigned char>(c);                                                 \
        return to;                                                                                \
    }
#else
#define QUIRNEL_OWN_MEMORY_ROUTINES(name)
#endif

// Only the setup entry is seen by the host; everything else stays inside.
#if defined(_WIN32)
#define QUIRNEL_EXPORT extern "C" __declspec(dllexport)
#else
#define QUIRNEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace quirnel {

// The number every class counts in: a 32-bit float in every Pd. In Pd it
// is Pd's own t_float; in Pd64, whose t_float is a double, the classes keep
// counting in 32 bits, so that a patch moved from Pd to Pd64 writes the same
// score. A number comes in through quirnel::in (below) and goes out widened
// to the host's t_float, exactly.
using t_float32 = float;

inline bool is_nan(t_float32 f) { return std::isnan(f); }

inline bool is_finite(t_float32 f) { return std::isfinite(f); }

// Pd on x86 and ARM reads a subnormal float (nearer 0 than 1.18e-38) as 0,
// keeping its sign; Pd built to keep subnormals (on macOS) does not. The
// objects read one as 0 where it comes in, so that every platform agrees.
inline t_float32 unsubnormal(t_float32 f) {
    return std::fpclassify(f) == FP_SUBNORMAL ? std::copysign(t_float32(0), f) : f;
}

// A number from the host as Pd would have read the same text: in Pd the
// host's float itself; in Pd64 the double rounded to 32 bits, a number
// beyond the 32-bit range infinite (1e39 is "inf" in Pd) and one below it 0
// with its sign (Pd reads 1e-39 as 0). Every number of a message, an
// argument or an atom passes here once, as it comes in.
inline t_float32 in(t_float f) {
    if constexpr (sizeof(t_float) == sizeof(t_float32)) {
        return static_cast<t_float32>(f);
    } else {
        // half a step past the largest float rounds to infinity: the
        // conversion is defined only within the range (not a number stays one)
        constexpr double kOverflow = 0x1.ffffffp+127;
        if (f >= kOverflow || f <= -kOverflow)
            return f > 0 ? INFINITY : -INFINITY;
        return unsubnormal(static_cast<t_float32>(f));
    }
}

// An atom's number as it comes in (0 when there is none or it is a symbol,
// as Pd's atom_getfloatarg reads it).
inline t_float32 floatarg(int which, int argc, const t_atom *argv) {
    return in(atom_getfloatarg(which, argc, argv));
}

// A number computed in double (the scribe's and the engraver's cores) as it
// goes out: rounded to 32 bits as Pd's t_float holds it, in Pd64 too.
inline t_float out(double v) { return static_cast<t_float>(static_cast<t_float32>(v)); }

// Truncation toward zero like a cast, but saturating: a value beyond the
// range of an int must not reach the conversion, and not a number reads 0.
inline int toint(t_float32 f) {
    if (is_nan(f))
        return 0;
    if (f >= 2147483648.0f)
        return INT_MAX;
    if (f <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(f);
}

// A copy of a record, made inline on macOS: the Zig linker that builds the
// macOS plug-ins answers a call to memcpy with its own runtime library and
// then shows all of that library's symbols beside the setup entry.
template <class T>
inline void copy_record(T *to, const T *from) {
#if defined(__APPLE__) && defined(__clang__)
    __builtin_memcpy_inline(to, from, sizeof(T));
#else
    *to = *from;
#endif
}

}  // namespace quirnel
