#!/usr/bin/env python3
"""End-to-end tests of configuration mode: `morvelle /c`, its dialog a window of its own under Xvfb,
typed at with xdotool, and what the saver then makes of the settings it stored. The driver
(driver.py) says how to run a case.
"""
import ctypes
import os
import sys
import time

from driver import WIDTH, HEIGHT, check, check_nothing_left
from native_dialogs_e2e import check_window_is_the_dialog
from screen_e2e import settle, start_saver
import driver

PROGRAMS = ("morvelle",)


def open_configuration(context, *arguments):
    """`morvelle /c` (or the arguments given) in its window, ready for the keyboard."""
    config = context.start("morvelle", *(arguments or ["/c"]))
    config.wait_shown()
    # Without a window manager the keyboard goes where the pointer is.
    context.x.move_pointer(WIDTH // 2, HEIGHT // 2)
    time.sleep(0.3)
    return config


def press(x, *keys):
    x.keys(*keys, delay=80)
    time.sleep(0.2)


def type_slowly(x, text):
    x.type(text, 80)
    time.sleep(0.2)


def window(x):
    return int(x.window_id("^Morvelle$"))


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


def case_configure_by_keyboard(context):
    """The dialog in a window of its own: minutes, both check boxes and a password set through
    Change Password, all by the keyboard; OK stores them and the saver then asks for it."""
    x = context.x
    config = open_configuration(context)
    try:
        check_window_is_the_dialog(x, window(x), "configure")
        press(x, "Tab", "Tab", "Tab", "Tab")  # OK, Cancel, the check box, About: the minutes
        type_slowly(x, "7")
        press(x, "alt+r", "alt+p", "alt+s")  # Reset off, protection on, Set Password
        type_slowly(x, "Melt")  # New Password
        press(x, "Tab")
        type_slowly(x, "melt")
        press(x, "Return")  # stores the password and closes Change Password
        text = x.read_config("control.ini")
        check(ini_value(text, "ScreenSaver", "Password"),
              f"Change Password stored nothing: {text!r}")
        press(x, "alt+a")
        press(x, "Escape")  # the About box stays
        check(config.process.poll() is None, "Escape in the About box ended the run")
        press(x, "Return", "Return")  # the About box's OK, then the dialog's
        code = config.wait_exit(3.0)
        check(code == 1, f"configuration ended with {code} ({config.errors()})")
        check_nothing_left(config)
    finally:
        config.stop()
    text = x.read_config("control.ini")
    for key, want in (("PWProtected", "1"), ("Reset", "0"), ("Restart", "7")):
        got = ini_value(text, "ScreenSaver.Morvelle", key)
        check(got == want, f"{key} is {got!r}, not {want!r}: {text!r}")

    # The saver reads them: with protection on a key brings the prompt, not the end.
    saver = start_saver(context)
    try:
        saver.wait_shown()
        settle()
        x.keys("a")
        check(saver.wait_exit(1.0) is None, "the saver ended without the password")
        x.type("MELT", 60)
        x.keys("Return")
        check(saver.wait_exit(2.0) == 0, f"the password did not end the saver ({saver.errors()})")
    finally:
        saver.stop()


def case_desktop_entry_opens_settings(context):
    """The application menu's entry runs `morvelle /c`: its Exec line opens the dialog."""
    x = context.x
    entry = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                         "morvelle.desktop")
    with open(entry) as f:
        lines = [line.strip() for line in f if line.startswith("Exec=")]
    check(len(lines) == 1, f"the entry has {len(lines)} Exec lines")
    program, *arguments = lines[0][len("Exec="):].split()
    check(program == "morvelle", f"the entry runs {program!r}")
    config = open_configuration(context, *arguments)
    try:
        press(x, "Escape")
        code = config.wait_exit(3.0)
        check(code == 1, f"the settings ended with {code} ({config.errors()})")
    finally:
        config.stop()


def case_configure_close_button_cancels(context):
    """The window's close button is Cancel: nothing is written, and the run ends with 1."""
    x = context.x
    before = "[ScreenSaver.Morvelle]\nPWProtected=0\nReset=1\nRestart=3\n"
    x.write_config("control.ini", before)
    config = open_configuration(context, "-C")
    try:
        press(x, "Tab", "Tab", "Tab", "Tab")
        type_slowly(x, "9")
        press(x, "alt+r")
        request_close(x.display, window(x))
        code = config.wait_exit(3.0)
        check(code == 1, f"the close button ended the run with {code} ({config.errors()})")
    finally:
        config.stop()
    after = x.read_config("control.ini")
    check(after == before, f"closing wrote to control.ini: {after!r}")


if __name__ == "__main__":
    sys.exit(driver.main(sys.modules[__name__]))
