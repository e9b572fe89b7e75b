// Fuzz target: hostile notes, meters and tempos for quirnel_barclock.
#include "quirnel_barclock.cpp"

#include "fuzz_driver.h"

namespace {

// One note sends at most the bar clock's limit of bar numbers and one list;
// no message prints more than an error line and "start".
const char *barclock_limits(const t_object *obj, const std::vector<rhost::Event> &sent) {
    const auto *x = reinterpret_cast<const t_quirnel_barclock *>(obj);
    const std::vector<t_outlet *> outlets = rhost::outlets(obj);
    if (outlets.size() != 2 || outlets[0] != x->note || outlets[1] != x->bars)
        return "the outlets are not note and bars";
    if (fuzz::count(sent, rhost::Kind::Float, 1) > static_cast<size_t>(kMaxBarsPerMessage))
        return "more bar numbers than kMaxBarsPerMessage";
    if (fuzz::count(sent, rhost::Kind::List, 0) > 1)
        return "more than one note list";
    if (fuzz::count(sent, rhost::Kind::Post, -1) + fuzz::count(sent, rhost::Kind::Error, -1) > 2)
        return "more than two console lines";
    return nullptr;
}

}  // namespace

QUIRNEL_FUZZ_TARGET(quirnel_barclock, t_quirnel_barclock, barclock_limits)
