#!/usr/bin/env python3
"""End-to-end tests of the saver's supervisor: `morvelle /s` under Xvfb, whose saver process dies.

A saver killed with SIGSEGV or SIGKILL leaves the screen covered with its last frame, the input
held, and a new saver that needs the password again; a saver that cannot start at all gives the
screen back; a stop signal to the supervisor ends both. The driver (driver.py) says how to run a
case.
"""
import os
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
        except FileNotFoundError:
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
            share = colour_count(shot, MAGENTA) / (driver.WIDTH * driver.HEIGHT)
            for pid in saver_processes(saver):
                os.kill(pid, signal.SIGCONT)
            check("not handed over" not in saver.errors(),
                  f"the saver got no picture: {saver.errors()!r}")
            check(share > 0.5, f"the desktop is not what the saver shows: {share:.3f} of it")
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
