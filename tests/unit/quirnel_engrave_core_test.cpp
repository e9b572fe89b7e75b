// The engraved score's core alone, with no host. Each case is a piece of
// the counter's stream as [quirnel_score] passes it on (the bursts of the
// counter's own order, the pitches between them) and what the score holds
// after it, bar by bar, or what its MusicXML says.
#include "quirnel_engrave_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace en = quirnel::engrave;

// feed() turns the words nan and inf into these two constants, so the refusal cases can write
// non-finite input as plain text.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The score's sink keeps this object's address as its ctx, so a Fixture has to stay where it was
// built. Moving one would leave the score reporting errors to the old address.
struct Fixture {
    std::unique_ptr<en::Score> s = std::make_unique<en::Score>();
    std::vector<std::string> errors;

    Fixture() {
        // The callback captures nothing and gets the fixture back through ctx. Error lines pile up
        // in errors in the order they were reported, and the tests check their number as well as
        // their text.
        en::init(*s, en::Sink{this, [](void *ctx, const char *text) {
                                  static_cast<Fixture *>(ctx)->errors.push_back(text);
                              }});
    }

    // Lines "NAME v..." separated by ';' or newlines; "pitch", "key",
    // "clef", "meter" and "reset" go to their own calls.
    void feed(const std::string &text) {
        std::string line;
        std::istringstream all(text);
        // Only ';' ends a command here; a newline inside one is whitespace to the word reader
        // below. The empty piece left by two ';' in a row, or by spaces after the last one, has no
        // name and is skipped.
        while (std::getline(all, line, ';')) {
            std::istringstream words(line);
            std::string name;
            if (!(words >> name))
                continue;
            // Whatever number of values stands after the name is passed on as it is. That lets a
            // case send too few ("off") or too many ("rhy 16 8") and see the score refuse them.
            std::vector<double> v;
            // Words other than nan and inf go through std::stod, which also reads "-inf" and
            // throws on a word that is no number, so a typing slip in a stream ends the test
            // instead of feeding a zero.
            for (std::string w; words >> w;)
                v.push_back(w == "nan" ? kNaN : w == "inf" ? kInf : std::stod(w));
            // at() throws when a command that needs a value has none. Only the names in this chain
            // bypass en::value; a name unknown to it, such as "wobble", goes to the score to be
            // judged there.
            if (name == "pitch")
                en::pitch(*s, v.at(0));
            else if (name == "key")
                en::key(*s, v.at(0));
            else if (name == "meter")
                en::meter(*s, v.at(0), v.at(1));
            else if (name == "bass")
                en::set_clef(*s, en::Clef::bass);
            else if (name == "treble")
                en::set_clef(*s, en::Clef::treble);
            else if (name == "reset")
                en::reset(*s);
            else
                en::value(*s, name.c_str(), int(v.size()), v.data());
        }
    }

    // The MusicXML of a stream that must be taken without an error line.
    static std::string of(const std::string &stream) {
        Fixture f;
        f.feed(stream);
        // Error lines are added as failures without stopping, so the XML is still returned and the
        // caller's own checks run as well.
        for (const auto &e : f.errors)
            ADD_FAILURE() << e;
        return f.xml();
    }

    std::string xml() const {
        std::string out;
        // The place reached in the writing is kept in the Writer, not in the score, so the score
        // can be const here and be written again from the start by another Writer.
        en::Writer w;
        en::begin(*s, w);
        en::Out o{&out, [](void *ctx, const char *t, size_t n) {
                      static_cast<std::string *>(ctx)->append(t, n);
                  }};
        // write_some() returns true once the text is complete. The cap turns a writer that makes
        // no progress into a readable failing string instead of a test that hangs.
        for (int calls = 0; !en::write_some(*s, w, o); calls++)
            if (calls > 100000)
                return "writing never ended";
        return out;
    }

