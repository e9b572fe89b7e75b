#!/bin/sh
# Runs a Windows program under Wine in the build's own Wine folder, without
# Wine's diagnostics; the program's exit code is the result. With --init it
# prepares that folder once (before the tests run side by side in it).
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
  if [ -f "$WINEPREFIX/system.reg" ]; then
    echo "Wine folder ready: $WINEPREFIX"
    exit 0
  fi
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot --init >"$WINEPREFIX/init.log" 2>&1 || { cat "$WINEPREFIX/init.log"; exit 1; }
  "$server" -w
  echo "Wine folder ready: $WINEPREFIX"
  exit 0
fi
exec "$wine" "$@"
