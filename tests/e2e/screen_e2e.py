#!/usr/bin/env python3
"""End-to-end tests of the saver on the screen: `morvelle /s` under Xvfb with real input.

Its frames, the rules that end it, one instance per display, signals, and its hold on the
keyboard and the pointer against a second client (rival_client.c). The driver (driver.py) says
how to run a case.
"""
import os
import signal
import subprocess
import sys
import time

from driver import WIDTH, HEIGHT, Failure, Program, check, check_nothing_left, equal_share
import driver

PROGRAMS = ("morvelle", "rival")


def start_saver(context, extra_env=None):
    """`morvelle /s` in the case's X server."""
    return context.start("morvelle", "/s", extra_env=extra_env)


def settle():
    # The grab is taken as the window maps; a moment more makes sure it is in force.
    time.sleep(0.3)


# --- Frames and the ending rules -------------------------------------------------------------

def case_first_frame_then_effect(context):
    """The first frame is the user's desktop; then the effect changes it."""
    x = context.x
    x.move_pointer(320, 240)
    best_share = 0.0
    for attempt in range(6):
        saver = start_saver(context)
        try:
            saver.wait_shown()
            # Frozen at once, so that the screenshot shows what the first ticks left.
            saver.process.send_signal(signal.SIGSTOP)
            first = x.screenshot(f"first-{attempt}")
            share = equal_share(first, x.picture)
            best_share = max(best_share, share)
            saver.process.send_signal(signal.SIGCONT)
            if share <= 0.9:
                # On a loaded machine a fast effect may have run for a while before the stop:
                # another run, which a first frame that is not the desktop never passes.
                continue
            time.sleep(2.0)
            later = x.screenshot(f"later-{attempt}")
            x.keys("space")
            check(saver.wait_exit(2) == 0, "the saver did not end on a key")
            if equal_share(later, first) < 1.0:
                return
            # An effect that draws nothing yet: try for another one.
            check(saver.read_stats()["presents"] == 0,
                  "the saver presented changes but the screen did not change")
        finally:
            saver.stop()
    check(best_share > 0.9,
          f"the first frame is not the desktop: at best {best_share:.3f} of it matches")
    raise Failure("no run showed the effect changing the picture")


def ends_on(context, action, description):
    x = context.x
    x.move_pointer(320, 240)
    saver = start_saver(context)
    try:
        saver.wait_shown()
        settle()
        start = time.monotonic()
        x.run(action)
        code = saver.wait_exit(1.0)
        check(code is not None,
              f"{description} did not end the saver within a second ({saver.errors()})")
        check(code == 0, f"{description} ended the saver with code {code}")
        check(time.monotonic() - start <= 1.0, f"{description} took over a second")
        check(not x.window_viewable(), "the saver window is still on the screen")
        check_nothing_left(saver)
    finally:
        saver.stop()


def case_key_ends(context):
    ends_on(context, ["xdotool", "key", "a"], "a key press")


def case_button_ends(context):
    ends_on(context, ["xdotool", "click", "1"], "a button press")


def case_move_4_ends(context):
    ends_on(context, ["xdotool", "mousemove_relative", "--", "4", "0"], "a movement of 4 pixels")


def case_move_3_does_not_end(context):
    x = context.x
    x.move_pointer(320, 240)
    saver = start_saver(context)
    try:
        saver.wait_shown()
        settle()
        x.run(["xdotool", "mousemove_relative", "--", "2", "1"])
        check(saver.wait_exit(1.5) is None, "a movement of 3 pixels ended the saver")
        x.keys("a")
        check(saver.wait_exit(1.0) == 0, "the saver did not end on a key afterwards")
    finally:
        saver.stop()


def second_saver_ends_at_once(context, second_display):
    """A second saver, on the display named so, ends at once with code 0; the first runs on and
    still owns the input."""
    x = context.x
    first = start_saver(context)
    second = None
    try:
        first.wait_shown()
        settle()
        second = start_saver(context, extra_env={"DISPLAY": second_display})
        check(second.wait_exit(2.0) == 0,
              f"the second saver, on {second_display}, did not end at once with code 0")
        check(first.process.poll() is None, "the first saver ended")
        check(x.window_viewable(), "the first saver's window went")
        x.keys("a")
        check(first.wait_exit(1.0) == 0, "the first saver no longer ends on a key")
    finally:
        first.stop()
        if second:
            second.stop()


def case_second_instance(context):
    second_saver_ends_at_once(context, context.x.display)


def case_second_instance_other_spelling(context):
    """One server under two names is one display: the second saver sees the first."""
    # The same Xvfb, reached through its socket's path rather than the default way.
    second_saver_ends_at_once(context, "unix:" + context.x.display[1:])