    // The score bar by bar: "[n/d] pitch:value ..." with a value as the
    // fraction of a whole it lasts; ~ tied on, = on the beam before, tN in a
    // tuplet of N, aN articulation, +P chord notes; r for a rest.
    std::string held() const {
        std::string out;
        for (int b = 0; b < s->nbars; b++) {
            const en::Bar &bar = s->bars[b];
            if (b)
                out += " | ";
            out += "[" + std::to_string(bar.numer) + "/" + std::to_string(bar.denom) + "]";
            // A bar owns an unbroken run of pieces, given by its first index and its count. Chord
            // notes are not pieces: they stand in their own array, as a run that the piece points
            // to.
            for (int i = bar.first; i < bar.first + bar.count; i++) {
                const en::Piece &p = s->pieces[i];
                // Lengths are held in units of which kWhole make a whole note, and dividing both
                // by their greatest common divisor gives the shortest fraction. The expected 1/12,
                // 1/20 and 1/28 can only come out if kWhole is divisible by 12, 20 and 28.
                const long long g = std::gcd((long long)p.length, (long long)en::kWhole);
                out += " ";
                if (p.beam)
                    out += "=";
                out += p.kind == en::Kind::rest ? std::string("r") : std::to_string(p.pitch);
                for (int c = 0; c < p.chord_count; c++)
                    out += "+" + std::to_string(s->chords[p.chord_first + c].pitch);
                out += ":" + std::to_string(p.length / g) + "/" + std::to_string(en::kWhole / g);
                // The marks follow the value in a fixed order: tie, tuplet, articulation. Expected
                // strings such as "60+64:1/4a1" depend on it.
                if (p.tie)
                    out += "~";
                if (p.tuplet)
                    out += "t" + std::to_string(p.tuplet);
                if (p.artic)
                    out += "a" + std::to_string(p.artic);
            }
        }
        return out;
    }
};

// A note piece's burst in the counter's order.
std::string note(int rhy, int dur, int tie = 0, int bm = 0, int tuple = 0, int artic = 0) {
    // The value is dur times 1/rhy, so rhy 8 with dur 3 is 3/8 of a whole. A tuple scales it: 1/8
    // in a triplet is 1/8 * 2/3 = 1/12. g_obj is sent only when the note does not hang on the beam
    // before, and off comes last because it completes the piece.
    std::ostringstream o;
    o << "n_obj 1; tuple " << tuple << ";" << (bm ? "" : " g_obj 1;") << " artic " << artic << "; bm " << bm
      << "; tie " << tie << "; gcount 0; grp 4; dur " << dur << "; rhy " << rhy << "; off 0;";
    return o.str();
}

// A rest gives its unit as rhyrest instead of rhy and is completed by rest instead of off. It
// carries no beam, tie or articulation.
std::string rest(int rhy, int dur, int tuple = 0) {
    std::ostringstream o;
    o << "n_obj 1; tuple " << tuple << "; rhyrest " << rhy << "; dur " << dur << "; rest 0;";
    return o.str();
}

// A plain note like the one above, but with its place on the counter's page given in off. Hairpin
// lengths are measured against these places.
std::string note_at(int rhy, int dur, double off) {
    std::ostringstream o;
    o << "n_obj 1; tuple 0; g_obj 1; artic 0; bm 0; tie 0; gcount 0; grp 4; dur " << dur << "; rhy " << rhy
      << "; off " << off << ";";
    return o.str();
}

// The bar line sends a groupid first, so it also ends the beam group before it.
const std::string kBar = "groupid 9; n_obj 1; bar 1;";
// denom comes before numer, and the streams in these tests keep that order, with numer as the
// value that completes the meter.
const std::string k44 = "n_obj 0; denom 4; numer 4;";
// A chord note has no dur or rhy of its own, since it shares those of the piece it joins. Its
// pitch has to be sent before this string; without one it takes the pitch the score already has.
const std::string kChord = "artic 0; n_obj 1; slave;";

// How many times `what` stands in `text`, and the values of one element.
int count(const std::string &text, const std::string &what) {
    int n = 0;
    // The search goes on one character further, not past the match. A short `what` also counts
    // longer tags that begin with it: "<beam" finds every "<beam number=...".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

std::vector<std::string> elements(const std::string &text, const std::string &tag) {
    std::vector<std::string> out;
    // Only a tag written without attributes is found, so this suits elements like <duration> and
    // <type>, but not <beam number="1">.
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t end = text.find(close, at);
        out.push_back(text.substr(at + open.size(), end - at - open.size()));
    }
    return out;
}

std::string joined(const std::vector<std::string> &v) {
    std::string out;
    for (const auto &x : v)
        out += (out.empty() ? "" : " ") + x;
    return out;
}

// ---------------------------------------------------------------- reading the stream

struct ReadCase {
    const char *name;
    std::string stream;
    std::string held;
};

