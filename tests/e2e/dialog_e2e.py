#!/usr/bin/env python3
"""End-to-end tests of the platform's dialogs on the real screen: morvelle-dialog-demo under
Xvfb, driven with xdotool.

    dialog_e2e.py --demo PATH CASE             runs one case (exit 0 pass, 1 fail, 77 skip)
    dialog_e2e.py --demo PATH --shots DIR      writes screenshots of the dialog and the message box
"""
import argparse
import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import SKIP, TOOLS, XServer, Failure, check  # noqa: E402

DEMO = None


class WindowedProgram:
    """A program of ours in a 640 x 480 window, driven with xdotool."""

    def __init__(self, x, program, argument):
        self.x = x
        env = dict(x.env, MORVELLE_WINDOW="640x480")
        self.process = subprocess.Popen([program, argument], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)

    def wait_shown(self, timeout=5.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            check(self.process.poll() is None, "the program ended early")
            if self.x.saver_window_viewable():
                time.sleep(0.3)
                return
            time.sleep(0.01)
        raise Failure("the program's window never appeared")

    def wait_exit(self, timeout=3.0):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None

    def keys(self, *keys):
        self.x.run(["xdotool", "key", "--delay", "60", *keys])

    def type(self, text):
        self.x.run(["xdotool", "type", "--delay", "60", text])


def Demo(x, mode):
    return WindowedProgram(x, DEMO, mode)


def results(x):
    parser = configparser.ConfigParser()
    parser.read(os.path.join(x.env["MORVELLE_CONFIG_DIR"], "demo.ini"))
    return parser["Demo"] if parser.has_section("Demo") else {}


def case_dialog_by_keyboard(x):
    """Typing, Tab, Space on a check box and Enter for the default button."""
    demo = Demo(x, "dialog")
    demo.wait_shown()
    demo.type("Ada")
    demo.keys("Tab")
    demo.type("Secret1")
    demo.keys("Tab", "space", "Return")
    check(demo.wait_exit() == 1, "Enter did not end the dialog with OK")
    got = results(x)
    check(got.get("Name") == "Ada", f"the name field held {got.get('Name')!r}")
    check(got.get("Secret") == "Secret1", f"the password field held {got.get('Secret')!r}")
    check(got.get("Remember") == "1", "Space did not check the box")


def case_dialog_mnemonics_and_escape(x):
    """Alt+R toggles the box by its letter, Alt+N moves to the field, Esc cancels."""
    demo = Demo(x, "dialog")
    demo.wait_shown()
    demo.keys("alt+r", "alt+n")
    demo.type("x")
    demo.keys("Escape")
    check(demo.wait_exit() == 2, "Esc did not end the dialog with Cancel")
    check(not results(x), "Cancel wrote results")


def case_dialog_alt_f4(x):
    demo = Demo(x, "dialog")
    demo.wait_shown()
    demo.keys("alt+F4")
    check(demo.wait_exit() == 2, "Alt+F4 did not close the dialog as Cancel")


def case_dialog_mouse(x):
    """A click in the name field and on OK."""
    demo = Demo(x, "dialog")
    demo.wait_shown()
    # Where the template puts them with the 6 x 13 dialog font: the dialog's client area at
    # (60, 49) of the window, the name field at (174..268, 95..115), OK at (84..144, 205..228).
    demo.keys("Tab", "Tab")
    window = first_window(x)
    x.run(["xdotool", "mousemove", "--window", window, "244", "105", "click", "1"])
    demo.type("Bo")
    x.run(["xdotool", "mousemove", "--window", window, "114", "216", "click", "1"])
    check(demo.wait_exit() == 1, "a click on OK did not end the dialog with OK")
    check(results(x).get("Name") == "Bo", f"the click did not put the caret in the name field: {dict(results(x))}")


def first_window(x):
    return x.run(["xdotool", "search", "--name", "Morvelle"]).stdout.split()[0]


def case_message_box(x):
    demo = Demo(x, "message")
    demo.wait_shown()
    demo.keys("Return")
    check(demo.wait_exit() == 1, "Enter did not end the message box with OK")


CASES = {name[len("case_"):]: function for name, function in sorted(globals().items())
         if name.startswith("case_")}


def screenshots(folder):
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        x = XServer(work, 640, 480)
        try:
            for mode, name, actions in (("dialog", "dialog-demo.png", ["Ada", "Tab", "Secret1", "Tab", "space"]),
                                        ("message", "message-box.png", [])):
                demo = Demo(x, mode)
                demo.wait_shown()
                for action in actions:
                    if action in ("Tab", "space"):
                        demo.keys(action)
                    else:
                        demo.type(action)
                time.sleep(0.3)
                x.run(["import", "-window", "root", os.path.join(folder, name)])
                demo.keys("Escape")
                demo.wait_exit()
        finally:
            x.close()


def main():
    global DEMO
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", required=True)
    parser.add_argument("--shots")
    parser.add_argument("case", nargs="?", choices=[*CASES])
    args = parser.parse_args()
    DEMO = os.path.abspath(args.demo)
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print(f"SKIP: missing {' '.join(missing)}")
        return SKIP
    if args.shots:
        screenshots(args.shots)
        return 0
    with tempfile.TemporaryDirectory() as work:
        x = XServer(work, 640, 480)
        try:
            CASES[args.case](x)
        except Failure as failure:
            print(f"FAIL {args.case}: {failure}")
            return 1
        finally:
            x.close()
    print(f"PASS {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