def case_savers_started_together(context):
    """Of savers started at the same moment, on either name of the server, one runs."""
    x = context.x
    spellings = [x.display, "unix:" + x.display[1:]]
    # Two savers that both find the server free only now and then take it in the same instant:
    # a few rounds make that likely where it can happen.
    for attempt in range(5):
        savers = [start_saver(context, extra_env={"DISPLAY": spellings[i % 2]}) for i in range(6)]
        try:
            time.sleep(2.5)
            running = [saver for saver in savers if saver.process.poll() is None]
            check(len(running) == 1, f"{len(running)} of the savers run, not 1")
            codes = [saver.process.returncode for saver in savers if saver not in running]
            check(codes == [0] * 5, f"the others ended with codes {codes}, not 0")
        finally:
            for saver in savers:
                saver.stop()


def case_killed_saver_keeps_no_other_away(context):
    """A saver killed outright leaves nothing that keeps the next one from running."""
    x = context.x
    first = start_saver(context)
    try:
        first.wait_shown()
        settle()
        first.process.kill()
        first.process.wait()
    finally:
        first.stop()
    again = start_saver(context, extra_env={"DISPLAY": "unix:" + x.display[1:]})
    try:
        again.wait_shown()
        settle()
        x.keys("a")
        check(again.wait_exit(1.0) == 0, "the next saver did not run and end on a key")
    finally:
        again.stop()


class EventWatcher:
    """xev on a window of its own, focused, printing what reaches it."""

    def __init__(self, x):
        self.x = x
        self.program = Program(x, ["xev", "-name", "watcher", "-geometry", "200x200+0+0"])
        end = time.monotonic() + 5
        while time.monotonic() < end:
            if x.run(["xdotool", "search", "--name", "watcher"], check_code=False).stdout:
                break
            time.sleep(0.05)
        self.focus()

    def focus(self):
        self.x.run(["xdotool", "windowfocus", "--sync", self.x.window_id("watcher")])

    def key_presses(self):
        time.sleep(0.2)
        return sum(line.count("KeyPress event") for line in self.program.lines())

    def close(self):
        self.program.stop()


def case_keys_do_not_reach_others(context):
    x = context.x
    watcher = EventWatcher(x)
    try:
        x.keys("b")
        before = watcher.key_presses()
        check(before >= 1, "the watching client does not see keys at all")
        saver = start_saver(context)
        try:
            saver.wait_shown()
            settle()
            x.keys("b")
            check(saver.wait_exit(1.0) == 0, "the key did not end the saver")
        finally:
            saver.stop()
        check(watcher.key_presses() == before, "a key pressed during the saver reached xev")
        # Once the saver is gone, keys reach the other client again.
        watcher.focus()
        x.keys("b")
        check(watcher.key_presses() > before, "the keyboard was not given back")
    finally:
        watcher.close()


def stopped_by(context, number):
    x = context.x
    saver = start_saver(context)
    try:
        saver.wait_shown()
        settle()
        saver.process.send_signal(number)
        code = saver.wait_exit(1.0)
        check(code == 128 + number, f"signal {number} gave exit code {code}, not {128 + number}")
        check(not x.window_viewable(), "the screen was not given back")
        # Input is free again: a second saver can take it and ends on a key.
        again = start_saver(context)
        try:
            again.wait_shown()
            settle()
            x.keys("a")
            check(again.wait_exit(1.0) == 0, "the input was not released")
        finally:
            again.stop()
    finally:
        saver.stop()


def case_sigterm(context):
    stopped_by(context, signal.SIGTERM)


def case_sigint(context):
    stopped_by(context, signal.SIGINT)


def case_display_goes_away(context):
    x = context.x
    saver = start_saver(context)
    try:
        saver.wait_shown()
        settle()
        x.process.kill()
        code = saver.wait_exit(2.0)
        check(code is not None and code != 0,
              f"the saver did not fail when the display went: {code}")
        check("display went away" in saver.errors(), f"no clear message: {saver.errors()!r}")
    finally:
        saver.stop()


def case_no_display(context):
    x = context.x
    env = dict(x.env, DISPLAY=":65000")
    start = time.monotonic()
    result = subprocess.run([context.path("morvelle"), "/s"], env=env, capture_output=True,
                            text=True, timeout=10)
    check(result.returncode == 255, f"exit code {result.returncode} without a display")
    check("cannot start" in result.stderr, f"no clear message: {result.stderr!r}")
    check(len(result.stderr.strip().splitlines()) <= 2, f"too much said: {result.stderr!r}")
    check(time.monotonic() - start < 5, "took too long to give up")


def case_picture_when_no_grab(context):
    """Where the screen cannot be read (here: a Wayland session), MORVELLE_DESKTOP is shown."""
    x = context.x
    picture = os.path.join(x.workdir, "named.png")
    subprocess.run(["convert", "-size", f"{WIDTH}x{HEIGHT}", "xc:rgb(200,120,40)", picture],
                   check=True)
    saver = start_saver(context, extra_env={"XDG_SESSION_TYPE": "wayland",
                                            "SDL_VIDEODRIVER": "x11", "MORVELLE_DESKTOP": picture})
    try:
        saver.wait_shown()
        saver.process.send_signal(signal.SIGSTOP)
        share = equal_share(x.screenshot("named"), picture)
        saver.process.send_signal(signal.SIGCONT)
        check(share > 0.9, f"the named picture is not shown: {share:.3f} matches")
        x.keys("a")
        check(saver.wait_exit(1.0) == 0, "the saver did not end on a key")
        lines = saver.errors().splitlines()
        check(len(lines) == 1 and "Wayland" in lines[0] and picture in lines[0],
              f"not one line saying so: {lines}")
    finally:
        saver.stop()


