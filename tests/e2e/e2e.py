#!/usr/bin/env python3
"""End-to-end tests of the real morvelle binary under Xvfb, with real input from xdotool.

Each case starts its own X server on a free display number, paints its root window with a
known picture, runs `morvelle /s` against it and cleans up after itself.

    e2e.py --morvelle PATH --rival PATH CASE    runs one case (exit 0 pass, 1 fail, 77 skip)
    e2e.py --morvelle PATH --rival PATH all     runs every case

--rival names the second X client that tries to take the saver's input (rival_client.c).
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
WIDTH, HEIGHT = 640, 480
TEAL = (0, 128, 128)
TOOLS = ["Xvfb", "xdotool", "xwininfo", "xev", "convert", "import", "display"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class XServer:
    """An Xvfb of its own, with the test picture on its root window."""

    def __init__(self, workdir, width=WIDTH, height=HEIGHT):
        self.workdir = workdir
        read_fd, write_fd = os.pipe()
        # -noreset: the root keeps its picture when the last client leaves.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        check(number, "Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display)
        for name in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE"):
            self.env.pop(name, None)
        runtime = os.path.join(workdir, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env["XDG_RUNTIME_DIR"] = runtime
        self.env["MORVELLE_CONFIG_DIR"] = os.path.join(workdir, "config")
        self.picture = os.path.join(workdir, "desktop.png")
        make_picture(self.picture, width, height)
        self.run(["display", "-window", "root", self.picture], check_code=False)

    def run(self, command, check_code=True, **kwargs):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True,
                                timeout=20, **kwargs)
        if check_code and result.returncode != 0:
            raise Failure(f"{command[0]} failed: {result.stderr.strip()}")
        return result

    def screenshot(self, name):
        path = os.path.join(self.workdir, name + ".png")
        self.run(["import", "-window", "root", path])
        return path

    def saver_window_viewable(self):
        result = self.run(["xwininfo", "-name", "Morvelle"], check_code=False)
        return result.returncode == 0 and "IsViewable" in result.stdout

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()


def make_picture(path, width, height):
    # Flat teal with a few marks: the effects move the marks, and most of the screen stays as
    # it was for a while, so the first frame can be told from the built-in desktop or black.
    subprocess.run(
        ["convert", "-size", f"{width}x{height}", "xc:rgb(0,128,128)",
         "-fill", "white", "-draw", "rectangle 260,180 380,300",
         "-fill", "red", "-draw", "rectangle 40,360 120,440",
         "-fill", "yellow", "-draw", "circle 540,100 580,100", path], check=True)


def pixels(path):
    """The picture as rows of RGB bytes."""
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout
    return data


def equal_share(a_path, b_path):
    a, b = pixels(a_path), pixels(b_path)
    check(len(a) == len(b), "screenshots of different sizes")
    same = sum(1 for i in range(0, len(a), 3) if a[i:i + 3] == b[i:i + 3])
    return same / (len(a) // 3)


# What MORVELLE_STATS says the program left alive when it ended.
LIVE_HANDLES = ("live_gdi_objects", "live_contexts", "live_proc_instances")


def check_nothing_left(stats_path):
    """At a clean end the program has freed every GDI object, context and procedure instance."""
    with open(stats_path) as f:
        stats = json.load(f)
    missing = [name for name in LIVE_HANDLES if name not in stats]
    check(not missing, f"the stats do not say {', '.join(missing)}: {stats}")
    left = {name: stats[name] for name in LIVE_HANDLES if stats[name] != 0}
    check(not left, f"the program left {left} at its end")


class Saver:
    def __init__(self, x, *arguments, extra_env=None):
        self.x = x
        self.stats = os.path.join(x.workdir, f"stats-{time.monotonic_ns()}.json")
        env = dict(x.env, MORVELLE_STATS=self.stats, **(extra_env or {}))
        self.stderr_path = os.path.join(x.workdir, f"stderr-{time.monotonic_ns()}.txt")
        self.stderr = open(self.stderr_path, "w")
        self.process = subprocess.Popen([MORVELLE, *arguments], env=env, stderr=self.stderr,
                                        stdout=subprocess.DEVNULL)

    def wait_shown(self, timeout=5.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            check(self.process.poll() is None, f"the saver ended early: {self.errors()}")
            if self.x.saver_window_viewable():
                return
            time.sleep(0.002)
        raise Failure("the saver window never appeared")

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def errors(self):
        self.stderr.flush()
        with open(self.stderr_path) as f:
            return f.read().strip()

    def read_stats(self):
        with open(self.stats) as f:
            return json.load(f)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()


def settle():
    # The grab is taken as the window maps; a moment more makes sure it is in force.
    time.sleep(0.3)


# --- The cases ------------------------------------------------------------------------------

def case_first_frame_then_effect(x):
    """The first frame is the user's desktop; then the effect changes it."""
    x.run(["xdotool", "mousemove", "320", "240"])
    for attempt in range(6):
        saver = Saver(x, "/s")
        try:
            saver.wait_shown()
            # Frozen at once, so that the screenshot shows what the first ticks left.
            saver.process.send_signal(signal.SIGSTOP)
            first = x.screenshot(f"first-{attempt}")
            share = equal_share(first, x.picture)
            check(share > 0.9, f"the first frame is not the desktop: {share:.3f} of it matches")
            saver.process.send_signal(signal.SIGCONT)
            time.sleep(2.0)
            later = x.screenshot(f"later-{attempt}")
            x.run(["xdotool", "key", "space"])
            check(saver.wait_exit(2) == 0, "the saver did not end on a key")
            if equal_share(later, first) < 1.0:
                return
            # An effect that draws nothing yet: try for another one.
            check(saver.read_stats()["presents"] == 0,
                  "the saver presented changes but the screen did not change")
        finally:
            saver.stop()
    raise Failure("no run showed the effect changing the picture")


