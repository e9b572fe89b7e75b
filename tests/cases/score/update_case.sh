#!/bin/sh
# Writes what the view draws for a case into the case's expected elements,
# for a drawing that has been looked at (tests/cases/score/case_patch.sh and
# tools/render.sh) and found right; the case's messages, stream and
# console lines stay.
#   update_case.sh BUILD_DIR CASE.case
set -eu
build=$1 case=$2
got=$(mktemp)
trap 'rm -f "$got"' EXIT
QUIRNEL_CASE_GOT=$got "$(dirname "$0")/run_case.sh" "$build" "$case" >/dev/null 2>&1 || true
python3 - "$case" "$got" <<'PY'
import sys
case, got = sys.argv[1], sys.argv[2]
lines = open(case).read().split('\n')
i = lines.index('expect:')
j = i + 1
while j < len(lines) and lines[j] not in ('stream:', 'console:'):
    j += 1
drawn = [l for l in open(got).read().split('\n') if l]
open(case, 'w').write('\n'.join(lines[:i + 1] + drawn + lines[j:]).rstrip('\n') + '\n')
PY
