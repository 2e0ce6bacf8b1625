#!/usr/bin/env python3
"""End-to-end tests of the Change Password dialog on the real screen, and the screenshots of
the password dialogs, under Xvfb with xdotool.

The dialog runs in morvelle-password-host: the program with a configuration mode that opens the
Change Password dialog at once (tests/password). The unlock prompt runs in morvelle itself.

    password_e2e.py --morvelle PATH --host PATH CASE       runs one case (0 pass, 1 fail, 77 skip)
    password_e2e.py --morvelle PATH --host PATH --shots DIR
                        writes unlock-prompt.png, incorrect-password.png and change-password.png
"""
import argparse
import configparser
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
from dialog_e2e import WindowedProgram  # noqa: E402
from e2e import SKIP, TOOLS, XServer, Failure, check  # noqa: E402

HOST = None


def Host(x):
    """The Change Password dialog in a window of its own."""
    return WindowedProgram(x, HOST, "/c")


class BellCounter:
    """Counts the rings of the X server's bell, whoever rings it, through XKB's bell notices."""

    XKB_USE_CORE_KEYBOARD = 0x100
    XKB_BELL_NOTIFY = 8
    XKB_BELL_NOTIFY_MASK = 1 << 8

    def __init__(self, x):
        library = ctypes.util.find_library("X11") or "libX11.so.6"
        self.xlib = xlib = ctypes.cdll.LoadLibrary(library)
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XPending.argtypes = xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        xlib.XkbQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 5
        xlib.XkbSelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_ulong,
                                         ctypes.c_ulong]
        self.display = xlib.XOpenDisplay(x.display.encode())
        check(self.display, "cannot open the display to hear its bell")
        opcode, self.event_base, error_base = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        major, minor = ctypes.c_int(1), ctypes.c_int(0)
        check(xlib.XkbQueryExtension(self.display, ctypes.byref(opcode),
                                     ctypes.byref(self.event_base), ctypes.byref(error_base),
                                     ctypes.byref(major), ctypes.byref(minor)),
              "the X server has no XKB")
        xlib.XkbSelectEvents(self.display, self.XKB_USE_CORE_KEYBOARD, self.XKB_BELL_NOTIFY_MASK,
                             self.XKB_BELL_NOTIFY_MASK)
        xlib.XSync(self.display, 0)
        self.rings = 0

    def count(self):
        self.xlib.XSync(self.display, 0)
        event = ctypes.create_string_buffer(192)  # an XEvent
        while self.xlib.XPending(self.display):
            self.xlib.XNextEvent(self.display, event)
            # XkbAnyEvent: the type first, the XKB type after serial, send_event, display, time.
            kind = ctypes.c_int.from_buffer(event, 0).value
            xkb_kind = ctypes.c_int.from_buffer(event, 40).value
            if kind == self.event_base.value and xkb_kind == self.XKB_BELL_NOTIFY:
                self.rings += 1
        return self.rings

    def close(self):
        self.xlib.XCloseDisplay(self.display)


def stored_password(x):
    parser = configparser.RawConfigParser()
    # The file is in code page 1252; Latin-1 reads every byte as one character.
    parser.read(os.path.join(x.env["MORVELLE_CONFIG_DIR"], "control.ini"), encoding="latin-1")
    return parser.get("ScreenSaver", "Password", fallback=None)


def case_change_password_then_unlock(x):
    """A password set in the dialog on the screen is the one the saver then asks for."""
    host = Host(x)
    host.wait_shown()
    host.type("Secret")
    host.keys("Tab")
    host.type("secret")
    host.keys("Return")
    check(host.wait_exit() == 1, "the program did not end after OK")
    stored = stored_password(x)
    check(stored is not None and len(stored) == 6, f"no password of 6 characters stored: {stored!r}")
    check(stored.upper() != "SECRET", "the password was stored as typed")
    mode = os.stat(os.path.join(x.env["MORVELLE_CONFIG_DIR"], "control.ini")).st_mode & 0o777
    check(mode == 0o600, f"control.ini has mode {mode:o}, not 600")

    with open(os.path.join(x.env["MORVELLE_CONFIG_DIR"], "control.ini"), "a") as f:
        f.write("[ScreenSaver.Morvelle]\nPWProtected=1\n")
    x.run(["xdotool", "mousemove", "320", "240"])
    saver = e2e.Saver(x, "/s")
    try:
        saver.wait_shown()
        e2e.settle()
        e2e.type_keys(x, "a")
        time.sleep(0.5)
        e2e.type_keys(x, "w", "r", "o", "n", "g", "Return")
        time.sleep(0.5)
        e2e.type_keys(x, "Return")  # the notice
        time.sleep(0.5)
        check(saver.process.poll() is None, "a wrong password ended the saver")
        e2e.type_keys(x, "a")
        time.sleep(0.5)
        x.run(["xdotool", "type", "--delay", "40", "SECRET"])
        e2e.type_keys(x, "Return")
        check(saver.wait_exit(2.0) == 0, "the password set in the dialog did not end the saver")
    finally:
        saver.stop()


