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

# Command lines that cannot be run: exit 2, a line that names what is wrong, the short usage,
# and nothing on stdout.
while IFS='|' read -r arguments message; do
    [ -n "$arguments" ] || continue
    # shellcheck disable=SC2086
    check "refused: $arguments" 2 "$render" $arguments
    expect_in_err "the reason for $arguments" "$message"
    expect_in_err "usage for $arguments" "usage: morvelle-render"
    [ -s "$work/out" ] && { echo "FAIL: $arguments wrote on stdout"; failures=$((failures + 1)); }
done <<'CASES'
--size 0x10|--size needs a whole number from 1 to 8192, not '0'
--size 10|--size needs WxH, not '10'
--size=9000x10|--size needs a whole number from 1 to 8192, not '9000'
--ticks -1|--ticks needs a whole number from 1 to 100000000, not '-1'
--ticks=x|--ticks needs a whole number
--every 0|--every needs a whole number
--foo|unknown option '--foo'
--foo=1|unknown option '--foo'
--bogus 1|unknown option '--bogus'
-x|unknown option '-x'
--=x|unknown option '--=x'
--out|--out needs a value
--ticks 5 --size|--size needs a value
--out=|--out needs a name, not an empty one
--help=1|--help takes no value
--version=1|--version takes no value
--e 5|'--e' could be --effect or --every
stray|unexpected argument 'stray'
--ticks 5 stray --out x.png|unexpected argument 'stray'
--ticks 5 -- stray|unexpected argument 'stray'
-|unexpected argument '-'
--effect melt|--effect needs scroll, drip, smear, crumble, bands, peel, pinch or 0 to 6, not 'melt'
--effect 7|not '7'
--effect -1|not '-1'
--effect peel --clock 5|--effect and --clock both choose the clock
--clock=5 --effect=1|--effect and --clock both choose the clock
CASES

# --help and --version answer on stdout with exit 0, and say nothing on stderr.
for help in --help -h --he; do
    check "$help" 0 "$render" $help
    [ -s "$work/err" ] && { echo "FAIL: $help wrote on stderr"; failures=$((failures + 1)); }
    for option in --size --desktop --clock --effect --ticks --minute-every --config-dir --out \
                  --frames --gif --every --help --version; do
        grep -q -- "$option=\?" "$work/out" || { echo "FAIL: $help does not tell of $option"; failures=$((failures + 1)); }
    done
    grep -q "lowest clock" "$work/out" || { echo "FAIL: $help does not say how --effect chooses"; failures=$((failures + 1)); }
done
# The manual page tells of every option that --help does.
check "--help for the manual page" 0 "$render" --help
for option in $(grep -o -- '--[a-z-]*' "$work/out" | sort -u); do
    grep -q -- "^\.B[IR]* .*${option//-/\\\\-}" "$(dirname "$0")/../../docs/morvelle-render.1.in" ||
        { echo "FAIL: the manual page does not tell of $option"; failures=$((failures + 1)); }
