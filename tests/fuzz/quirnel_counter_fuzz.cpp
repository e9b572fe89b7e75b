// Fuzz target: hostile notes, rests, bars, layouts and marks for
// quirnel_counter.
#include "quirnel_counter.cpp"

#include "fuzz_driver.h"

namespace {

// Every score object begins with its number on n_obj; every tuplet search
// prints one line per halving.
const char *counter_limits(const t_object *obj, const std::vector<rhost::Event> &sent) {
    const auto *x = reinterpret_cast<const t_quirnel_counter *>(obj);
    const std::vector<t_outlet *> outlets = rhost::outlets(obj);
    int n_obj = -1;
    for (size_t i = 0; i < outlets.size(); i++)
        if (outlets[i] == x->n_obj)
            n_obj = static_cast<int>(i);
    if (outlets.size() != 23 || n_obj < 0)
        return "the outlets are not the counter's 23";
    if (fuzz::count(sent, rhost::Kind::Float, n_obj) >
        static_cast<size_t>(kMaxScoreObjectsPerMessage))
        return "more score objects than kMaxScoreObjectsPerMessage";
    size_t traces = 0;
    for (const rhost::Event &e : sent)
        traces += e.kind == rhost::Kind::Post && e.text.compare(0, 8, "ipoly = ") == 0;
    if (traces > static_cast<size_t>(kMaxTupletTracesPerMessage * kTupletHalvings))
        return "more tuplet-search lines than kMaxTupletTracesPerMessage";
    return nullptr;
}

}  // namespace

QUIRNEL_FUZZ_TARGET(quirnel_counter, t_quirnel_counter, counter_limits)