def ends_on(x, action, description):
    x.run(["xdotool", "mousemove", "320", "240"])
    saver = Saver(x, "/s")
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
        check(not x.saver_window_viewable(), "the saver window is still on the screen")
        check_nothing_left(saver.stats)
    finally:
        saver.stop()


def case_key_ends(x):
    ends_on(x, ["xdotool", "key", "a"], "a key press")


def case_button_ends(x):
    ends_on(x, ["xdotool", "click", "1"], "a button press")


def case_move_4_ends(x):
    ends_on(x, ["xdotool", "mousemove_relative", "--", "4", "0"], "a movement of 4 pixels")


def case_move_3_does_not_end(x):
    x.run(["xdotool", "mousemove", "320", "240"])
    saver = Saver(x, "/s")
    try:
        saver.wait_shown()
        settle()
        x.run(["xdotool", "mousemove_relative", "--", "2", "1"])
        check(saver.wait_exit(1.5) is None, "a movement of 3 pixels ended the saver")
        x.run(["xdotool", "key", "a"])
        check(saver.wait_exit(1.0) == 0, "the saver did not end on a key afterwards")
    finally:
        saver.stop()


def case_second_instance(x):
    """A second saver ends at once with code 0; the first runs on and still owns the input."""
    first = Saver(x, "/s")
    second = None
    try:
        first.wait_shown()
        settle()
        second = Saver(x, "/s")
        check(second.wait_exit(2.0) == 0, "the second saver did not end at once with code 0")
        check(first.process.poll() is None, "the first saver ended")
        check(x.saver_window_viewable(), "the first saver's window went")
        x.run(["xdotool", "key", "a"])
        check(first.wait_exit(1.0) == 0, "the first saver no longer ends on a key")
    finally:
        first.stop()
        if second:
            second.stop()


def case_second_instance_other_spelling(x):
    """One server under two names is one display: the second saver sees the first."""
    number = x.display[1:]
    first = Saver(x, "/s")
    second = None
    try:
        first.wait_shown()
        settle()
        # The same Xvfb, reached through its socket's path rather than the default way.
        second = Saver(x, "/s", extra_env={"DISPLAY": "unix:" + number})
        check(second.wait_exit(2.0) == 0,
              f"the second saver, on unix:{number}, did not end at once with code 0")
        check(first.process.poll() is None, "the first saver ended")
        check(x.saver_window_viewable(), "the first saver's window went")
        x.run(["xdotool", "key", "a"])
        check(first.wait_exit(1.0) == 0, "the first saver no longer ends on a key")
    finally:
        first.stop()
        if second:
            second.stop()


