// Fuzz target: hostile intervals and settings for metrafit.
#include "metrafit.cpp"

#include "fuzz_driver.h"

namespace {

// A float or bang sends its four results, sign first and time last; the
// settings send nothing, and nothing is ever printed by the object.
const char *metrafit_limits(const t_object *obj, const std::vector<rhost::Event> &sent) {
    const auto *x = reinterpret_cast<const t_metrafit *>(obj);
    const std::vector<t_outlet *> outlets = rhost::outlets(obj);
    if (outlets.size() != 4 || outlets[0] != x->time || outlets[3] != x->sign)
        return "the outlets are not time, div, num and sign";
    size_t values = 0;
    for (const rhost::Event &e : sent) {
        if (e.kind == rhost::Kind::Post)
            return "a console line";
        if (e.kind == rhost::Kind::Float && values < 4 && e.outlet != 3 - static_cast<int>(values))
            return "results out of order";
        values += e.kind == rhost::Kind::Float;
    }
    if (values != 0 && values != 4)
        return "not four results";
    return nullptr;
}

}  // namespace

QUIRNEL_FUZZ_TARGET(metrafit, t_metrafit, metrafit_limits)