done
version=$(sed -n 's/^project(morvelle VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
check "--version" 0 "$render" --version
[ "$(cat "$work/out")" = "morvelle-render $version" ] || { echo "FAIL: --version says '$(cat "$work/out")', wanted 'morvelle-render $version'"; failures=$((failures + 1)); }

# A value after "=" or in the next argument, and an option shortened, are the same command line.
check "values in the next argument" 0 "$render" --size 40x30 --clock 77 --ticks 25 --out "$work/apart.png"
check "values after =" 0 "$render" --size=40x30 --clock=77 --ticks=25 --out="$work/joined.png"
check "options shortened" 0 "$render" --si 40x30 --cl 77 --ti=25 --ou "$work/short.png"
[ "$(png_size "$work/joined.png")" = "40x30" ] || { echo "FAIL: --size=40x30 gave $(png_size "$work/joined.png")"; failures=$((failures + 1)); }
cmp -s "$work/apart.png" "$work/joined.png" || { echo "FAIL: --opt=value and --opt value differ"; failures=$((failures + 1)); }
cmp -s "$work/apart.png" "$work/short.png" || { echo "FAIL: shortened options differ"; failures=$((failures + 1)); }

# --effect: the first effect run is the one asked for, by name or number, and the run is that of
# the lowest clock whose seed draws it first. That clock comes from the generator's rule: the
# seed is the clock's low 16 bits modulo 200, the effect the first number drawn modulo 7.
lowest_clock() { python3 -c "
import sys
for clock in range(1 << 16):
    state = ((clock & 0xFFFF) % 200 * 214013 + 2531011) & 0xFFFFFFFF
    if (state >> 16 & 0x7FFF) % 7 == int(sys.argv[1]):
        print(clock); break" "$1"; }
number=0
for effect in scroll drip smear crumble bands peel pinch; do
    clock=$(lowest_clock $number)
    shown=$effect; [ "$effect" = bands ] && shown="falling bands"
    check "--effect $effect" 0 "$render" --size 48x32 --ticks 40 --effect "$effect" --out "$work/effect.png"
    expect_in_err "--effect $effect runs it first" "effects run: $shown;"
    expect_in_err "--effect $effect names its clock" "--effect $effect is --clock $clock$"
    check "--clock $clock" 0 "$render" --size 48x32 --ticks 40 --clock "$clock" --out "$work/clock.png"
    cmp -s "$work/effect.png" "$work/clock.png" || { echo "FAIL: --effect $effect is not --clock $clock"; failures=$((failures + 1)); }
    check "--effect=$number" 0 "$render" --size 48x32 --ticks 40 --effect=$number --out "$work/number.png"
    cmp -s "$work/effect.png" "$work/number.png" || { echo "FAIL: --effect $number is not --effect $effect"; failures=$((failures + 1)); }
    number=$((number + 1))
done

# Without an output the run goes on, and says that it writes nothing; with one it does not say so.
check "a run without an output" 0 "$render" --size 16x16 --ticks 3
expect_in_err "a run without an output says so" "nothing will be written"
for output in "--out $work/o.png" "--gif $work/o.gif" "--frames $work/o"; do
    # shellcheck disable=SC2086
    check "a run with $output" 0 "$render" --size 16x16 --ticks 3 $output
    grep -q "nothing will be written" "$work/err" && { echo "FAIL: $output said nothing would be written"; failures=$((failures + 1)); }
done

# The progress line: only on a terminal, only after a second. Where stderr is a file, a long run
# prints none (it is stopped after two seconds).
check "a long run with stderr in a file" 124 timeout 2 "$render" --size 64x48 --ticks 100000000
grep -q "left" "$work/err" && { echo "FAIL: a progress line went to a file"; sed 's/^/  /' "$work/err"; failures=$((failures + 1)); }
python3 - "$render" <<'PYTHON' || failures=$((failures + 1))
import os, pty, re, select, subprocess, sys, time

render = sys.argv[1]
progress = re.compile(rb"morvelle-render: (\d+) of (\d+) ticks, (?:\d+:)?\d+:\d\d left")

def run_on_terminal(arguments, stop_after_lines=None, timeout=60):
    """Runs render with stderr on a terminal; returns what it showed there and when."""
    controller, terminal = pty.openpty()
    started = time.monotonic()
    child = subprocess.Popen([render, *arguments], stdout=subprocess.DEVNULL, stderr=terminal)
    os.close(terminal)
    shown, lines = b"", []
    while time.monotonic() - started < timeout:
        if not select.select([controller], [], [], 0.1)[0]:
            if child.poll() is not None: break
            continue
        try:
            chunk = os.read(controller, 4096)
        except OSError:  # the terminal closed with the child
            break
        if not chunk: break
        shown += chunk
        while len(lines) < len(progress.findall(shown)):
            lines.append(time.monotonic() - started)
        if stop_after_lines and len(lines) >= stop_after_lines:
            break
    child.kill()
    child.wait()
    os.close(controller)
    return shown, lines

def fail(what, shown):
    print("FAIL:", what)
    print("  ", shown[-600:])
    sys.exit(1)

# A long run shows ticks done, of how many and the time left, from its first second on.
shown, lines = run_on_terminal(["--size", "64x48", "--ticks", "100000000"], stop_after_lines=3)
found = progress.findall(shown)
if len(found) < 3: fail("a long run on a terminal showed no progress line", shown)
if lines[0] < 1.0: fail("a progress line came %.2f s after the start" % lines[0], shown)
done = [int(d) for d, total in found]
if any(total != b"100000000" for d, total in found) or done != sorted(done) or done[0] <= 0:
    fail("the progress lines do not count the ticks up to 100000000", shown)

# A short run on a terminal shows none.
shown, _ = run_on_terminal(["--size", "64x48", "--ticks", "5"])
if b"left" in shown or b"5 ticks on 64x48" not in shown:
    fail("a short run on a terminal", shown)

# A run of about two seconds blanks its progress line before the summary.
ticks = int(done[-1] / lines[2] * 2.5)
shown, _ = run_on_terminal(["--size", "64x48", "--ticks", str(ticks)])
if not re.search(rb"left\r +\rmorvelle-render: %d ticks on 64x48" % ticks, shown):
    fail("the progress line is not blanked before the summary", shown)
PYTHON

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