def case_savers_started_together(x):
    """Of savers started at the same moment, on either name of the server, one runs."""
    spellings = [x.display, "unix:" + x.display[1:]]
    # Two savers that both find the server free only now and then take it in the same instant:
    # a few rounds make that likely where it can happen.
    for attempt in range(5):
        savers = [Saver(x, "/s", extra_env={"DISPLAY": spellings[i % 2]}) for i in range(6)]
        try:
            time.sleep(2.5)
            running = [saver for saver in savers if saver.process.poll() is None]
            check(len(running) == 1, f"{len(running)} of the savers run, not 1")
            codes = [saver.process.returncode for saver in savers if saver not in running]
            check(codes == [0] * 5, f"the others ended with codes {codes}, not 0")
        finally:
            for saver in savers:
                saver.stop()


def case_killed_saver_keeps_no_other_away(x):
    """A saver killed outright leaves nothing that keeps the next one from running."""
    first = Saver(x, "/s")
    try:
        first.wait_shown()
        settle()
        first.process.kill()
        first.process.wait()
    finally:
        first.stop()
    again = Saver(x, "/s", extra_env={"DISPLAY": "unix:" + x.display[1:]})
    try:
        again.wait_shown()
        settle()
        x.run(["xdotool", "key", "a"])
        check(again.wait_exit(1.0) == 0, "the next saver did not run and end on a key")
    finally:
        again.stop()


