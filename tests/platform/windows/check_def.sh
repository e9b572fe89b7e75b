#!/bin/sh
# windows/pd.def (or the build's Pd64 list) lists exactly the host calls
# that the plug-ins import from the host's DLL of its LIBRARY line, all of
# them together: no call is missing, none is left over.
#   check_def.sh OBJDUMP pd.def PLUGIN.dll...
set -eu
objdump=$1
def=$2
shift 2
pd=$(awk '$1 == "LIBRARY" { print tolower($2) }' "$def")
listed=$(awk 'f && NF { print $1 } /^EXPORTS/ { f = 1 }' "$def" | sort -u)
used=$(for dll in "$@"; do
  "$objdump" -p "$dll" | awk -v pd="$pd" '
    /^\tDLL Name: / { dll = tolower($3); next }
    dll == pd && /^\t[0-9a-f]+\t/ { print $NF; next }
    /^\tDLL Name: / || /^The / { dll = "" }'
done | sort -u)
if [ "$listed" = "$used" ]; then
  echo "$(basename "$def") lists the $(echo "$used" | wc -l) host calls that the plug-ins use"
  exit 0
fi
echo "$(basename "$def") and the plug-ins' imports from $pd differ:"
printf '%s\n' "$listed" > "${TMPDIR:-/tmp}/quirnel-def.$$"
printf '%s\n' "$used" | diff "${TMPDIR:-/tmp}/quirnel-def.$$" - | sed -n 's/^< /  listed but unused: /p; s/^> /  used but unlisted: /p'
rm -f "${TMPDIR:-/tmp}/quirnel-def.$$"
exit 1
