#!/bin/sh
# No fused multiply-add in a plug-in's code. Scores are counted in 32-bit
# floats and compared exactly: a fused multiply-add rounds once where the
# source rounds twice, and a bar line could then fall one 64th elsewhere on
# an ARM board or a Mac than on a PC. -ffp-contract=off is what keeps them
# out; this is the check that it did.
#   check_no_fma.sh OBJDUMP PLUGIN [OBJDUMP OPTIONS...]
set -eu
objdump=$1
plugin=$2
shift 2
code=$("$objdump" -d "$@" "$plugin")
count=$(printf '%s\n' "$code" | grep -c '	' || true)
[ "$count" -gt 0 ] || { echo "$plugin: $objdump shows no code"; exit 1; }
# ARM64 fmadd/fmsub/fnmadd/fnmsub and the vector fmla/fmls, 32-bit ARM
# vfma/vfms/vfnma/vfnms, x86 vfmadd.../vfnmsub...
fused=$(printf '%s\n' "$code" | grep -E '	(fn?m(add|sub)|fml[as]|vfn?m[as]|vfn?m(add|sub)[a-z0-9]*)([.	 ]|$)' || true)
if [ -n "$fused" ]; then
  echo "$plugin has fused multiply-adds:"
  printf '%s\n' "$fused" | head -5
  exit 1
fi
echo "$plugin: $count instructions, no fused multiply-add"
