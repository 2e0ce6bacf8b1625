#!/usr/bin/env bash
# morvelle-render from the outside: its options, its pictures, its errors and exit codes.
set -u
render="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # check <description> <expected exit code> <command...>
    local what="$1" want="$2"
    shift 2
    "$@" >"$work/out" 2>"$work/err"
    local got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAIL: $what: exit $got, wanted $want"; sed 's/^/  /' "$work/err"
        failures=$((failures + 1))
    fi
}
expect_in_err() {  # expect_in_err <description> <text>
    if ! grep -q -- "$2" "$work/err"; then
        echo "FAIL: $1: stderr lacks '$2'"; sed 's/^/  /' "$work/err"
        failures=$((failures + 1))
    fi
}
png_size() { python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); print('%dx%d' % struct.unpack('>II', d[16:24]))" "$1"; }

check "a short run writes its last frame" 0 "$render" --size 96x64 --ticks 20 --out "$work/last.png"
expect_in_err "summary" "20 ticks on 96x64"
[ "$(png_size "$work/last.png")" = "96x64" ] || { echo "FAIL: --out size is $(png_size "$work/last.png")"; failures=$((failures + 1)); }

check "frames every F ticks" 0 "$render" --size 32x24 --ticks 30 --every 10 --frames "$work/frames"
count=$(ls "$work/frames" | wc -l)
[ "$count" -eq 3 ] || { echo "FAIL: $count frames, wanted 3"; failures=$((failures + 1)); }

check "an animated GIF" 0 "$render" --size 32x24 --ticks 30 --every 10 --gif "$work/a.gif"
head -c 6 "$work/a.gif" | grep -q GIF89a || { echo "FAIL: not a GIF"; failures=$((failures + 1)); }

check "the same seed renders the same picture" 0 "$render" --size 64x48 --clock 4242 --ticks 50 --out "$work/one.png"
check "again" 0 "$render" --size 64x48 --clock 4242 --ticks 50 --out "$work/two.png"
cmp -s "$work/one.png" "$work/two.png" || { echo "FAIL: two runs with one seed differ"; failures=$((failures + 1)); }

check "a desktop picture is fitted to the screen" 0 "$render" --size 40x30 --desktop "$work/last.png" --ticks 5 --out "$work/fit.png"
[ "$(png_size "$work/fit.png")" = "40x30" ] || { echo "FAIL: fitted size"; failures=$((failures + 1)); }

check "the options file is read from --config-dir" 0 "$render" --size 32x24 --ticks 10 --config-dir "$work/cfg"

for bad in "--size 0x10" "--size 10" "--size 9000x10" "--ticks -1" "--ticks x" "--every 0" "--bogus 1" "--out"; do
    # shellcheck disable=SC2086
    check "bad arguments: $bad" 2 "$render" $bad
    expect_in_err "usage for $bad" "usage: morvelle-render"
done

echo "not a picture" >"$work/bad.png"
check "an unreadable desktop file" 1 "$render" --desktop "$work/bad.png" --ticks 1
expect_in_err "names the file" "bad.png"
check "a missing desktop file" 1 "$render" --desktop "$work/none.png" --ticks 1
check "an output that cannot be written" 1 "$render" --size 8x8 --ticks 1 --out "$work/no/such/dir/x.png"

mkfifo "$work/fifo"
check "a FIFO as the desktop picture is refused at once" 1 timeout 20 "$render" --desktop "$work/fifo" --ticks 1
expect_in_err "says what the desktop file is" "fifo\": it is a FIFO, not a regular file"

# The most memory a run held at once, in KiB. It counts Python's own until the exec, so only runs
# bigger than that are measured. AddressSanitizer, where built in, is told to hold no freed memory.
peak_kib() { ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0" python3 -c "import resource,subprocess,sys; subprocess.run(sys.argv[1:], stderr=subprocess.DEVNULL, check=True); print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)" "$@"; }
# A run without --out holds four screens (the screen, the saver's picture of it, the bits under
# its window, the desktop's own picture); the last tick is copied only to be written. Between
# 1024x1024 and 2048x2048 a screen grows by 12 MiB.
grown=$(( $(peak_kib "$render" --size 2048x2048 --ticks 1) - $(peak_kib "$render" --size 1024x1024 --ticks 1) ))
[ "$grown" -lt $((12 * 1024 * 9 / 2)) ] || { echo "FAIL: a run without --out grew by $grown KiB, more than four screens"; failures=$((failures + 1)); }

# Outputs: a symbolic link is followed, a FIFO or a terminal is written in place, and a folder
# that does not exist is reported before the first tick, when no frame is written yet.
mkdir "$work/real"
ln -s "$work/real/picture.png" "$work/link.png"
: >"$work/real/picture.png"
check "--out through a symbolic link" 0 "$render" --size 16x12 --ticks 2 --out "$work/link.png"
[ -L "$work/link.png" ] || { echo "FAIL: the link was replaced"; failures=$((failures + 1)); }
[ "$(png_size "$work/real/picture.png")" = "16x12" ] || { echo "FAIL: the link's file was not written"; failures=$((failures + 1)); }

mkfifo "$work/pipe.png"
timeout 20 cat "$work/pipe.png" >"$work/piped.png" &
reader=$!
check "--out into a FIFO" 0 timeout 20 "$render" --size 16x12 --ticks 2 --out "$work/pipe.png"
wait "$reader"
[ -p "$work/pipe.png" ] || { echo "FAIL: the FIFO was replaced"; failures=$((failures + 1)); }
[ "$(png_size "$work/piped.png" 2>/dev/null)" = "16x12" ] || { echo "FAIL: nothing came through the FIFO"; failures=$((failures + 1)); }

"$render" --size 16x12 --ticks 20 --every 10 --gif /dev/stdout 2>"$work/err" | head -c 6 >"$work/head"
grep -q GIF89a "$work/head" || { echo "FAIL: --gif /dev/stdout into a pipe"; sed 's/^/  /' "$work/err"; failures=$((failures + 1)); }

echo precious >"$work/victim"
ln -s "$work/victim" "$work/planted.png.tmp"
check "--out beside a planted link" 0 "$render" --size 16x12 --ticks 2 --out "$work/planted.png"
[ "$(cat "$work/victim")" = precious ] || { echo "FAIL: the planted link was followed"; failures=$((failures + 1)); }

check "--out into a missing folder" 1 "$render" --size 16x12 --ticks 30 --every 1 --frames "$work/early" --out "$work/missing/x.png"
expect_in_err "names the missing folder" "the folder \"$work/missing\" does not exist"
[ -z "$(ls -A "$work/early" 2>/dev/null)" ] || { echo "FAIL: frames were drawn before the missing folder was reported"; failures=$((failures + 1)); }
check "--gif into a missing folder" 1 "$render" --size 16x12 --ticks 30 --every 1 --frames "$work/early" --gif "$work/missing/x.gif"
expect_in_err "names the missing folder" "does not exist"

umask 022
check "a GIF for all to read" 0 "$render" --size 8x8 --ticks 10 --every 10 --gif "$work/mode.gif"
[ "$(stat -c %a "$work/mode.gif")" = 644 ] || { echo "FAIL: the GIF's mode is $(stat -c %a "$work/mode.gif")"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "all render checks passed"
exit $((failures > 0))
