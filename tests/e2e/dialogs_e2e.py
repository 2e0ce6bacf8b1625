#!/usr/bin/env python3
"""End-to-end tests of the platform's dialogs on the real screen: morvelle-dialog-demo under
Xvfb, driven with xdotool. The driver (driver.py) says how to run a case; --shots DIR writes
screenshots of the dialog and the message box.
"""
import configparser
import os
import sys
import time

from driver import check
import driver

PROGRAMS = ("demo",)
DELAY = 60  # milliseconds between keys


def open_window(context, program, argument):
    """A program of ours in a 640 x 480 window, shown and ready for input."""
    window = context.start(program, argument, extra_env={"MORVELLE_WINDOW": "640x480"})
    window.wait_shown()
    time.sleep(0.3)
    return window


def results(x):
    parser = configparser.ConfigParser()
    parser.read(x.config_file("demo.ini"))
    return parser["Demo"] if parser.has_section("Demo") else {}


def case_dialog_by_keyboard(context):
    """Typing, Tab, Space on a check box and Enter for the default button."""
    x = context.x
    demo = open_window(context, "demo", "dialog")
    x.type("Ada", DELAY)
    x.keys("Tab", delay=DELAY)
    x.type("Secret1", DELAY)
    x.keys("Tab", "space", "Return", delay=DELAY)
    check(demo.wait_exit(3.0) == 1, "Enter did not end the dialog with OK")
    got = results(x)
    check(got.get("Name") == "Ada", f"the name field held {got.get('Name')!r}")
    check(got.get("Secret") == "Secret1", f"the password field held {got.get('Secret')!r}")
    check(got.get("Remember") == "1", "Space did not check the box")


def case_dialog_mnemonics_and_escape(context):
    """Alt+R toggles the box by its letter, Alt+N moves to the field, Esc cancels."""
    x = context.x
    demo = open_window(context, "demo", "dialog")
    x.keys("alt+r", "alt+n", delay=DELAY)
    x.type("x", DELAY)
    x.keys("Escape", delay=DELAY)
    check(demo.wait_exit(3.0) == 2, "Esc did not end the dialog with Cancel")
    check(not results(x), "Cancel wrote results")


def case_dialog_alt_f4(context):
    x = context.x
    demo = open_window(context, "demo", "dialog")
    x.keys("alt+F4", delay=DELAY)
    check(demo.wait_exit(3.0) == 2, "Alt+F4 did not close the dialog as Cancel")


def case_dialog_mouse(context):
    """A click in the name field and on OK."""
    x = context.x
    demo = open_window(context, "demo", "dialog")
    # Where the template puts them with the 6 x 13 dialog font: the dialog's client area at
    # (60, 49) of the window, the name field at (174..268, 95..115), OK at (84..144, 205..228).
    x.keys("Tab", "Tab", delay=DELAY)
    window = x.window_id("Morvelle")
    x.run(["xdotool", "mousemove", "--window", window, "244", "105", "click", "1"])
    x.type("Bo", DELAY)
    x.run(["xdotool", "mousemove", "--window", window, "114", "216", "click", "1"])
    check(demo.wait_exit(3.0) == 1, "a click on OK did not end the dialog with OK")
    check(results(x).get("Name") == "Bo",
          f"the click did not put the caret in the name field: {dict(results(x))}")


def case_message_box(context):
    x = context.x
    demo = open_window(context, "demo", "message")
    x.keys("Return", delay=DELAY)
    check(demo.wait_exit(3.0) == 1, "Enter did not end the message box with OK")


def screenshots(context, folder):
    x = context.x
    for mode, name, actions in (("dialog", "dialog-demo.png",
                                 ["Ada", "Tab", "Secret1", "Tab", "space"]),
                                ("message", "message-box.png", [])):
        demo = open_window(context, "demo", mode)
        for action in actions:
            if action in ("Tab", "space"):
                x.keys(action, delay=DELAY)
            else:
                x.type(action, DELAY)
        time.sleep(0.3)
        x.run(["import", "-window", "root", os.path.join(folder, name)])
        x.keys("Escape", delay=DELAY)
        demo.wait_exit(3.0)


if __name__ == "__main__":
    sys.exit(driver.main(sys.modules[__name__]))
