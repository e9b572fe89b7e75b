#!/bin/sh
# Transcription benchmark: abcmidi's example tunes played with timing noise
# (sigma 0, 5, 10 and 20 ms) and a slow tempo drift at two tempi, written
# down by [quirnel_transcribe] in pd -batch and by MuseScore 3's MIDI
# import, both scored against the tunes. Installs what it needs (apt-get,
# sudo when not root); a few minutes. Extra arguments go to the benchmark,
# e.g. --detail for a line per tune, --no-peer to leave MuseScore out.
set -eu
cd "$(dirname "$0")/.."
QUIRNEL_EXTRA_PACKAGES="musescore3 ${QUIRNEL_EXTRA_PACKAGES:-}" ./scripts/build.sh >/dev/null
exec timeout -k 10 3600 /usr/bin/python3 bench/transcribe/bench.py build "$@"