def case_starts_no_session_bus(context):
    """Starting, the saver asks nothing of D-Bus: with no session bus, libdbus would run
    dbus-launch to start one, which SDL asks for and the saver does not need."""
    x = context.x
    tools = os.path.join(x.workdir, "tools")
    launched = os.path.join(x.workdir, "dbus-launch-ran")
    os.makedirs(tools, exist_ok=True)
    fake = os.path.join(tools, "dbus-launch")
    with open(fake, "w") as f:
        f.write(f"#!/bin/sh\ntouch '{launched}'\nexit 1\n")
    os.chmod(fake, 0o755)
    # autolaunch: is libdbus's way of starting a bus where there is none, set so whatever
    # session this runs in.
    saver = start_saver(context, extra_env={
        "DBUS_SESSION_BUS_ADDRESS": "autolaunch:",
        "PATH": tools + os.pathsep + os.environ.get("PATH", "")})
    try:
        saver.wait_shown()
        x.keys("a")
        check(saver.wait_exit(2.0) == 0, "the saver did not end on a key")
        check(not os.path.exists(launched), "starting the saver ran dbus-launch")
    finally:
        saver.stop()


# --- The input grab, against a second client -------------------------------------------------

def start_rival(context, *arguments, ready):
    """The second client (rival_client.c) in the background, once it has said the ready line."""
    rival = context.start("rival", *arguments, errors_with_output=True)
    rival.wait_for_line(ready)
    return rival


HELD = "keyboard=AlreadyGrabbed pointer=AlreadyGrabbed"


def check_held(context, when):
    """A second client's grabs of the keyboard and the pointer, tried for a while, all fail."""
    tries = context.x.run([context.path("rival"), "grab", "20"]).stdout.splitlines()
    check(len(tries) == 20 and set(tries) == {HELD},
          f"{when}, a second client's grabs got {sorted(set(tries))}, not only {HELD!r}")


def case_others_cannot_grab(context):
    """While the saver runs, no other client can grab the keyboard or the pointer: not at the
    start, not after another client moves the focus, not after the window was unmapped."""
    x = context.x
    saver = start_saver(context)
    try:
        saver.wait_shown()
        settle()
        check_held(context, "with the saver shown")
        x.run(["xdotool", "windowfocus", x.root_id()])
        settle()
        check_held(context, "after another client moved the keyboard focus")
        x.run(["xdotool", "windowunmap", x.window_id("^Morvelle$")])
        settle()
        check(x.window_viewable(), "the saver window stayed unmapped")
        check_held(context, "after another client unmapped the saver window")
        x.keys("a")
        check(saver.wait_exit(1.0) == 0, f"the saver did not end on a key ({saver.errors()})")
    finally:
        saver.stop()


def case_hot_key_gets_nothing(context):
    """A hot key another client grabbed before the saver started gets no press while it runs."""
    x = context.x
    listener = start_rival(context, "listen", "F5", ready="ready")
    try:
        def presses():
            time.sleep(0.2)
            return listener.lines().count("press F5")

        x.keys("F5")
        check(presses() == 1, "the hot key does not reach its client at all")
        saver = start_saver(context)
        try:
            saver.wait_shown()
            settle()
            x.keys("F5")
            check(presses() == 1, "the hot key reached the other client during the saver")
            check(saver.wait_exit(1.0) == 0, "the key did not end the saver")
        finally:
            saver.stop()
        # Without a window manager, nothing gives the focus back once the saver window is gone.
        x.run(["xdotool", "windowfocus", x.root_id()])
        x.keys("F5")
        check(presses() == 2, "the hot key did not work again after the saver")
    finally:
        listener.stop()


def case_grab_held_elsewhere(context):
    """A client that holds the keyboard and the pointer past the retries is named on stderr; the
    saver runs on and takes them as soon as they are free."""
    x = context.x
    holder = start_rival(context, "hold", ready="held")
    saver = None
    try:
        saver = start_saver(context)
        saver.wait_shown()
        time.sleep(1.5)
        check(saver.process.poll() is None, f"the saver ended ({saver.errors()})")
        lines = saver.errors().splitlines()
        check(len(lines) == 1 and "another program holds the keyboard and the pointer" in lines[0],
              f"not one line saying so: {lines}")
        holder.stop()
        time.sleep(1.0)
        check_held(context, "once the other client let go")
        x.keys("a")
        check(saver.wait_exit(1.0) == 0, f"the saver did not end on a key ({saver.errors()})")
    finally:
        holder.stop()
        if saver:
            saver.stop()


if __name__ == "__main__":
    sys.exit(driver.main(sys.modules[__name__]))