class EventWatcher:
    """xev on a window of its own, focused, printing what reaches it."""

    def __init__(self, x):
        self.x = x
        self.log_path = os.path.join(x.workdir, "xev.txt")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(["xev", "-name", "watcher", "-geometry", "200x200+0+0"],
                                        env=x.env, stdout=self.log, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 5
        while time.monotonic() < end:
            if x.run(["xdotool", "search", "--name", "watcher"], check_code=False).stdout:
                break
            time.sleep(0.05)
        window = x.run(["xdotool", "search", "--name", "watcher"]).stdout.split()[0]
        x.run(["xdotool", "windowfocus", "--sync", window])

    def key_presses(self):
        self.log.flush()
        time.sleep(0.2)
        with open(self.log_path) as f:
            return f.read().count("KeyPress event")

    def close(self):
        self.process.terminate()
        self.process.wait()
        self.log.close()


def case_keys_do_not_reach_others(x):
    watcher = EventWatcher(x)
    try:
        x.run(["xdotool", "key", "b"])
        before = watcher.key_presses()
        check(before >= 1, "the watching client does not see keys at all")
        saver = Saver(x, "/s")
        try:
            saver.wait_shown()
            settle()
            x.run(["xdotool", "key", "b"])
            check(saver.wait_exit(1.0) == 0, "the key did not end the saver")
        finally:
            saver.stop()
        check(watcher.key_presses() == before, "a key pressed during the saver reached xev")
        # Once the saver is gone, keys reach the other client again.
        x.run(["xdotool", "windowfocus", "--sync",
               x.run(["xdotool", "search", "--name", "watcher"]).stdout.split()[0]])
        x.run(["xdotool", "key", "b"])
        check(watcher.key_presses() > before, "the keyboard was not given back")
    finally:
        watcher.close()


def stopped_by(x, number):
    saver = Saver(x, "/s")
    try:
        saver.wait_shown()
        settle()
        saver.process.send_signal(number)
        code = saver.wait_exit(1.0)
        check(code == 128 + number, f"signal {number} gave exit code {code}, not {128 + number}")
        check(not x.saver_window_viewable(), "the screen was not given back")
        # Input is free again: a second saver can take it and ends on a key.
        again = Saver(x, "/s")
        try:
            again.wait_shown()
            settle()
            x.run(["xdotool", "key", "a"])
            check(again.wait_exit(1.0) == 0, "the input was not released")
        finally:
            again.stop()
    finally:
        saver.stop()


def case_sigterm(x):
    stopped_by(x, signal.SIGTERM)


def case_sigint(x):
    stopped_by(x, signal.SIGINT)


def case_display_goes_away(x):
    saver = Saver(x, "/s")
    try:
        saver.wait_shown()
        settle()
        x.process.kill()
        code = saver.wait_exit(2.0)
        check(code is not None and code != 0, f"the saver did not fail when the display went: {code}")
        check("display went away" in saver.errors(), f"no clear message: {saver.errors()!r}")
    finally:
        saver.stop()


def case_no_display(x):
    env = dict(x.env, DISPLAY=":65000")
    start = time.monotonic()
    result = subprocess.run([MORVELLE, "/s"], env=env, capture_output=True, text=True, timeout=10)
    check(result.returncode == 255, f"exit code {result.returncode} without a display")
    check("cannot start" in result.stderr, f"no clear message: {result.stderr!r}")
    check(len(result.stderr.strip().splitlines()) <= 2, f"too much said: {result.stderr!r}")
    check(time.monotonic() - start < 5, "took too long to give up")


def case_picture_when_no_grab(x):
    """Where the screen cannot be read (here: a Wayland session), MORVELLE_DESKTOP is shown."""
    picture = os.path.join(x.workdir, "named.png")
    subprocess.run(["convert", "-size", f"{WIDTH}x{HEIGHT}", "xc:rgb(200,120,40)", picture],
                   check=True)
    saver = Saver(x, "/s", extra_env={"XDG_SESSION_TYPE": "wayland", "SDL_VIDEODRIVER": "x11",
                                      "MORVELLE_DESKTOP": picture})
    try:
        saver.wait_shown()
        saver.process.send_signal(signal.SIGSTOP)
        share = equal_share(x.screenshot("named"), picture)
        saver.process.send_signal(signal.SIGCONT)
        check(share > 0.9, f"the named picture is not shown: {share:.3f} matches")
        x.run(["xdotool", "key", "a"])
        check(saver.wait_exit(1.0) == 0, "the saver did not end on a key")
        lines = saver.errors().splitlines()
        check(len(lines) == 1 and "Wayland" in lines[0] and picture in lines[0],
              f"not one line saying so: {lines}")
    finally:
        saver.stop()


# --- Password protection ----------------------------------------------------------------------

NAVY = (0, 0, 128)  # the active caption; nothing of the test picture has this colour
# "12" stored: its encoded form, worked by hand in tests/password.
PROTECTED_WITH_12 = "[ScreenSaver.Morvelle]\nPWProtected=1\n[ScreenSaver]\nPassword=1M\n"


def write_control_ini(x, text):
    folder = x.env["MORVELLE_CONFIG_DIR"]
    os.makedirs(folder, mode=0o700, exist_ok=True)
    path = os.path.join(folder, "control.ini")
    # Private, as the saver makes it: a file others may read would be reported on stderr.
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(text)
    return path


def colour_count(path, colour, box=None):
    """How many pixels of the picture, or of the box (left, top, right, bottom), have the colour."""
    data = pixels(path)
    target = bytes(colour)
    left, top, right, bottom = box or (0, 0, WIDTH, HEIGHT)
    count = 0
    for y in range(top, bottom):
        row = data[(y * WIDTH + left) * 3:(y * WIDTH + right) * 3]
        count += sum(1 for i in range(0, len(row), 3) if row[i:i + 3] == target)
    return count


def differing_share(a_path, b_path, box, inside):
    """The share of pixels inside (or outside) the box that differ between two pictures."""
    a, b = pixels(a_path), pixels(b_path)
    left, top, right, bottom = box
    differ = total = 0
    for y in range(HEIGHT):
        for x in range(0, WIDTH, 2):  # every other column is plenty and halves the time
            if (left <= x < right and top <= y < bottom) != inside:
                continue
            i = (y * WIDTH + x) * 3
            total += 1
            differ += a[i:i + 3] != b[i:i + 3]
    return differ / max(total, 1)


def protected_saver(x, ini=PROTECTED_WITH_12):
    write_control_ini(x, ini)
    x.run(["xdotool", "mousemove", "320", "240"])
    saver = Saver(x, "/s")
    saver.wait_shown()
    settle()
    return saver


def type_keys(x, *keys):
    x.run(["xdotool", "key", "--delay", "40", *keys])


# The middle of the screen, where the prompt stands, and a margin that it leaves free.
PROMPT_BOX = (150, 140, 490, 340)


def show_prompt(x, saver):
    type_keys(x, "a")
    time.sleep(0.5)
    check(saver.process.poll() is None, f"a key ended a protected saver ({saver.errors()})")
    shot = x.screenshot(f"prompt-{time.monotonic_ns()}")
    check(colour_count(shot, NAVY, PROMPT_BOX) > 2000,
          "no active dialog caption in the middle of the screen")
    return shot


def case_password_prompt_over_the_effect(x):
    """A key shows the prompt over the running effect; it stays put while the effect goes on."""
    saver = protected_saver(x)
    try:
        first = show_prompt(x, saver)
        time.sleep(2.0)
        later = x.screenshot("prompt-later")
        check(saver.process.poll() is None, "the saver ended with the prompt up")
        inside = differing_share(first, later, (250, 190, 390, 290), inside=True)
        check(inside == 0.0, f"the prompt changed: {inside:.3f} of it differs")
        outside = differing_share(first, later, PROMPT_BOX, inside=False)
        check(outside > 0.0, "the effect stopped behind the prompt")
    finally:
        saver.stop()


def case_password_right_ends(x):
    """The right password, typed in another letter case, ends the saver with code 0."""
    saver = protected_saver(x, "[ScreenSaver.Morvelle]\nPWProtected=1\n"
                               "[ScreenSaver]\nPassword=SECREQ\n")  # "Secret" stored
    try:
        show_prompt(x, saver)
        x.run(["xdotool", "type", "--delay", "40", "sEcReT"])
        type_keys(x, "Return")
        code = saver.wait_exit(2.0)
        check(code == 0, f"the right password gave exit code {code} ({saver.errors()})")
        check(not x.saver_window_viewable(), "the saver window is still on the screen")
        check("Secret" not in saver.errors() and "SECRE" not in saver.errors(),
              "the password was printed")
        check_nothing_left(saver.stats)
    finally:
        saver.stop()


def case_password_wrong_keeps_running(x):
    """A wrong password brings the notice; after it the saver runs on until the right one."""
    saver = protected_saver(x)
    try:
        show_prompt(x, saver)
        type_keys(x, "1", "3", "Return")
        time.sleep(0.5)
        check(saver.process.poll() is None, "a wrong password ended the saver")
        notice = x.screenshot("notice")
        check(colour_count(notice, NAVY) > 2000, "no active caption: the notice is not up")
        type_keys(x, "Return")  # the notice's OK
        time.sleep(1.0)
        check(saver.process.poll() is None, "the saver ended after the notice")
        show_prompt(x, saver)  # a fresh prompt at the next key
        type_keys(x, "1", "2", "Return")
        check(saver.wait_exit(2.0) == 0, "the right password did not end the saver")
        check_nothing_left(saver.stats)
    finally:
        saver.stop()


def case_password_nothing_gets_past(x):
    """No shortcut, click or switch ends a protected saver, and no key reaches another client."""
    watcher = EventWatcher(x)
    saver = None
    try:
        x.run(["xdotool", "key", "b"])
        before = watcher.key_presses()
        check(before >= 1, "the watching client does not see keys at all")
        saver = protected_saver(x)
        show_prompt(x, saver)
        for keys in (["alt+F4"], ["alt+Tab"], ["alt+Escape"], ["ctrl+Escape"], ["super"],
                     ["ctrl+alt+Delete"], ["alt+space", "c", "Escape"], ["F1"]):
            type_keys(x, *keys)
        for button in ("1", "2", "3"):
            x.run(["xdotool", "mousemove", "5", "5", "click", button])
        x.run(["xdotool", "mousemove", "630", "470", "click", "--repeat", "2", "1"])
        x.run(["xdotool", "windowfocus", x.run(["xdotool", "search", "--name", "watcher"])
               .stdout.split()[0]], check_code=False)
        time.sleep(1.0)
        check(saver.process.poll() is None, f"the saver ended without its password ({saver.errors()})")
        check(watcher.key_presses() == before, "a key pressed during the saver reached xev")
        # The prompt still has the keyboard: the password typed now ends the saver.
        x.run(["xdotool", "mousemove", "320", "240"])
        type_keys(x, "1", "2", "Return")
        check(saver.wait_exit(2.0) == 0, "the right password did not end the saver afterwards")
    finally:
        if saver:
            saver.stop()
        watcher.close()


# --- The input grab, against a second client -------------------------------------------------

class Rival:
    """The second client (rival_client.c) running in the background, its lines kept in a file."""

    def __init__(self, x, *arguments, ready):
        self.path = os.path.join(x.workdir, f"rival-{time.monotonic_ns()}.txt")
        self.out = open(self.path, "w")
        self.process = subprocess.Popen([RIVAL, *arguments], env=x.env, stdout=self.out,
                                        stderr=self.out)
        end = time.monotonic() + 5
        while ready not in self.lines():
            if self.process.poll() is not None:
                raise Failure(f"the second client ended: {self.lines()}")
            check(time.monotonic() < end, f"the second client never said {ready!r}")
            time.sleep(0.01)

    def lines(self):
        with open(self.path) as f:
            return f.read().splitlines()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        self.out.close()


HELD = "keyboard=AlreadyGrabbed pointer=AlreadyGrabbed"


def check_held(x, when):
    """A second client's grabs of the keyboard and the pointer, tried for a while, all fail."""
    tries = x.run([RIVAL, "grab", "20"]).stdout.splitlines()
    check(len(tries) == 20 and set(tries) == {HELD},
          f"{when}, a second client's grabs got {sorted(set(tries))}, not only {HELD!r}")


def window_id(x, name):
    return x.run(["xdotool", "search", "--name", name]).stdout.split()[0]


def root_id(x):
    return x.run(["xwininfo", "-root"]).stdout.split("Window id: ")[1].split()[0]


def case_others_cannot_grab(x):
    """While the saver runs, no other client can grab the keyboard or the pointer: not at the
    start, not after another client moves the focus, not after the window was unmapped."""
    saver = Saver(x, "/s")
    try:
        saver.wait_shown()
        settle()
        check_held(x, "with the saver shown")
        x.run(["xdotool", "windowfocus", root_id(x)])
        settle()
        check_held(x, "after another client moved the keyboard focus")
        x.run(["xdotool", "windowunmap", window_id(x, "^Morvelle$")])
        settle()
        check(x.saver_window_viewable(), "the saver window stayed unmapped")
        check_held(x, "after another client unmapped the saver window")
        x.run(["xdotool", "key", "a"])
        check(saver.wait_exit(1.0) == 0, f"the saver did not end on a key ({saver.errors()})")
    finally:
        saver.stop()


def case_hot_key_gets_nothing(x):
    """A hot key another client grabbed before the saver started gets no press while it runs."""
    listener = Rival(x, "listen", "F5", ready="ready")
    try:
        def presses():
            time.sleep(0.2)
            return listener.lines().count("press F5")

        x.run(["xdotool", "key", "F5"])
        check(presses() == 1, "the hot key does not reach its client at all")
        saver = Saver(x, "/s")
        try:
            saver.wait_shown()
            settle()
            x.run(["xdotool", "key", "F5"])
            check(presses() == 1, "the hot key reached the other client during the saver")
            check(saver.wait_exit(1.0) == 0, "the key did not end the saver")
        finally:
            saver.stop()
        # Without a window manager, nothing gives the focus back once the saver window is gone.
        x.run(["xdotool", "windowfocus", root_id(x)])
        x.run(["xdotool", "key", "F5"])
        check(presses() == 2, "the hot key did not work again after the saver")
    finally:
        listener.stop()


def case_typed_password_reaches_no_one(x):
    """What is typed at the unlock prompt reaches the saver and no client that tries to grab the
    keyboard meanwhile."""
    saver = protected_saver(x, "[ScreenSaver.Morvelle]\nPWProtected=1\n"
                               "[ScreenSaver]\nPassword=SECREQ\n")  # "Secret" stored
    thief = None
    try:
        show_prompt(x, saver)
        thief = Rival(x, "steal", ready="ready")
        time.sleep(0.2)
        x.run(["xdotool", "type", "--delay", "40", "sEcReT"])
        time.sleep(0.3)
        check(thief.lines() == ["ready"], f"another client took the keyboard: {thief.lines()}")
        type_keys(x, "Return")
        code = saver.wait_exit(2.0)
        check(code == 0, f"the typed password did not end the saver: {code} ({saver.errors()})")
    finally:
        saver.stop()
        if thief:
            thief.stop()


def case_grab_held_elsewhere(x):
    """A client that holds the keyboard and the pointer past the retries is named on stderr; the
    saver runs on and takes them as soon as they are free."""
    holder = Rival(x, "hold", ready="held")
    saver = None
    try:
        saver = Saver(x, "/s")
        saver.wait_shown()
        time.sleep(1.5)
        check(saver.process.poll() is None, f"the saver ended ({saver.errors()})")
        lines = saver.errors().splitlines()
        check(len(lines) == 1 and "another program holds the keyboard and the pointer" in lines[0],
              f"not one line saying so: {lines}")
        holder.stop()
        time.sleep(1.0)
        check_held(x, "once the other client let go")
        x.run(["xdotool", "key", "a"])
        check(saver.wait_exit(1.0) == 0, f"the saver did not end on a key ({saver.errors()})")
    finally:
        holder.stop()
        if saver:
            saver.stop()


# --- Configuration mode -----------------------------------------------------------------------

def program_window_size():
    """Configuration mode's window as the program defines it (program/shell/configuration_window.h)."""
    import re
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "program",
                          "shell", "configuration_window.h")
    with open(header) as f:
        text = f.read()
    sides = [re.search(rf"kConfigurationWindow{side}\s*=\s*(\d+);", text)
             for side in ("Width", "Height")]
    check(all(sides), f"no window size in {header}")
    return tuple(int(side.group(1)) for side in sides)


