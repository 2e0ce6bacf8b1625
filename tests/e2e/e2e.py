#!/usr/bin/env python3
"""End-to-end tests of the real morvelle binary under Xvfb, with real input from xdotool.

Each case starts its own X server on a free display number, paints its root window with a
known picture, runs `morvelle /s` against it and cleans up after itself.

    e2e.py --morvelle PATH CASE     runs one case (exit 0 pass, 1 fail, 77 skip)
    e2e.py --morvelle PATH all      runs every case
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
    global MORVELLE
    parser = argparse.ArgumentParser()
    parser.add_argument("--morvelle", required=True)
    parser.add_argument("case", choices=[*CASES, "all"])
    args = parser.parse_args()
    MORVELLE = os.path.abspath(args.morvelle)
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

if __name__ == "__main__":
    sys.exit(main())
