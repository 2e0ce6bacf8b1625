#!/usr/bin/env python3
"""End-to-end tests of the saver's supervisor: `morvelle /s` under Xvfb, whose saver process dies.

A saver killed with SIGSEGV or SIGKILL leaves the screen covered with its last frame, the input
held, and a new saver that needs the password again and gets the keys typed while it started; a
saver that cannot start at all gives the screen back; a stop signal to the supervisor ends both;
a root window that grows (in a nested Xephyr) is covered whole. The driver (driver.py) says how to
run a case.
"""
import os
import shutil
import signal
import subprocess
import sys
import time

from driver import check, colour_count, equal_share
from password_e2e import PROTECTED_WITH_12, protected_saver, show_prompt
from screen_e2e import EventWatcher, check_held, start_saver
import driver

PROGRAMS = ("morvelle", "rival")

MAGENTA = (255, 0, 255)  # the desktop once the saver has its picture; no effect draws it


def saver_processes(program):
    """The saver processes under the supervisor; the program itself when it has none."""
    pid = program.process.pid
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        children = [int(child) for child in f.read().split()]
    return children or [pid]


def wait_ended(pid, timeout=2.0):
    """Until the process has died (a zombie its parent has not reaped yet, or gone)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return
        except (FileNotFoundError, ProcessLookupError):  # reaped before or while it is read
            return
        time.sleep(0.01)
    raise driver.Failure(f"process {pid} did not die")


def paint_desktop(x, colour):
    """Paints the root window, under the cover: what a saver's death must not show."""
    path = os.path.join(x.workdir, "changed-desktop.png")
    subprocess.run(["convert", "-size", f"{driver.WIDTH}x{driver.HEIGHT}",
                    "xc:rgb({},{},{})".format(*colour), path], check=True)
    x.run(["display", "-window", "root", path], check_code=False)


def saver_dies_and_comes_back(context, number):
    """The saver of a protected run dies of the signal: the screen keeps its last frame and
    shows nothing of the desktop, the input stays held, and ending needs the password."""
    x = context.x
    watcher = EventWatcher(x)
    saver = None
    try:
        x.keys("b")
        before = watcher.key_presses()
        check(before >= 1, "the watching client does not see keys at all")
        saver = protected_saver(context, PROTECTED_WITH_12)
        time.sleep(1.0)  # the effect at work
        paint_desktop(x, MAGENTA)
        supervisor = saver.process.pid
        dying = saver_processes(saver)[0]

        # Frozen, so that the screenshots show the moment of the death and nothing after it.
        if dying != supervisor:
            os.kill(supervisor, signal.SIGSTOP)
        os.kill(dying, signal.SIGSTOP)
        last_frame = x.screenshot("last-frame")
        os.kill(dying, number)
        os.kill(dying, signal.SIGCONT)
        wait_ended(dying)
        after_death = x.screenshot("after-death")
        check(colour_count(after_death, MAGENTA) == 0, "the desktop showed when the saver died")
        share = equal_share(after_death, last_frame)
        check(share == 1.0, f"the last frame did not stay: {share:.4f} of it is left")
        os.kill(supervisor, signal.SIGCONT)

        # A new saver, from the desktop as it was at the start, and never the desktop itself.
        for shot in range(5):
            path = x.screenshot(f"restarted-{shot}")
            check(colour_count(path, MAGENTA) == 0, f"the desktop showed in screenshot {shot}")
            time.sleep(0.1)
        check(saver.process.poll() is None, f"the supervisor ended ({saver.errors()})")
        check(saver_processes(saver) != [dying], "no new saver was started")
        check_held(context, "after the saver died")
        show_prompt(x, saver)  # a key asks for the password again
        check(watcher.key_presses() == before, "a key pressed after the death reached xev")
        x.keys("1", "2", "Return", delay=40)
        code = saver.wait_exit(2.0)
        check(code == 0, f"the right password gave exit code {code} ({saver.errors()})")
        check(not x.window_viewable(), "the cover is still on the screen")
        check(f"the saver died (signal {number}" in saver.errors(),
              f"the death is not named on stderr: {saver.errors()!r}")
    finally:
        if saver:
            saver.stop()
        watcher.close()


def case_saver_segv_keeps_the_screen(context):
    saver_dies_and_comes_back(context, signal.SIGSEGV)