class Configuration:
    """`morvelle /c` in its window, typed at with xdotool."""

    def __init__(self, x, *arguments):
        self.x = x
        self.stderr_path = os.path.join(x.workdir, f"config-stderr-{time.monotonic_ns()}.txt")
        self.stderr = open(self.stderr_path, "w")
        self.stats = os.path.join(x.workdir, f"config-stats-{time.monotonic_ns()}.json")
        self.process = subprocess.Popen([MORVELLE, *(arguments or ["/c"])],
                                        env=dict(x.env, MORVELLE_STATS=self.stats),
                                        stderr=self.stderr, stdout=subprocess.DEVNULL)

    def wait_shown(self, timeout=5.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            check(self.process.poll() is None, f"configuration ended early: {self.errors()}")
            if self.x.saver_window_viewable():
                # Without a window manager the keyboard goes where the pointer is.
                self.x.run(["xdotool", "mousemove", str(WIDTH // 2), str(HEIGHT // 2)])
                time.sleep(0.3)
                return
            time.sleep(0.01)
        raise Failure("the configuration window never appeared")

    def window(self):
        return int(self.x.run(["xdotool", "search", "--name", "^Morvelle$"]).stdout.split()[0])

    def keys(self, *keys):
        self.x.run(["xdotool", "key", "--delay", "80", *keys])
        time.sleep(0.2)

    def type(self, text):
        self.x.run(["xdotool", "type", "--delay", "80", text])
        time.sleep(0.2)

    def wait_exit(self, timeout=3.0):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def errors(self):
        self.stderr.flush()
        with open(self.stderr_path) as f:
            return f.read().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()


def control_ini(x):
    path = os.path.join(x.env["MORVELLE_CONFIG_DIR"], "control.ini")
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def ini_value(text, section, key):
    current = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1].lower()
        elif current == section.lower() and "=" in line:
            name, value = line.split("=", 1)
            if name.strip().lower() == key.lower():
                return value.strip()
    return None


def request_close(display, window):
    """What a window manager does for the close button: WM_DELETE_WINDOW to the window."""
    import ctypes
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    connection = xlib.XOpenDisplay(display.encode())
    check(connection, "cannot reach the X server")
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = xlib.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = xlib.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    xlib.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
    xlib.XFlush(connection)
    xlib.XCloseDisplay(connection)


def case_configure_by_keyboard(x):
    """The dialog in a window of its own: minutes, both check boxes and a password set through
    Change Password, all by the keyboard; OK stores them and the saver then asks for it."""
    config = Configuration(x)
    try:
        config.wait_shown()
        geometry = x.run(["xwininfo", "-id", str(config.window())]).stdout
        width, height = program_window_size()
        check(f"Width: {width}" in geometry and f"Height: {height}" in geometry,
              f"the window is not {width}x{height}: {geometry}")
        config.keys("Tab", "Tab", "Tab", "Tab")  # OK, Cancel, the check box, About: the minutes
        config.type("7")
        config.keys("alt+r", "alt+p", "alt+s")  # Reset off, protection on, Set Password
        config.type("Melt")  # New Password
        config.keys("Tab")
        config.type("melt")
        config.keys("Return")  # stores the password and closes Change Password
        check(ini_value(control_ini(x), "ScreenSaver", "Password"),
              f"Change Password stored nothing: {control_ini(x)!r}")
        config.keys("alt+a")
        config.keys("Escape")  # the About box stays
        check(config.process.poll() is None, "Escape in the About box ended the run")
        config.keys("Return", "Return")  # the About box's OK, then the dialog's
        code = config.wait_exit()
        check(code == 1, f"configuration ended with {code} ({config.errors()})")
        check_nothing_left(config.stats)
    finally:
        config.stop()
    text = control_ini(x)
    for key, want in (("PWProtected", "1"), ("Reset", "0"), ("Restart", "7")):
        got = ini_value(text, "ScreenSaver.Morvelle", key)
        check(got == want, f"{key} is {got!r}, not {want!r}: {text!r}")

    # The saver reads them: with protection on a key brings the prompt, not the end.
    saver = Saver(x, "/s")
    try:
        saver.wait_shown()
        settle()
        x.run(["xdotool", "key", "a"])
        check(saver.wait_exit(1.0) is None, "the saver ended without the password")
        x.run(["xdotool", "type", "--delay", "60", "MELT"])
        x.run(["xdotool", "key", "Return"])
        check(saver.wait_exit(2.0) == 0, f"the password did not end the saver ({saver.errors()})")
    finally:
        saver.stop()


def case_desktop_entry_opens_settings(x):
    """The application menu's entry runs `morvelle /c`: its Exec line opens the dialog."""
    entry = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                         "morvelle.desktop")
    with open(entry) as f:
        lines = [line.strip() for line in f if line.startswith("Exec=")]
    check(len(lines) == 1, f"the entry has {len(lines)} Exec lines")
    program, *arguments = lines[0][len("Exec="):].split()
    check(program == "morvelle", f"the entry runs {program!r}")
    config = Configuration(x, *arguments)
    try:
        config.wait_shown()
        config.keys("Escape")
        code = config.wait_exit()
        check(code == 1, f"the settings ended with {code} ({config.errors()})")
    finally:
        config.stop()


def case_configure_close_button_cancels(x):
    """The window's close button is Cancel: nothing is written, and the run ends with 1."""
    path = os.path.join(x.env["MORVELLE_CONFIG_DIR"], "control.ini")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    before = "[ScreenSaver.Morvelle]\nPWProtected=0\nReset=1\nRestart=3\n"
    with open(path, "w") as f:
        f.write(before)
    os.chmod(path, 0o600)
    config = Configuration(x, "-C")
    try:
        config.wait_shown()
        config.keys("Tab", "Tab", "Tab", "Tab")
        config.type("9")
        config.keys("alt+r")
        request_close(x.display, config.window())
        code = config.wait_exit()
        check(code == 1, f"the close button ended the run with {code} ({config.errors()})")
    finally:
        config.stop()
    check(control_ini(x) == before, f"closing wrote to control.ini: {control_ini(x)!r}")


CASES = {name[len("case_"):]: function for name, function in sorted(globals().items())
         if name.startswith("case_")}


def run_case(name):
    workdir = tempfile.mkdtemp(prefix=f"morvelle-e2e-{name}-")
    x = None
    try:
        x = XServer(workdir)
        CASES[name](x)
        print(f"PASS {name}")
        return True
    except Failure as failure:
        print(f"FAIL {name}: {failure} (files in {workdir})")
        return False
    finally:
        if x:
            x.close()
        if x and os.environ.get("MORVELLE_E2E_KEEP") is None:
            shutil.rmtree(workdir, ignore_errors=True)


def main():
    global MORVELLE, RIVAL
    parser = argparse.ArgumentParser()
    parser.add_argument("--morvelle", required=True)
    parser.add_argument("--rival", required=True)
    parser.add_argument("case", choices=[*CASES, "all"])
    args = parser.parse_args()
    MORVELLE = os.path.abspath(args.morvelle)
    RIVAL = os.path.abspath(args.rival)
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print(f"SKIP: missing {' '.join(missing)}")
        return SKIP
    names = list(CASES) if args.case == "all" else [args.case]
    results = [run_case(name) for name in names]
    passed = sum(results)
    print(f"{passed} passed, {len(results) - passed} failed")
    return 0 if all(results) else 1


MORVELLE = None
RIVAL = None

if __name__ == "__main__":
    sys.exit(main())
