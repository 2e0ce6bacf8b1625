#!/usr/bin/env bash
# The build's fence around the program: the check passes on the real program, and on a program
# that includes a platform header, SDL or a system header it fails, naming each of those lines
# and none of the allowed ones.
set -u
check=$1 source=$2
failures=0
fence() { cmake -DPROGRAM_DIR="$1" -DAPI_DIR="$source/platform/include" -P "$check" 2>&1; }

fence "$source/program" >/dev/null || { echo "FAIL: the real program does not pass"; failures=$((failures + 1)); }

if out=$(fence "$source/tests/build/fence_fixture"); then
    echo "FAIL: a program that includes platform internals passed"; failures=$((failures + 1))
fi
for bad in '"../../platform/gdi/surface.h"' '<SDL.h>' '<unistd.h>'; do
    grep -qF "effect_sneaky.cpp: #include $bad" <<<"$out" || { echo "FAIL: $bad not named"; failures=$((failures + 1)); }
done
for good in '<win16.h>' '<cstdint>' '"effects/effects.h"'; do
    ! grep -qF "#include $good" <<<"$out" || { echo "FAIL: $good refused"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] && echo "the fence holds"
exit $((failures > 0))