def case_saver_kill_keeps_the_screen(context):
    saver_dies_and_comes_back(context, signal.SIGKILL)


def case_keys_typed_during_a_restart_reach_the_new_saver(context):
    """Keys typed after the saver died and before the supervisor has started the next one go to
    the new saver, in order: the key that asks for the password, then the password, end the
    run. The supervisor is stopped meanwhile, so that it reads them only once the saver is dead."""
    x = context.x
    saver = protected_saver(context, PROTECTED_WITH_12)
    supervisor = saver.process.pid
    try:
        dying = saver_processes(saver)[0]
        check(dying != supervisor, "no saver process under the supervisor")
        os.kill(supervisor, signal.SIGSTOP)
        try:
            os.kill(dying, signal.SIGKILL)
            wait_ended(dying)
            x.keys("a", "1", "2", "Return", delay=40)
        finally:
            os.kill(supervisor, signal.SIGCONT)
        code = saver.wait_exit(5.0)
        check(code == 0, f"the keys typed during the restart gave exit code {code} "
                         f"({saver.errors()!r})")
        check("the saver died (signal 9" in saver.errors(),
              f"the death is not named on stderr: {saver.errors()!r}")
        check(not x.window_viewable(), "the cover is still on the screen")
    finally:
        saver.stop()


def case_saver_that_cannot_start_gives_up(context):
    """A saver that dies as it starts is started five times, then the screen is given back with
    a line saying why."""
    x = context.x
    x.write_config("control.ini", PROTECTED_WITH_12)
    saver = start_saver(context, extra_env={"MORVELLE_TEST_SAVER_FAULT": "1"})
    try:
        code = saver.wait_exit(10.0)
        check(code is not None and code != 0, f"the supervisor did not give up: {code}")
        lines = saver.errors().splitlines()
        check(len([line for line in lines if "starting it again" in line]) == 4 and
              "the saver died 5 times within 10 seconds (last: signal 9" in lines[-1] and
              "giving the screen back" in lines[-1], f"not the lines expected: {lines}")
        check(not x.window_viewable(), "the cover is still on the screen")
        tries = x.run([context.path("rival"), "grab", "1"]).stdout.split()
        check(tries == ["keyboard=Success", "pointer=Success"], f"the input is held: {tries}")
    finally:
        saver.stop()


def case_desktop_handed_over_without_shared_memory(context):
    """Where the X server lacks MIT-SHM the supervisor still reads the desktop and hands it
    over: the saver shows it, not the built-in picture."""
    workdir = os.path.join(context.x.workdir, "no-shm")
    os.makedirs(workdir)
    x = driver.XServer(workdir, arguments=("-extension", "MIT-SHM"))
    try:
        paint_desktop(x, MAGENTA)
        saver = driver.Program(x, [context.path("morvelle"), "/s"])
        try:
            saver.wait_shown()
            time.sleep(0.5)
            for pid in saver_processes(saver):
                os.kill(pid, signal.SIGSTOP)
            shot = x.screenshot("no-shm")
            # The effects move the picture's pixels and paint black, and crumble blackens most
            # of this small screen in half a second: what is not black must be the desktop.
            shown = driver.WIDTH * driver.HEIGHT - colour_count(shot, (0, 0, 0))
            share = colour_count(shot, MAGENTA) / max(shown, 1)
            for pid in saver_processes(saver):
                os.kill(pid, signal.SIGCONT)
            check("not handed over" not in saver.errors(),
                  f"the saver got no picture: {saver.errors()!r}")
            check(shown > 0 and share > 0.5,
                  f"the desktop is not what the saver shows: {share:.3f} of what is not black")
        finally:
            saver.stop()
    finally:
        x.close()


def case_saver_started_during_a_long_grab_finds_its_cover(context):
    """The saver starts while the supervisor reads the desktop, which takes a while on a large
    screen: the cover it is named must already exist, or it dies and is started again."""
    workdir = os.path.join(context.x.workdir, "large")
    os.makedirs(workdir)
    x = driver.XServer(workdir, 3840, 2160)
    try:
        saver = driver.Program(x, [context.path("morvelle"), "/s"])
        try:
            saver.wait_shown()
            time.sleep(0.5)
            saver.process.send_signal(signal.SIGTERM)
            check(saver.wait_exit(2.0) == 128 + signal.SIGTERM, "not the exit code of SIGTERM")
            check(saver.errors() == "", f"the run did not go cleanly: {saver.errors()!r}")
        finally:
            saver.stop()
    finally:
        x.close()


