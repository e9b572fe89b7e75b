// quirnel_engrave on the recording host: the counter's values sent as
// messages make the score the core makes of them, "write" puts its
// MusicXML in a file and says how many bars, and the scenarios shared with
// the real host.
#include "quirnel_engrave.cpp"

#include "recording_host.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using En = t_quirnel_engrave;

// Gives each test a restarted host and a new object, returned as its record so that a test can
// send to x_obj and read score. The log is cleared before the last creation, not after it, so
// anything that creation prints would still count in a test that doesn't clear again.
En *make(const std::string &args = "") {
    rhost::restart();
    rhost::name_outlets({"written"});
    rhost::create("quirnel_engrave");
    rhost::clear();
    return reinterpret_cast<En *>(rhost::create("quirnel_engrave" + (args.empty() ? "" : " " + args)));
}

// Two bars of 2/4: C E (staccato), a G tied over the bar line, a rest.
const char *const kPhrase[] = {
    "n_obj 0", "denom 4", "numer 2", "pitch 60", "n_obj 1", "tuple 0", "artic 0", "bm 0", "tie 0",
    "dur 1", "rhy 4", "off 0", "pitch 64", "n_obj 2", "tuple 0", "artic 1", "bm 0", "tie 0", "dur 1",
    "rhy 8", "off 1", "pitch 67", "n_obj 3", "artic 0", "tie 1", "dur 1", "rhy 8", "off 2", "n_obj 4",
    "bar 2.5", "n_obj 5", "tie 0", "dur 1", "rhy 4", "off 3", "n_obj 6", "tuple 0", "rhyrest 4", "dur 1",
    "rest 4"};

// A file that cannot be opened gives an empty string, so a missing score shows up as a failed
// comparison or search in the caller.
std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(quirnel_engrave, writes_the_score_its_messages_make) {
    En *x = make();
    for (const char *m : kPhrase)
        rhost::send(&x->x_obj, m);
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/quirnel_engrave_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // a file name is taken from the patch's folder
    const std::string file = std::string(dir) + "/two.musicxml";
    rhost::patch_folder(dir);
    rhost::clear();
    rhost::send(&x->x_obj, "write two.musicxml");
    // The folder is host state, not the object's; it is put back before the checks so that it is
    // reset whatever they find.
    rhost::patch_folder("");
    EXPECT_EQ(rhost::lines(), std::vector<std::string>{"written: 2"});
    const std::string xml = slurp(file);
    std::remove(file.c_str());
    rmdir(dir);
    // the same stream read by the core alone
    auto score = std::make_unique<core::Score>();
    core::init(*score, core::Sink{});
    // Each message is split as the host would split it: "bar 2.5" becomes the name bar with n = 1
    // and v[0] = 2.5. Only the first n entries of v hold numbers. A pitch has its own entry point
    // in the core and takes just the one value.
    for (const char *m : kPhrase) {
        std::istringstream words(m);
        std::string name;
        words >> name;
        double v[4];
        int n = 0;
        while (n < 4 && words >> v[n])
            n++;
        if (name == "pitch")
            core::pitch(*score, v[0]);
        else
            core::value(*score, name.c_str(), n, v);
    }
    std::string want;
    core::Writer w;
    core::begin(*score, w);
    // The core writes the score in portions: write_some is called with the same w until it returns
    // true, and each portion is appended to want by its length.
    while (!core::write_some(*score, w, core::Out{&want, [](void *ctx, const char *t, size_t k) {
                                                    static_cast<std::string *>(ctx)->append(t, k);
                                                }})) {
    }
    EXPECT_EQ(xml, want);
    // Equality alone would also hold if both paths dropped the same thing, so the tie, the
    // staccato and the meter are looked for by name.
    EXPECT_NE(xml.find("<tie type=\"start\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<staccato/>"), std::string::npos);
    EXPECT_NE(xml.find("<beats>2</beats>"), std::string::npos);
}

TEST(quirnel_engrave, a_folder_after_the_file_name_is_where_the_file_goes) {
    char dir[] = "/tmp/quirnel_engrave_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    ASSERT_EQ(mkdir((d + "/patch").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((d + "/patch/sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((d + "/outer").c_str(), 0700), 0);
    struct Case {
        const char *name;
        std::string message;
        std::string lands;   // empty: refused with one console line
    };
    const Case cases[] = {
        {"a folder of its own", "write a.musicxml " + d + "/outer", d + "/outer/a.musicxml"},
        {"a folder named from the patch's", "write b.musicxml sub", d + "/patch/sub/b.musicxml"},
        {"a name with its own folder keeps it", "write " + d + "/c.musicxml " + d + "/outer", d + "/c.musicxml"},
        {"no folder: the patch's", "write d.musicxml", d + "/patch/d.musicxml"},
        {"a number is no folder", "write e.musicxml 5", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, made before the patch folder is set because make restarts
        // the host. No notes are sent, and the empty 4/4 score still counts one bar, hence
        // "written: 1" below.
        En *x = make("4 4");
        rhost::patch_folder(d + "/patch");
        rhost::clear();
        rhost::send(&x->x_obj, c.message);
        rhost::patch_folder("");
        const auto lines = rhost::lines();
        if (c.lands.empty()) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("the folder after the file name is a name"), std::string::npos) << lines[0];
            continue;
        }
        EXPECT_EQ(lines, std::vector<std::string>{"written: 1"});
        EXPECT_NE(slurp(c.lands).find("<score-partwise"), std::string::npos) << c.lands;
        std::remove(c.lands.c_str());
    }
    // Deepest folder first, since rmdir takes only empty ones; the empty string stands for d
    // itself.
    for (const char *sub : {"/patch/sub", "/patch", "/outer", ""})
        rmdir((d + sub).c_str());
}

TEST(quirnel_engrave, a_file_that_cannot_be_opened_is_said_and_nothing_sent) {
    En *x = make("4 4");
    rhost::send(&x->x_obj, "write /nonexistent-folder-of-quirnel/score.musicxml");
    const auto lines = rhost::lines();
    // Exactly one line in all, so the console message leaves no room for a "written" count from
    // the outlet.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot open"), std::string::npos) << lines[0];
}

TEST(quirnel_engrave, an_hour_of_score_fits_in_the_record) {
    // the record holds the score and its pages: the host allocates it once, at creation
    EXPECT_LT(sizeof(En), size_t(4) * 1024 * 1024);
    En *x = make();
    EXPECT_EQ(x->score.nbars, 1);
    EXPECT_EQ(x->score.numer, core::kDefaultNumer);
}

}  // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    // Ties the class name to its setup function, which the create calls in make rely on, so it
    // must come before the tests run.
    rhost::provide("quirnel_engrave", quirnel_engrave_setup);
    scenario::register_class("quirnel_engrave");
    return RUN_ALL_TESTS();
}
