#!/bin/sh
# An Apple Silicon Mac runs no unsigned code: dlopen refuses an arm64
# plug-in whose pages do not match its signature. This reads the ad-hoc
# signature that the linker wrote into a thin arm64 Mach-O file (the code
# directory of the LC_CODE_SIGNATURE blob) and checks it page by page:
# ad-hoc, SHA-256, and every page's hash that of the bytes there now.
#   check_signature.sh OBJDUMP FILE
set -eu
objdump=$1
file=$2
name=$(basename "$file")

hex() { od -An -tx1 -j"$1" -N"$2" "$file" | tr -d ' \n'; }
u32() { echo $((0x$(hex "$1" 4))); }   # big-endian, as the signature is written
u8() { echo $((0x$(hex "$1" 1))); }

sig=$("$objdump" --macho --private-headers "$file" | awk '
  $1 == "cmd" { in_sig = ($2 == "LC_CODE_SIGNATURE") }
  in_sig && $1 == "dataoff" { off = $2 }
  in_sig && $1 == "datasize" { size = $2 }
  END { if (off != "") print off, size }')
[ -n "$sig" ] || { echo "$name has no code signature"; exit 1; }
set -- $sig
blob=$1
[ "$(hex "$blob" 4)" = fade0cc0 ] || { echo "$name: the signature is no embedded signature blob"; exit 1; }

# The blob's index: (type, offset) pairs; type 0 is the code directory.
count=$(u32 $((blob + 8)))
cd=""
i=0
while [ $i -lt "$count" ]; do
  if [ "$(u32 $((blob + 12 + 8 * i)))" = 0 ]; then
    cd=$((blob + $(u32 $((blob + 16 + 8 * i)))))
  fi
  i=$((i + 1))
done
[ -n "$cd" ] && [ "$(hex "$cd" 4)" = fade0c02 ] || { echo "$name: the signature has no code directory"; exit 1; }

flags=$(u32 $((cd + 12)))
hashes=$((cd + $(u32 $((cd + 16)))))
slots=$(u32 $((cd + 28)))
limit=$(u32 $((cd + 32)))
hashsize=$(u8 $((cd + 36)))
hashtype=$(u8 $((cd + 37)))
page=$((1 << $(u8 $((cd + 39)))))
ident=$(dd if="$file" bs=1 skip=$((cd + $(u32 $((cd + 20))))) count=200 2>/dev/null | tr '\0' '\n' | head -n 1)

fail=0
[ $((flags & 2)) = 2 ] || { echo "$name: the signature is not ad-hoc (flags $flags)"; fail=1; }
[ "$hashtype" = 2 ] && [ "$hashsize" = 32 ] || { echo "$name: the pages are not hashed with SHA-256"; fail=1; }
[ $((slots * page)) -ge "$limit" ] || { echo "$name: $slots pages of $page bytes do not cover $limit bytes of code"; fail=1; }
[ "$limit" = "$blob" ] || { echo "$name: the signature covers $limit bytes, not everything before it ($blob)"; fail=1; }
i=0
while [ $fail = 0 ] && [ $i -lt "$slots" ]; do
  len=$page
  [ $(((i + 1) * page)) -le "$limit" ] || len=$((limit - i * page))
  want=$(hex $((hashes + 32 * i)) 32)
  got=$(tail -c +$((i * page + 1)) "$file" | head -c "$len" | sha256sum | cut -c1-64)
  [ "$want" = "$got" ] || { echo "$name: page $i does not match its signature"; fail=1; }
  i=$((i + 1))
done
[ $fail = 0 ] && echo "$name: ad-hoc signature \"$ident\", $slots pages of $page bytes, every page matches"
exit $fail
