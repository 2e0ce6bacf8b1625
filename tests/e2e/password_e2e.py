#!/usr/bin/env python3
"""End-to-end tests of password protection on the real screen, under Xvfb with xdotool.

The unlock prompt runs in morvelle itself. The Change Password dialog runs in
morvelle-password-host: the program with a configuration mode that opens it at once
(tests/program/password). The driver (driver.py) says how to run a case; --shots DIR writes
unlock-prompt.png, incorrect-password.png and change-password.png.
"""
import configparser
import ctypes
import ctypes.util
import os
import sys
import time

from dialogs_e2e import DELAY, open_window
from driver import check, check_nothing_left, colour_count, differing_share
from screen_e2e import EventWatcher, settle, start_rival, start_saver
import driver

PROGRAMS = ("morvelle", "host", "rival")


# --- The unlock prompt ------------------------------------------------------------------------

NAVY = (0, 0, 128)  # the active caption; nothing of the test picture has this colour
# "12" stored: its encoded form, worked by hand in tests/program/password.
PROTECTED_WITH_12 = "[ScreenSaver.Morvelle]\nPWProtected=1\n[ScreenSaver]\nPassword=1M\n"


def protected_saver(context, ini=PROTECTED_WITH_12):
    x = context.x
    x.write_config("control.ini", ini)
    x.move_pointer(320, 240)
    saver = start_saver(context)
    saver.wait_shown()
    settle()
    return saver


# The middle of the screen, where the prompt stands, and a margin that it leaves free.
PROMPT_BOX = (150, 140, 490, 340)


def show_prompt(x, saver):
    x.keys("a", delay=40)
    time.sleep(0.5)
    check(saver.process.poll() is None, f"a key ended a protected saver ({saver.errors()})")
    shot = x.screenshot(f"prompt-{time.monotonic_ns()}")
    check(colour_count(shot, NAVY, PROMPT_BOX) > 2000,
          "no active dialog caption in the middle of the screen")
    return shot


def case_password_prompt_over_the_effect(context):
    """A key shows the prompt over the running effect; it stays put while the effect goes on."""
    x = context.x
    saver = protected_saver(context)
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


def case_password_right_ends(context):
    """The right password, typed in another letter case, ends the saver with code 0."""
    x = context.x
    saver = protected_saver(context, "[ScreenSaver.Morvelle]\nPWProtected=1\n"
                                     "[ScreenSaver]\nPassword=SECREQ\n")  # "Secret" stored
    try:
        show_prompt(x, saver)
        x.type("sEcReT", 40)
        x.keys("Return", delay=40)
        code = saver.wait_exit(2.0)
        check(code == 0, f"the right password gave exit code {code} ({saver.errors()})")
        check(not x.window_viewable(), "the saver window is still on the screen")
        check("Secret" not in saver.errors() and "SECRE" not in saver.errors(),
              "the password was printed")
        check_nothing_left(saver)
    finally:
        saver.stop()


def case_password_wrong_keeps_running(context):
    """A wrong password brings the notice; after it the saver runs on until the right one."""
    x = context.x
    saver = protected_saver(context)
    try:
        show_prompt(x, saver)
        x.keys("1", "3", "Return", delay=40)
        time.sleep(0.5)
        check(saver.process.poll() is None, "a wrong password ended the saver")
        notice = x.screenshot("notice")
        check(colour_count(notice, NAVY) > 2000, "no active caption: the notice is not up")
        x.keys("Return", delay=40)  # the notice's OK
        time.sleep(1.0)
        check(saver.process.poll() is None, "the saver ended after the notice")
        show_prompt(x, saver)  # a fresh prompt at the next key
        x.keys("1", "2", "Return", delay=40)
        check(saver.wait_exit(2.0) == 0, "the right password did not end the saver")
        check_nothing_left(saver)
    finally:
        saver.stop()


def case_password_nothing_gets_past(context):
    """No shortcut, click or switch ends a protected saver, and no key reaches another client."""
    x = context.x
    watcher = EventWatcher(x)
    saver = None
    try:
        x.keys("b")
        before = watcher.key_presses()
        check(before >= 1, "the watching client does not see keys at all")
        saver = protected_saver(context)
        show_prompt(x, saver)
        for keys in (["alt+F4"], ["alt+Tab"], ["alt+Escape"], ["ctrl+Escape"], ["super"],
                     ["ctrl+alt+Delete"], ["alt+space", "c", "Escape"], ["F1"]):
            x.keys(*keys, delay=40)
        for button in ("1", "2", "3"):
            x.run(["xdotool", "mousemove", "5", "5", "click", button])
        x.run(["xdotool", "mousemove", "630", "470", "click", "--repeat", "2", "1"])
        x.run(["xdotool", "windowfocus", x.window_id("watcher")], check_code=False)
        time.sleep(1.0)
        check(saver.process.poll() is None,
              f"the saver ended without its password ({saver.errors()})")
        check(watcher.key_presses() == before, "a key pressed during the saver reached xev")
        # The prompt still has the keyboard: the password typed now ends the saver.
        x.move_pointer(320, 240)
        x.keys("1", "2", "Return", delay=40)
        check(saver.wait_exit(2.0) == 0, "the right password did not end the saver afterwards")
    finally:
        if saver:
            saver.stop()
        watcher.close()


