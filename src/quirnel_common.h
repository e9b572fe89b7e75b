// What the three quirnel classes share: the one exported entry, and the
// float tests and conversion that keep odd values (infinite, not a number,
// out of the integer range, subnormal) away from undefined behaviour and
// from answers that differ between platforms.
#pragma once

#include <m_pd.h>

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

// Only the setup entry is seen by the host; everything else stays inside.
#if defined(_WIN32)
#define QUIRNEL_EXPORT extern "C" __declspec(dllexport)
#else
#define QUIRNEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace quirnel {

inline bool is_nan(t_float f) { return std::isnan(f); }

inline bool is_finite(t_float f) { return std::isfinite(f); }

// Pd on x86 and ARM reads a subnormal float (nearer 0 than 1.18e-38) as 0,
// keeping its sign; Pd built to keep subnormals (on macOS) does not. The
// objects read one as 0 where it comes in, so that every platform agrees.
inline t_float unsubnormal(t_float f) {
    return std::fpclassify(f) == FP_SUBNORMAL ? std::copysign(t_float(0), f) : f;
}

// Truncation toward zero like a cast, but saturating: a value beyond the
// range of an int must not reach the conversion, and not a number reads 0.
inline int toint(t_float f) {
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
