#!/bin/sh
# Builds everything and runs every test (scripts/quirnel test): the Linux
# build's tests of every kind (unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the cases in the real Pd host, the checks,
# the fuzz corpus); then each other platform's build and checks (Windows
# under Wine, ARM Linux under qemu, macOS's Mach-O files); then the library
# folder and the deken package with every platform's plug-ins.
exec "$(dirname "$0")/quirnel" test "$@"