def root_size(x):
    info = x.run(["xwininfo", "-root"]).stdout
    return tuple(int(info.split(f"{name}: ")[1].split()[0]) for name in ("Width", "Height"))


def shown_uncovered(path, old_size):
    """What the screenshot shows of the desktop, and what beyond the old size is not black."""
    data = driver.pixels(path)
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                          text=True, check=True).stdout.split()
    width = int(size[0])
    desktop = not_black = 0
    for i in range(0, len(data), 3):
        pixel = data[i:i + 3]
        desktop += pixel == bytes(MAGENTA)
        y, x = divmod(i // 3, width)
        not_black += (x >= old_size[0] or y >= old_size[1]) and pixel != b"\0\0\0"
    return desktop, not_black


def case_cover_follows_a_growing_root(context):
    """The root of a protected run grows, as when a monitor is plugged in: the cover grows with
    it at once, black where the saver does not draw, the input stays held, a saver that dies
    then starts on the whole of it, and the password still ends the run with 0."""
    if not shutil.which("Xephyr"):
        print("SKIP: missing Xephyr")
        raise SystemExit(driver.SKIP)
    workdir = os.path.join(context.x.workdir, "nested")
    os.makedirs(workdir)
    x = driver.XServer(workdir, nested_in=context.x)
    nested = driver.Context(x, context.paths)
    try:
        old_size = root_size(x)
        x.write_config("control.ini", PROTECTED_WITH_12)
        saver = driver.Program(x, [context.path("morvelle"), "/s"])
        saver.wait_shown()
        time.sleep(0.5)
        # Under the cover, tiled over the root as it grows: the desktop a hole would show.
        paint_desktop(x, MAGENTA)
        window = context.x.window_id("Xephyr")
        grown = (1000, 700)
        context.x.run(["xdotool", "windowsize", window, *map(str, grown)])
        end = time.monotonic() + 3.0
        while root_size(x) != grown:
            check(time.monotonic() < end, f"Xephyr's root stayed {root_size(x)}")
            time.sleep(0.02)
        time.sleep(0.3)
        for shot in range(3):
            desktop, not_black = shown_uncovered(x.screenshot(f"grown-{shot}"), old_size)
            check(desktop == 0, f"{desktop} pixels of the desktop showed in screenshot {shot}")
            check(not_black == 0, f"{not_black} pixels beyond the old screen are not black")
            time.sleep(0.1)
        check(saver.process.poll() is None, f"the supervisor ended ({saver.errors()})")
        check_held(nested, "after the root grew")

        # A saver started on the grown cover is of its size, from the desktop as it was.
        dying = saver_processes(saver)[0]
        os.kill(dying, signal.SIGKILL)
        wait_ended(dying)
        time.sleep(1.0)
        check("not handed over" not in saver.errors(),
              f"the new saver got no picture: {saver.errors()!r}")
        desktop, _ = shown_uncovered(x.screenshot("restarted"), grown)
        check(desktop == 0, f"{desktop} pixels of the desktop showed after the restart")
        check_held(nested, "after the saver on the grown cover started")

        x.keys("a", delay=40)
        time.sleep(0.5)
        check(saver.process.poll() is None, f"a key ended a protected saver ({saver.errors()})")
        x.keys("1", "2", "Return", delay=40)
        code = saver.wait_exit(2.0)
        check(code == 0, f"the right password gave exit code {code} ({saver.errors()})")
    finally:
        x.close()


def case_stop_signal_ends_the_saver_too(context):
    """SIGTERM to the supervisor ends its saver as well, and gives the screen back."""
    x = context.x
    saver = start_saver(context)
    try:
        saver.wait_shown()
        time.sleep(0.5)
        children = saver_processes(saver)
        check(children != [saver.process.pid], "no saver process under the supervisor")
        saver.process.send_signal(signal.SIGTERM)
        check(saver.wait_exit(2.0) == 128 + signal.SIGTERM, "not the exit code of SIGTERM")
        for pid in children:
            check(not os.path.exists(f"/proc/{pid}"), f"the saver {pid} is still there")
        check(not x.window_viewable(), "the cover is still on the screen")
    finally:
        saver.stop()


if __name__ == "__main__":
    sys.exit(driver.main(sys.modules[__name__]))