def case_typed_password_reaches_no_one(context):
    """What is typed at the unlock prompt reaches the saver and no client that tries to grab the
    keyboard meanwhile."""
    x = context.x
    saver = protected_saver(context, "[ScreenSaver.Morvelle]\nPWProtected=1\n"
                                     "[ScreenSaver]\nPassword=SECREQ\n")  # "Secret" stored
    thief = None
    try:
        show_prompt(x, saver)
        thief = start_rival(context, "steal", ready="ready")
        time.sleep(0.2)
        x.type("sEcReT", 40)
        time.sleep(0.3)
        check(thief.lines() == ["ready"], f"another client took the keyboard: {thief.lines()}")
        x.keys("Return", delay=40)
        code = saver.wait_exit(2.0)
        check(code == 0, f"the typed password did not end the saver: {code} ({saver.errors()})")
    finally:
        saver.stop()
        if thief:
            thief.stop()


# --- Change Password --------------------------------------------------------------------------

def open_host(context):
    """The Change Password dialog in a window of its own."""
    return open_window(context, "host", "/c")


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
    parser.read(x.config_file("control.ini"), encoding="latin-1")
    return parser.get("ScreenSaver", "Password", fallback=None)


def case_change_password_then_unlock(context):
    """A password set in the dialog on the screen is the one the saver then asks for."""
    x = context.x
    host = open_host(context)
    x.type("Secret", DELAY)
    x.keys("Tab", delay=DELAY)
    x.type("secret", DELAY)
    x.keys("Return", delay=DELAY)
    check(host.wait_exit(3.0) == 1, "the program did not end after OK")
    stored = stored_password(x)
    check(stored is not None and len(stored) == 6,
          f"no password of 6 characters stored: {stored!r}")
    check(stored.upper() != "SECRET", "the password was stored as typed")
    mode = os.stat(x.config_file("control.ini")).st_mode & 0o777
    check(mode == 0o600, f"control.ini has mode {mode:o}, not 600")

    with open(x.config_file("control.ini"), "a") as f:
        f.write("[ScreenSaver.Morvelle]\nPWProtected=1\n")
    x.move_pointer(320, 240)
    saver = start_saver(context)
    try:
        saver.wait_shown()
        settle()
        x.keys("a", delay=40)
        time.sleep(0.5)
        x.keys("w", "r", "o", "n", "g", "Return", delay=40)
        time.sleep(0.5)
        x.keys("Return", delay=40)  # the notice
        time.sleep(0.5)
        check(saver.process.poll() is None, "a wrong password ended the saver")
        x.keys("a", delay=40)
        time.sleep(0.5)
        x.type("SECRET", 40)
        x.keys("Return", delay=40)
        check(saver.wait_exit(2.0) == 0, "the password set in the dialog did not end the saver")
    finally:
        saver.stop()


def case_change_password_wrong_old(context):
    """In change mode a wrong old password is refused and the stored one stays."""
    x = context.x
    x.write_config("control.ini", PROTECTED_WITH_12)
    host = open_host(context)
    x.type("13", DELAY)
    x.keys("Tab", delay=DELAY)
    x.type("new", DELAY)
    x.keys("Tab", delay=DELAY)
    x.type("new", DELAY)
    x.keys("Return", delay=DELAY)
    time.sleep(0.3)
    check(host.process.poll() is None, "the dialog ended on a wrong old password")
    x.keys("Return", "Escape", delay=DELAY)  # the message box, then Cancel
    check(host.wait_exit(3.0) == 1, "Cancel did not end the program")
    check(stored_password(x) == "1M", f"the stored password changed: {stored_password(x)!r}")


def case_change_password_refusals_ring_the_bell(context):
    """Each character a field does not take rings the bell: one that code page 1252 lacks, and
    each beyond 20. What the fields took is stored, and typing the same again unlocks."""
    x = context.x
    bells = BellCounter(x)
    try:
        typed = "t\u00e9t\u0142" + "a" * 17 + "bcd"  # ł is not in the page; bcd is beyond 20
        host = open_host(context)
        x.type(typed, DELAY)
        x.keys("Tab", delay=DELAY)
        x.type(typed, DELAY)
        x.keys("Return", delay=DELAY)
        check(host.wait_exit(3.0) == 1, "the program did not end after OK")
        time.sleep(0.2)
        rings = bells.count()
        check(rings == 8, f"the bell rang {rings} times, not 4 for each field")
        stored = stored_password(x)
        check(stored is not None and len(stored) == 20, f"not 20 characters stored: {stored!r}")

        with open(x.config_file("control.ini"), "a") as f:
            f.write("[ScreenSaver.Morvelle]\nPWProtected=1\n")
        x.move_pointer(320, 240)
        saver = start_saver(context)
        try:
            saver.wait_shown()
            settle()
            x.keys("a", delay=40)
            time.sleep(0.5)
            x.type(typed, 40)
            x.keys("Return", delay=40)
            check(saver.wait_exit(2.0) == 0, "the same typing did not unlock the saver")
        finally:
            saver.stop()
    finally:
        bells.close()


def screenshots(context, folder):
    x = context.x
    saver = protected_saver(context)
    try:
        show_prompt(x, saver)
        x.type("secret", 40)
        time.sleep(0.4)
        x.run(["import", "-window", "root", os.path.join(folder, "unlock-prompt.png")])
        x.keys("Return", delay=40)
        time.sleep(0.6)
        x.run(["import", "-window", "root", os.path.join(folder, "incorrect-password.png")])
    finally:
        saver.stop()
    os.remove(x.config_file("control.ini"))
    host = open_host(context)
    x.type("secret", DELAY)
    x.keys("Tab", delay=DELAY)
    x.type("sec", DELAY)
    time.sleep(0.4)
    x.run(["import", "-window", "root", os.path.join(folder, "change-password.png")])
    x.keys("Escape", delay=DELAY)
    host.wait_exit(3.0)


if __name__ == "__main__":
    sys.exit(driver.main(sys.modules[__name__]))
