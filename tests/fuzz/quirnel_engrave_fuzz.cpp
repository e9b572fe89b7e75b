// Fuzz target: hostile values of the counter's stream, pitches, clefs,
// keys and writes for quirnel_engrave.
#include "quirnel_engrave.cpp"

#include "fuzz_driver.h"

#include <cstdlib>

namespace {

// A write names its file from the fuzzer's symbols: the files go into a
// folder of the target's own (its "patch's folder"), not where it is run.
const bool in_own_folder = [] {
    char dir[] = "/tmp/quirnel_engrave_fuzz_XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return false;
    rhost::patch_folder(dir);
    return true;
}();

// A value is kept or refused with one line (and the layout says once that
// a page is full); a write says its bars once; the pages stay whole.
const char *engrave_limits(const t_object *obj, const std::vector<rhost::Event> &sent) {
    const auto *x = reinterpret_cast<const t_quirnel_engrave *>(obj);
    const std::vector<t_outlet *> outlets = rhost::outlets(obj);
    if (!in_own_folder)
        return "no folder of its own for the files written";
    if (outlets.size() != 2 || outlets[0] != x->written || outlets[1] != x->draw)
        return "the outlets are not written and draw";
    if (fuzz::count(sent, rhost::Kind::Float, 0) > 1)
        return "more than one count of bars";
    if (fuzz::count(sent, rhost::Kind::Error, -1) > 2)
        return "more than two error lines";
    const core::Score &s = x->score;
    if (s.nbars < 1 || s.nbars > core::kMaxBars || s.npieces > core::kMaxPieces ||
        s.nchords > core::kMaxChordNotes || s.nmarks > core::kMaxMarks)
        return "the score's counts are past its storage";
    const lay::Layout &l = x->layout;
    if (l.nsys < 1 || l.nsys > lay::kMaxSystems || l.npages < 1 || l.npages > lay::kMaxPages ||
        l.shown < 0 || l.shown >= l.npages || l.drawn.count > lay::kMaxDrawn)
        return "the pages' counts are past their storage";
    for (int k = 0; k < l.nsys; k++)
        if (l.sys[k].bar < 0 || l.sys[k].bar >= s.nbars || l.sys[k].piece < 0 || l.sys[k].piece > s.npieces ||
            (k > 0 && l.sys[k].piece < l.sys[k - 1].piece))
            return "a system begins outside the score";
    return nullptr;
}

}  // namespace

// its clocks (the moment passed, the flood caught up) run when the input waits
constexpr double kMaxWaitMs = 1000;

QUIRNEL_FUZZ_TARGET_TIMED(quirnel_engrave, t_quirnel_engrave, engrave_limits, kMaxWaitMs, nullptr)