TEST(engrave_stream, each_kind_of_object_is_held_in_its_bar) {
    // Expected values can be worked out from the bursts. A quintuplet sixteenth is 1/16 * 4/5 =
    // 1/20, and two 32nds in a septuplet are 2/32 * 4/7 = 1/28. Where no pitch was sent, the note
    // takes the clef's middle line: 71 in the treble, 50 in the bass.
    const ReadCase cases[] = {
        {"a fresh score counts bars of 3/4, as a fresh counter", "pitch 60;" + note(16, 1), "[3/4] 60:1/16"},
        {"a sixteenth, then two beamed", k44 + "pitch 60;" + note(16, 1) + "pitch 62;" + note(16, 1, 0, 1) +
                                             "pitch 64;" + note(16, 2, 0, 1),
         "[4/4] 60:1/16 =62:1/16 =64:1/8"},
        {"a dotted value of a group of eighths", k44 + "pitch 67;" + note(8, 3), "[4/4] 67:3/8"},
        {"a note tied over the bar line", k44 + "pitch 72;" + note(4, 4, 1) + kBar + note(4, 1),
         "[4/4] 72:1/1~ | [4/4] 72:1/4"},
        {"a chord takes the pitch sent before slave, on the piece before",
         k44 + "pitch 60;" + note(4, 1) + "pitch 64;" + kChord + "pitch 67;" + kChord + "pitch 62;" + note(4, 1),
         "[4/4] 60+64+67:1/4 62:1/4"},
        {"a chord note after the bar line its note's end brought is still that note's",
         k44 + "pitch 60;" + note(1, 1) + kBar + "pitch 64;" + kChord + "pitch 62;" + note(4, 1),
         "[4/4] 60+64:1/1 | [4/4] 62:1/4"},
        {"a chord note's articulation comes before its n_obj",
         k44 + "pitch 60;" + note(4, 1, 0, 0, 0, 1) + "pitch 64; artic 2; n_obj 1; slave;", "[4/4] 60+64:1/4a1"},
        {"eighth triplets last a twelfth each", k44 + "pitch 60;" + note(8, 1, 0, 0, 3) + note(8, 1, 0, 1, 3) +
                                                    note(8, 1, 0, 1, 3),
         "[4/4] 60:1/12t3 =60:1/12t3 =60:1/12t3"},
        {"quintuplet sixteenths and a septuplet's 32nd", k44 + note(16, 1, 0, 0, 5) + note(32, 2, 0, 0, 7),
         "[4/4] 71:1/20t5 71:1/28t7"},
        {"rests hold their time", k44 + rest(16, 4) + rest(8, 3) + "pitch 65;" + note(16, 1),
         "[4/4] r:1/4 r:3/8 65:1/16"},
        {"a meter begins a bar even without its bar line",
         k44 + note(4, 1) + "n_obj 1; denom 8; numer 6;" + note(8, 1), "[4/4] 71:1/4 | [6/8] 71:1/8"},
        {"a meter after the bar line is the new bar's",
         k44 + note(1, 1) + kBar + "n_obj 1; denom 4; numer 3;" + note(4, 3), "[4/4] 71:1/1 | [3/4] 71:3/4"},
        {"a bar line in an empty bar is none", kBar + k44 + kBar + note(4, 1) + kBar + kBar + note(4, 1),
         "[4/4] 71:1/4 | [4/4] 71:1/4"},
        {"no pitch yet: the bass clef's middle line", "bass;" + k44 + note(4, 1), "[4/4] 50:1/4"},
        {"the counter's creation meter, then a reset keeps it", "meter 2 4;" + note(4, 1) + "reset;" + note(4, 1),
         "[2/4] 71:1/4"},
        {"values that only the drawing needs are taken and not kept",
         k44 + "debugger 3.6; groupid 4; tail 0; revise 3 3 1;" + note(4, 1) + "debugger 0.6;", "[4/4] 71:1/4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.feed(c.stream);
        EXPECT_EQ(f.held(), c.held);
        // errors.front() is evaluated only when the check fails, and then the list is not empty.
        EXPECT_TRUE(f.errors.empty()) << f.errors.front();
    }
}

TEST(engrave_stream, a_hairpin_ends_at_the_first_piece_that_reaches_its_length) {
    // p < f over 1.2 page units from 0: the notes stand at 0, 0.6, 1.2, 1.8
    Fixture f;
    // The five values of dyn are the place, the first level, the length, the last level, and 1 for
    // a crescendo or 0 for a diminuendo. Levels count from 1 for ppp, so 3 is p and 6 is f.
    f.feed(k44 + "n_obj 0; dyn 0 3 1.2 6 1;" + note_at(16, 1, 0) + note_at(16, 1, 0.6) + note_at(16, 1, 1.2) +
           note_at(16, 1, 1.8));
    // This has to be an ASSERT, as the lines after it read both marks.
    ASSERT_EQ(f.s->nmarks, 2);
    EXPECT_EQ(f.s->marks[0].kind, en::MarkKind::wedge);
    EXPECT_EQ(f.s->marks[1].kind, en::MarkKind::wedge_stop);
    // The hairpin starts at 0 and is 1.2 long. The notes at 0 and 0.6 fall short of that, and the
    // one at 1.2, index 2, is the first to reach it.
    EXPECT_EQ(f.s->marks[1].before, 2);   // before the third note
    // A mark holds its level counted from 0, so the stream's 6 is held as 5.
    EXPECT_EQ(f.s->marks[1].a, 5);        // f
    // a hairpin that no piece reaches is stopped at the end of the score
    Fixture g;
    // The length of 20 lies far beyond the only note, at 0, so no piece can bring the stop. It has
    // to come from the writing itself.
    g.feed(k44 + "n_obj 0; dyn 0 8 20 2 0;" + note_at(4, 1, 0));
    const std::string x = g.xml();
    EXPECT_EQ(count(x, "<wedge type=\"diminuendo\""), 1);
    EXPECT_EQ(count(x, "<wedge type=\"stop\""), 1);
}

TEST(engrave_stream, tempo_and_dynamics_marks_stand_before_the_piece_after_them) {
    Fixture f;
    // The bpm values are the place, the number and the beat unit, here 72 eighths a minute. With
    // two values, dyn is a single dynamic, and 100 is read as a velocity instead of a level from 1
    // to 8.
    f.feed(k44 + note(4, 1) + "n_obj 1; bpm 0.6 72 8; n_obj 2; dyn 0.6 100;" + note(4, 1));
    ASSERT_EQ(f.s->nmarks, 2);
    EXPECT_EQ(f.s->marks[0].before, 1);
    const std::string x = f.xml();
    EXPECT_NE(x.find("<beat-unit>eighth</beat-unit><per-minute>72</per-minute>"), std::string::npos);
    EXPECT_NE(x.find("<sound tempo=\"36\"/>"), std::string::npos);   // 72 eighths: 36 quarters
    EXPECT_NE(x.find("<dynamics><ff/></dynamics>"), std::string::npos);   // velocity 100
    // The inner find gives the first note and the outer one the second. A missing metronome fails
    // here too, since npos is greater than any position.
    EXPECT_LT(x.find("<metronome>"), x.find("<note>", x.find("<note>") + 1));
}

// ---------------------------------------------------------------- spelling

TEST(engrave_spelling, in_the_key) {
    struct Case {
        int midi, key;
        const char *written;
    };
    // key counts sharps when positive and flats when negative. The octave goes with the written
    // letter, not with the sounding pitch: 60 is C4, but in seven sharps it is B#3, and 71 in
    // seven flats is Cb5. MIDI 0 is C-1, the lowest octave.
    const Case cases[] = {
        {61, 0, "C#4"},  {63, 0, "Eb4"},  {66, 0, "F#4"},  {68, 0, "G#4"},  {70, 0, "Bb4"},
        {60, 0, "C4"},   {70, 2, "A#4"},  {63, 2, "D#4"},  {66, 2, "F#4"},  {61, -1, "Db4"},
        {66, -1, "Gb4"}, {70, -1, "Bb4"}, {65, 6, "E#4"},  {60, 7, "B#3"},  {59, -6, "Cb4"},
        {60, 6, "C4"},   {71, -7, "Cb5"}, {72, 7, "B#4"},  {21, 0, "A0"},   {127, 0, "G9"},
        {0, 0, "C-1"},   {68, -4, "Ab4"}, {68, 3, "G#4"},  {62, -3, "D4"},  {64, -3, "E4"},
    };
    for (const auto &c : cases) {
        const en::Spelled sp = en::spell(c.midi, c.key);
        // letter counts from C = 0 to B = 6. Only the sign of alter is shown, so these cases do
        // not tell a single alteration from a double one.
        std::string w(1, "CDEFGAB"[sp.letter]);
        w += sp.alter > 0 ? "#" : sp.alter < 0 ? "b" : "";
        w += std::to_string(sp.octave);
        EXPECT_EQ(w, c.written) << c.midi << " in key " << c.key;
    }
}

TEST(engrave_spelling, accidentals_hold_to_the_bar_line) {
    struct Case {
        const char *name;
        std::string stream;
        const char *accidentals;   // of the notes, in order, "-" for none
    };
    // Each pitch is sent before its own sixteenth, because a note takes the last pitch the score
    // was given.
    auto notes = [](std::initializer_list<int> pitches) {
        std::string s;
        for (int p : pitches)
            s += "pitch " + std::to_string(p) + ";" + note(16, 1);
        return s;
    };
    // In the first case F#4 shows its sharp, F4 has to cancel it, F#4 needs the sharp again, and
    // the last F#4 finds it in force. In the tied case the continued note shows nothing and does
    // not count as having shown a sharp, so the next F# in that bar needs its own.
    const Case cases[] = {
        {"a sharp, its natural, the sharp again", k44 + notes({66, 65, 66, 66}), "sharp natural sharp -"},
        {"the bar line clears it", k44 + notes({66, 66}) + kBar + notes({66}), "sharp - sharp"},
        {"each octave its own", k44 + notes({66, 78, 66}), "sharp sharp -"},
        {"the key's own needs none, leaving it a natural", "key 2;" + k44 + notes({66, 65, 66}),
         "- natural sharp"},
        {"a note tied over the bar line shows none, the next one does",
         k44 + "pitch 66;" + note(4, 4, 1) + kBar + note(4, 1) + note(4, 1), "sharp - sharp"},
        {"a key change in the bar starts the count again", k44 + notes({70}) + "key -2;" + notes({70, 71}),
         "flat - natural"},
        {"chord notes count in order", k44 + "pitch 61;" + note(4, 1) + "pitch 73;" + kChord + notes({61}),
         "sharp sharp -"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string x = Fixture::of(c.stream);
        std::string got;
        for (size_t at = x.find("<note>"); at != std::string::npos; at = x.find("<note>", at + 1)) {
            const size_t end = x.find("</note>", at);
            const std::string n = x.substr(at, end - at);
            // Rests carry no accidental, and the writing can add some to fill a short bar.
            // Counting them would put extra "-" entries in the list.
            if (n.find("<rest") != std::string::npos)
                continue;
            const auto acc = elements(n, "accidental");
            got += (got.empty() ? "" : " ") + (acc.empty() ? std::string("-") : acc[0]);
        }
        EXPECT_EQ(got, c.accidentals);
    }
}

// ---------------------------------------------------------------- writing

TEST(engrave_musicxml, durations_in_the_divisions_of_the_finest_value) {
    Fixture f;
    // The piece lengths add up to exactly one bar of 4/4, so no filler rest gets into the lists
    // below.
    f.feed(k44 + note(8, 1, 0, 0, 3) + note(8, 1, 0, 1, 3) + note(8, 1, 0, 1, 3) + note(4, 1) + note(16, 1) +
           note(16, 3, 0, 1) + note(4, 1));
    const std::string x = f.xml();
    // A quarter must split into 3 for the triplet eighths and into 4 for the sixteenths, and the
    // least number that does both is 12. The eighths of the triplet then last 4, the sixteenth 3
    // and the dotted eighth 9; the durations sum to 48, four quarters of 12.
    EXPECT_EQ(joined(elements(x, "divisions")), "12");   // triplet eighths and sixteenths
    EXPECT_EQ(joined(elements(x, "duration")), "4 4 4 12 3 9 12");
    EXPECT_EQ(joined(elements(x, "type")), "eighth eighth eighth quarter 16th eighth quarter");
    EXPECT_EQ(count(x, "<dot/>"), 1);
    EXPECT_EQ(count(x, "<actual-notes>3</actual-notes><normal-notes>2</normal-notes>"), 3);
    EXPECT_EQ(count(x, "<tuplet type=\"start\""), 1);
    EXPECT_EQ(count(x, "<tuplet type=\"stop\""), 1);
    // a sixteenth and a dotted eighth: the sixteenth's own beam is a hook
    EXPECT_NE(x.find("<beam number=\"1\">begin</beam>\n        <beam number=\"2\">forward hook</beam>"),
              std::string::npos);
}

TEST(engrave_musicxml, a_group_of_six_triplet_sixteenths_is_two_brackets) {
    Fixture f;
    std::string s = k44 + "groupid 1;";
    // The first note has bm 0 and starts the group, and the other five hang on it. Together the
    // six fill one quarter.
    for (int i = 0; i < 6; i++)
        s += note(16, 1, 0, i > 0, 3);
    f.feed(s);
    const std::string x = f.xml();
    // A bracket closes as soon as three sixteenths have filled it, although the beam and the group
    // go on.
    EXPECT_EQ(count(x, "<tuplet type=\"start\""), 2);
    EXPECT_EQ(count(x, "<tuplet type=\"stop\""), 2);
    // one beam over all six, two beams each
    EXPECT_EQ(count(x, "<beam number=\"1\">begin"), 1);
    // The four inner notes all continue the second beam, so it is not broken where one bracket
    // ends and the next begins.
    EXPECT_EQ(count(x, "<beam number=\"2\">continue"), 4);
}

TEST(engrave_musicxml, beams_break_at_rests_groups_and_quarters) {
    Fixture f;
    // Only the first two eighths can share a beam. The next one follows a rest, the one after it
    // begins a new group, and the value of two eighths is a quarter, which carries no beam and
    // also cuts off the last eighth. All but the first ask for a beam with bm 1, which alone is
    // not enough.
    f.feed(k44 + "groupid 1;" + note(8, 1) + note(8, 1, 0, 1) + rest(8, 1) + note(8, 1, 0, 1) + "groupid 2;" +
           note(8, 1, 0, 1) + note(8, 2, 0, 1) + note(8, 1, 0, 1));
    const std::string x = f.xml();
    EXPECT_EQ(count(x, ">begin</beam>"), 1);
    EXPECT_EQ(count(x, ">end</beam>"), 1);
    EXPECT_EQ(count(x, "<beam"), 2);
}

TEST(engrave_musicxml, bars_meters_and_rests) {
    struct Case {
        const char *name;
        std::string stream;
        // These strings are matched with their line breaks and indentation, so a change in the
        // writer's layout breaks them as surely as a change in its content.
        std::vector<std::string> want;   // each must stand in the text
        std::vector<std::string> never;
    };
    // Durations are in the score's own divisions. The short bar holds one quarter of four and gets
    // a quarter and a half rest, 1 + 2 = 3. After the reset in 3/8 the divisions are 2 to a
    // quarter, so an eighth is 1 and the whole-bar rest 3.
    const Case cases[] = {
        {"a bar of rests is a whole-bar rest", k44 + note(1, 1) + kBar + rest(4, 4) + kBar + note(1, 1),
         {"<rest measure=\"yes\"/>\n        <duration>4</duration>"}, {}},
        {"a short first bar is a pickup", k44 + note(4, 1) + kBar + note(1, 1),
         {"<measure number=\"0\" implicit=\"yes\">", "<measure number=\"1\">"}, {"<rest"}},
        {"a later short bar is filled with rests", k44 + note(1, 1) + kBar + note(4, 1) + kBar + note(1, 1),
         {"<rest/>\n        <duration>2</duration>\n        <voice>1</voice>\n        <type>half</type>",
          "<rest/>\n        <duration>1</duration>\n        <voice>1</voice>\n        <type>quarter</type>"},
         {"implicit"}},
        {"a time signature at every change and only there",
         k44 + note(1, 1) + kBar + note(1, 1) + kBar + "n_obj 3; denom 8; numer 6;" + note(8, 6) + kBar +
             "n_obj 3; denom 8; numer 6;" + note(8, 6),
         {"<beats>4</beats>", "<beats>6</beats><beat-type>8</beat-type>"},
         {}},
        {"a reset keeps the meter, and an empty bar is a whole-bar rest counted in it",
         "n_obj 0; denom 8; numer 3;" + note(4, 1) + "reset;",
         {"<divisions>2</divisions>", "<beats>3</beats><beat-type>8</beat-type>",
          "<rest measure=\"yes\"/>\n        <duration>3</duration>"},
         {}},
        {"the last bar ends with a final bar line", k44 + note(1, 1),
         {"<bar-style>light-heavy</bar-style></barline>\n    </measure>\n  </part>"}, {}},
        {"a clef change stands where it came", k44 + note(4, 1) + "bass;" + note(4, 1),
         {"<clef><sign>G</sign><line>2</line></clef>", "<clef><sign>F</sign><line>4</line></clef>"}, {}},
        {"a key and clef given before the first note open the score, after its tempo mark too",
         k44 + "bpm 0 96 4; key 2; bass;" + note(4, 1),
         {"<key><fifths>2</fifths></key>", "<clef><sign>F</sign><line>4</line></clef>"},
         {"<fifths>0</fifths>", "<sign>G</sign>"}},
        {"the four articulations",
         k44 + note(4, 1, 0, 0, 0, 1) + note(4, 1, 0, 0, 0, 2) + note(4, 1, 0, 0, 0, 3) + note(4, 1, 0, 0, 0, 4),
         {"<staccato/>", "<accent/>", "<tenuto/>", "<strong-accent/>"}, {}},
        {"a tied chord ties each of its notes",
         k44 + "pitch 60;" + note(4, 1, 1) + "pitch 64;" + kChord + "pitch 60;" + note(4, 1) + "pitch 64;" + kChord,
         {"<chord/>\n        <pitch><step>E</step><octave>4</octave></pitch>\n        <duration>1</duration>\n"
          "        <tie type=\"start\"/>",
          "<chord/>\n        <pitch><step>E</step><octave>4</octave></pitch>\n        <duration>1</duration>\n"
          "        <tie type=\"stop\"/>"},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string x = Fixture::of(c.stream);
        for (const auto &w : c.want)
            EXPECT_NE(x.find(w), std::string::npos) << w << "\n" << x;
        for (const auto &w : c.never)
            EXPECT_EQ(x.find(w), std::string::npos) << w;
    }
    // The repeated 6/8 adds no second signature, leaving one for 4/4 and one for 6/8. The case is
    // picked by its index, so a case inserted before it means changing the 3.
    EXPECT_EQ(count(Fixture::of(cases[3].stream), "<time>"), 2);
}

TEST(engrave_musicxml, a_few_bars_a_call) {
    Fixture f;
    std::string s = k44;
    // Every bar is full and closed by its bar line. The last bar line opens no bar that would be
    // written, so 40 measures are expected.
    for (int b = 0; b < 40; b++)
        s += note(1, 1) + kBar;
    f.feed(s);
    en::Writer w;
    en::begin(*f.s, w);
    int calls = 0;
    size_t most = 0;
    std::string all;
    for (bool done = false; !done; calls++) {
        std::string part;
        // Each call gets a new Out with an empty string, which shows that only the Writer carries
        // the work over from one call to the next.
        done = en::write_some(*f.s, w, en::Out{&part, [](void *ctx, const char *t, size_t n) {
                                                   static_cast<std::string *>(ctx)->append(t, n);
                                               }});
        most = std::max(most, part.size());
        all += part;
    }
    // The division rounds up, and one call is added beyond those for the bars. With 16 bars a
    // call, for example, 40 bars would take 3 calls and the total would be 4.
    EXPECT_EQ(calls, 1 + (40 + en::kBarsPerCall - 1) / en::kBarsPerCall);
    EXPECT_EQ(count(all, "<measure "), 40);
    EXPECT_EQ(all, f.xml());
    // No single call may put out more than its bars justify, at 1000 characters a bar, so the work
    // of one call stays bounded however long the score is.
    EXPECT_LT(most, size_t(en::kBarsPerCall) * 1000);
}

// ---------------------------------------------------------------- bounds and bad input

TEST(engrave_bounds, a_full_score_says_so_once_and_keeps_what_it_has) {
    Fixture f;
    f.feed(k44);
    const std::string n = note(16, 1);
    // The 100 notes too many are each refused, but the score reports being full only the first
    // time. Sixteen sixteenths fill a bar of 4/4, hence the bar line after each sixteenth one.
    for (int i = 0; i < en::kMaxPieces + 100; i++) {
        f.feed(n);
        if (i % 16 == 15)
            f.feed(kBar);
    }
    EXPECT_EQ(f.s->npieces, en::kMaxPieces);
    ASSERT_EQ(f.errors.size(), 1u) << f.errors.back();
    EXPECT_NE(f.errors[0].find("full"), std::string::npos);
    // A chord note and a dynamic sent to the full score must not bring a second line either.
    f.feed(kChord + "n_obj 1; dyn 0 5;");
    EXPECT_EQ(f.errors.size(), 1u) << f.errors.back();
    // The bars' counts have to add up to the pieces held: a refused note must not be counted in
    // its bar.
    int held = 0;
    for (int b = 0; b < f.s->nbars; b++)
        held += f.s->bars[b].count;
    EXPECT_EQ(held, en::kMaxPieces);
    const std::string x = f.xml();
    // Each piece gives one <note>, so this also shows that the refused chord note was not written.
    EXPECT_EQ(count(x, "<note>"), en::kMaxPieces);
    // The closing tag and its newline are 18 characters; a full score still has to be written to
    // its end.
    EXPECT_EQ(x.substr(x.size() - 18), "</score-partwise>\n");
    // The reset makes room again, so the next note is taken and no further line appears.
    f.feed("reset;" + n);
    EXPECT_EQ(f.s->npieces, 1);
    EXPECT_EQ(f.errors.size(), 1u);
}

TEST(engrave_bounds, bars_and_chord_notes_have_their_own_bounds) {
    Fixture f;
    f.feed(k44);
    for (int i = 0; i < en::kMaxBars + 10; i++)
        f.feed(note(16, 1) + kBar);
    EXPECT_EQ(f.s->nbars, en::kMaxBars);
    EXPECT_EQ(f.errors.size(), 1u);
    Fixture g;
    // The chord limit belongs to one piece and is reported at each refusal, unlike the full score.
    // With room for 15 chord notes, 20 sent give 20 - 15 = 5 lines.
    g.feed(k44 + note(4, 1));
    for (int i = 0; i < 20; i++)
        g.feed(kChord);
    EXPECT_EQ(g.s->pieces[0].chord_count, en::kMaxChordSize);
    EXPECT_EQ(g.errors.size(), 5u);
}

TEST(engrave_bounds, a_refused_value_changes_nothing) {
    struct Case {
        const char *stream;
    };
    const Case cases[] = {
        {"rhy nan"}, {"rhy 3"}, {"rhy 128"}, {"rhyrest -16"}, {"dur 5"}, {"dur inf"}, {"dur 0"},
        {"tie 2"}, {"bm 0.5"}, {"tuple 4"}, {"tuple 17"}, {"tuple 1"}, {"tuple nan"}, {"artic 5"},
        {"artic -1"}, {"artic 1.5"}, {"off nan"}, {"rest inf"}, {"bar -inf"}, {"off 2e9"}, {"numer 0"},
        {"numer 1.5"}, {"numer 100"}, {"denom 3"}, {"denom 0"}, {"pitch 128"}, {"pitch nan"},
        {"pitch -1"}, {"key 8"}, {"key 1.5"}, {"key nan"}, {"meter 0 4"}, {"meter 4 6"},
        {"bpm 0 96"}, {"bpm 0 0 4"}, {"bpm 0 96 3"}, {"bpm nan 96 4"}, {"dyn 0 -1"}, {"dyn 0 inf"},
        {"dyn 0 3 -1 6 1"}, {"dyn 0 3 4"}, {"dyn 0 200"}, {"n_obj -1"}, {"n_obj 1.5"}, {"groupid nan"},
        {"gcount inf"}, {"grp -2"}, {"revise 1 2"}, {"debugger nan"}, {"wobble 1"}, {"off"}, {"rhy 16 8"},
        {"slave"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stream);
        Fixture f;
        // Each case starts with a piece half built, so a refused value that disturbed the pending
        // fields would show. The piece held before it is a rest, so "slave" finds no note to join.
        f.feed(k44 + "pitch 60;" + rest(4, 1) + "n_obj 1; tuple 0; rhy 16;");
        auto before = std::make_unique<en::Score>();
        // Copying the bytes takes padding along, so an untouched score compares equal, even where
        // a field holds NaN. The comparison covers what lies inside the Score itself, so state
        // reached through a pointer would escape it.
        std::memcpy(static_cast<void *>(before.get()), f.s.get(), sizeof(en::Score));
        f.feed(c.stream);
        EXPECT_EQ(f.errors.size(), 1u);
        EXPECT_EQ(std::memcmp(before.get(), f.s.get(), sizeof(en::Score)), 0);
    }
}

TEST(engrave_bounds, a_piece_without_its_value_is_not_kept) {
    Fixture f;
    // The first piece is completed by off without a dur, the second by rest without a rhyrest.
    // Each is dropped with its own error line, and nothing of either may leak into the quarter
    // after them.
    f.feed(k44 + "n_obj 1; tuple 0; rhy 16; off 0;" + "n_obj 2; tuple 0; dur 1; rest 0;" + note(4, 1));
    EXPECT_EQ(f.held(), "[4/4] 71:1/4");
    EXPECT_EQ(f.errors.size(), 2u);
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The result has to be returned, as it is the exit code that tells the caller whether a test
    // failed.
    return RUN_ALL_TESTS();
}
