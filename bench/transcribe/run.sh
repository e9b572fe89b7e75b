#!/bin/sh
# Transcription benchmark: tunes performed as a player would and written
# down by [quirnel_transcribe] (in pd -batch, logical time) and, from the
# same performance as a sequencer's MIDI file, by MuseScore 3's MIDI
# import; both scored against the tunes as written.
#
# Tunes, reported apart: abcmidi's example tunes, seeded generated tunes
# (2/4 to 12/8, 32nds to whole notes, dots, ties, rests, triplets, chords,
# pickups, meter changes), and a held-back set (abcm2ps's example tunes)
# that no rule is tuned on. Conditions: 'exact' (played exactly in time)
# and onset noise of 0, 5, 10 and 20 ms with a +-3 % tempo drift, chords
# spread up to 30 ms, meter messages up to 30 ms off the bar line, each
# phrase legato, normal or staccato; tempi 90 and 140.
#
# Figures: % of notes with the right value, the right tied pieces, the
# right place (bar and place in it), % of bars exactly right, and by family
# of note (long, dotted, tied over the bar line, before a rest, triplet,
# chord note, after a meter change, last note); ours and MuseScore's side
# by side, and where each wins.
#
# Usage: scripts/quirnel bench transcribe [options]   (--help for all),
# or bench/transcribe/run.sh BUILD [options] to play through another build
#   --jobs 8            performances side by side (the default run, 3250
#                       performances, takes about two minutes with 8)
#   --draws N           performances of each tune at each tempo and
#                       condition (default 5; 1 with --check)
#   --set heldback      one set only (abc, gen, heldback)
#   --no-peer           leave MuseScore out
#   --detail            a line per tune and condition
#   --seed K            another draw of the performances
#   --gen-seed K        another draw of the generated tunes
#   --check             play exactly; exit 1 unless every note is right
# scripts/quirnel installs what it needs (apt-get, sudo when not root):
# musescore3 and abcm2ps besides the build's own packages.
set -eu
build=$1
shift
cd "$(dirname "$0")/../.."
case " $* " in
  *" --help "*|*" -h "*)
    sed -n '2,/^set -eu/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'
    echo
    exec /usr/bin/python3 bench/transcribe/bench.py --help ;;
esac
exec timeout -k 10 3600 /usr/bin/python3 bench/transcribe/bench.py "$build" "$@"
