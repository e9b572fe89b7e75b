#!/bin/sh
# cmake --install: into a fresh HOME the library folder lands in
# ~/.local/lib/pd/extra/quirnel, where Pd finds it with
# [declare -path quirnel]; with --prefix P it lands in P/lib/pd/extra.
#   check_install.sh BUILDDIR LIBDIR SOURCEDIR [PD ENDING]
# (LIBDIR: the library folder that BUILDDIR assembles; PD and ENDING, as
# for open_library.sh, the Pd that opens it and its plug-ins' ending)
set -eu
build=$1 folder=$2 src=$3
shift 3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/home"
HOME=$tmp/home cmake --install "$build" >/dev/null
lib=$tmp/home/.local/lib/pd/extra/quirnel
[ -f "$lib/quirnel-meta.pd" ] || { echo "nothing installed in $lib"; exit 1; }
# the installed folder is the build's folder, file for file
if ! diff -r "$folder" "$lib"; then echo "installed folder differs from $folder"; exit 1; fi
"$(dirname "$0")/open_library.sh" "$tmp/home" "$lib" "$src/abstractions" "$@"

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
diff -r "$folder" "$tmp/prefix/lib/pd/extra/quirnel" \
  || { echo "--prefix did not install the folder in PREFIX/lib/pd/extra"; exit 1; }
echo "installed and opened"
