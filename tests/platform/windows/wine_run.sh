#!/bin/sh
# Runs a Windows program under Wine in the build's own Wine folder, without
# Wine's diagnostics; the program's exit code is the result. With --init it
# prepares that folder once, before the tests run side by side in it.
#   wine_run.sh WINE PREFIX --init | PROGRAM.exe ARGS...
set -eu
wine=$1
export WINEPREFIX=$2
shift 2
export WINEDEBUG=-all
# No .NET or HTML engine: console programs need neither, so Wine asks for none.
export WINEDLLOVERRIDES="mscoree,mshtml="
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=wineserver

if [ "$1" = --init ]; then
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot --init >"$WINEPREFIX/init.log" 2>&1 || { cat "$WINEPREFIX/init.log"; exit 1; }
  fi
  "$server" -w
  echo "Wine folder ready: $WINEPREFIX"
  exit 0
fi

# Our programs always print a summary line: a failure with no output at all
# means that Wine did not start the program, which is no test result. That
# is told as such and tried once more.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for try in 1 2; do
  status=0
  "$wine" "$@" >"$out" 2>&1 || status=$?
  cat "$out"
  if [ $status = 0 ] || [ -s "$out" ] || [ $try = 2 ]; then
    break
  fi
  echo "Wine did not start $(basename "$1") (exit status $status); trying once more"
  sleep 1
done
exit $status