def case_change_password_wrong_old(x):
    """In change mode a wrong old password is refused and the stored one stays."""
    e2e.write_control_ini(x, e2e.PROTECTED_WITH_12)
    host = Host(x)
    host.wait_shown()
    host.type("13")
    host.keys("Tab")
    host.type("new")
    host.keys("Tab")
    host.type("new")
    host.keys("Return")
    time.sleep(0.3)
    check(host.process.poll() is None, "the dialog ended on a wrong old password")
    host.keys("Return", "Escape")  # the message box, then Cancel
    check(host.wait_exit() == 1, "Cancel did not end the program")
    check(stored_password(x) == "1M", f"the stored password changed: {stored_password(x)!r}")


def case_change_password_refusals_ring_the_bell(x):
    """Each character a field does not take rings the bell: one that code page 1252 lacks, and
    each beyond 20. What the fields took is stored, and typing the same again unlocks."""
    bells = BellCounter(x)
    try:
        typed = "t\u00e9t\u0142" + "a" * 17 + "bcd"  # ł is not in the page; bcd is beyond 20
        host = Host(x)
        host.wait_shown()
        host.type(typed)
        host.keys("Tab")
        host.type(typed)
        host.keys("Return")
        check(host.wait_exit() == 1, "the program did not end after OK")
        time.sleep(0.2)
        rings = bells.count()
        check(rings == 8, f"the bell rang {rings} times, not 4 for each field")
        stored = stored_password(x)
        check(stored is not None and len(stored) == 20, f"not 20 characters stored: {stored!r}")

        with open(os.path.join(x.env["MORVELLE_CONFIG_DIR"], "control.ini"), "a") as f:
            f.write("[ScreenSaver.Morvelle]\nPWProtected=1\n")
        x.run(["xdotool", "mousemove", "320", "240"])
        saver = e2e.Saver(x, "/s")
        try:
            saver.wait_shown()
            e2e.settle()
            e2e.type_keys(x, "a")
            time.sleep(0.5)
            x.run(["xdotool", "type", "--delay", "40", typed])
            e2e.type_keys(x, "Return")
            check(saver.wait_exit(2.0) == 0, "the same typing did not unlock the saver")
        finally:
            saver.stop()
    finally:
        bells.close()


CASES = {name[len("case_"):]: function for name, function in sorted(globals().items())
         if name.startswith("case_")}


def screenshots(folder):
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        x = XServer(work, e2e.WIDTH, e2e.HEIGHT)
        try:
            saver = e2e.protected_saver(x)
            try:
                e2e.show_prompt(x, saver)
                x.run(["xdotool", "type", "--delay", "40", "secret"])
                time.sleep(0.4)
                x.run(["import", "-window", "root", os.path.join(folder, "unlock-prompt.png")])
                e2e.type_keys(x, "Return")
                time.sleep(0.6)
                x.run(["import", "-window", "root", os.path.join(folder, "incorrect-password.png")])
            finally:
                saver.stop()
            os.remove(os.path.join(x.env["MORVELLE_CONFIG_DIR"], "control.ini"))
            host = Host(x)
            host.wait_shown()
            host.type("secret")
            host.keys("Tab")
            host.type("sec")
            time.sleep(0.4)
            x.run(["import", "-window", "root", os.path.join(folder, "change-password.png")])
            host.keys("Escape")
            host.wait_exit()
        finally:
            x.close()


def main():
    global HOST
    parser = argparse.ArgumentParser()
    parser.add_argument("--morvelle", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--shots")
    parser.add_argument("case", nargs="?", choices=[*CASES])
    args = parser.parse_args()
    e2e.MORVELLE = os.path.abspath(args.morvelle)
    HOST = os.path.abspath(args.host)
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print(f"SKIP: missing {' '.join(missing)}")
        return SKIP
    if args.shots:
        screenshots(args.shots)
        return 0
    if not args.case:
        parser.error("name a case or --shots")
    with tempfile.TemporaryDirectory() as work:
        x = XServer(work)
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
