#!/usr/bin/env python3
"""End-to-end tests of configuration mode's windows on X11: each dialog an X window of exactly
its size with one caption, centred on the monitor that holds the pointer, owned dialogs
transient for their owner, a caption drag that moves the window, with openbox and without a
window manager; and the unlock prompt on the primary one of two RandR monitors. The driver
(driver.py) says how to run a case; --shots DIR writes the screenshots of docs/running.md.
"""
import ctypes
import os
import shutil
import subprocess
import sys
import time

from driver import SKIP, check
import driver

PROGRAMS = ("morvelle",)
BLACK, ACTIVE_BORDER = (0, 0, 0), (0, 0, 128)  # the frame's outer line, an active dialog's frame


def geometry(x, window):
    """The window's place on the root window and its size, as xwininfo tells them."""
    info = x.run(["xwininfo", "-id", str(window)]).stdout
    value = {line.split(":")[0].strip(): line.split(":")[1].strip()
             for line in info.splitlines() if ":" in line}
    return (int(value["Absolute upper-left X"]), int(value["Absolute upper-left Y"]),
            int(value["Width"]), int(value["Height"]))


def window_named(x, pattern):
    return int(x.window_id(pattern))


def wait_for_window(program, pattern, timeout=5.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        check(program.process.poll() is None, f"morvelle ended early: {program.errors()}")
        found = program.x.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                              check_code=False).stdout.split()
        if found:
            time.sleep(0.3)  # its first frame
            return int(found[0])
        time.sleep(0.02)
    raise driver.Failure(f"no window named {pattern!r} appeared")


def screen_pixels(x, name):
    """The screenshot as a function of (left, top) giving an RGB tuple."""
    path = x.screenshot(name)
    width = int(subprocess.run(["identify", "-format", "%w", path], capture_output=True,
                               text=True, check=True).stdout)
    data = driver.pixels(path)
    return lambda left, top: tuple(data[(top * width + left) * 3:(top * width + left) * 3 + 3])


def check_window_is_the_dialog(x, window, shot):
    """The X window holds the dialog and nothing else: its outermost pixels are the dialog's
    black frame line and the ones inside them an active dialog's border, all the way round."""
    left, top, width, height = geometry(x, window)
    pixel = screen_pixels(x, shot)
    ring = [(left + i, top) for i in range(width)] + [(left + i, top + height - 1)
                                                    for i in range(width)]
    ring += [(left, top + j) for j in range(height)] + [(left + width - 1, top + j)
                                                      for j in range(height)]
    wrong = [point for point in ring if pixel(*point) != BLACK]
    check(not wrong, f"the window's edge is not the dialog's frame at {wrong[:5]} "
                     f"({pixel(*wrong[0]) if wrong else ''})")
    inner = [(left + width // 2, top + 1), (left + 1, top + height // 2),
             (left + width - 2, top + height // 2), (left + width // 2, top + height - 2)]
    wrong = [point for point in inner if pixel(*point) != ACTIVE_BORDER]
    check(not wrong, f"no active frame just inside the window's edge at {wrong}")
    return left, top, width, height


def property_of(x, window, name):
    return x.run(["xprop", "-id", str(window), name]).stdout.strip()


def start_openbox(x):
    """openbox on the server, once it has said it manages the screen."""
    if not shutil.which("openbox"):
        print("SKIP: missing openbox")
        raise SystemExit(SKIP)
    manager = driver.Program(x, ["openbox"])
    end = time.monotonic() + 5
    while "window id" not in x.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                   check_code=False).stdout:
        check(time.monotonic() < end and manager.process.poll() is None, "openbox did not start")
        time.sleep(0.05)
    return manager


def frame_of(x, window):
    """The window openbox keeps ours in, when it reparents it: the child of the root that
    holds it."""
    tree = x.run(["xwininfo", "-root", "-children"]).stdout
    for line in tree.splitlines():
        line = line.strip()
        if line.startswith("0x"):
            child = int(line.split()[0], 16)
            if child == window:
                return None
            inner = x.run(["xwininfo", "-id", str(child), "-tree"], check_code=False).stdout
            if hex(window) in inner:
                return child
    return None


def drag(x, start, end):
    x.run(["xdotool", "mousemove", str(start[0]), str(start[1]), "mousedown", "1"])
    time.sleep(0.2)
    for step in (1, 2, 3):
        x.run(["xdotool", "mousemove", str(start[0] + (end[0] - start[0]) * step // 3),
               str(start[1] + (end[1] - start[1]) * step // 3)])
        time.sleep(0.15)
    x.run(["xdotool", "mouseup", "1"])
    time.sleep(0.5)


def dialogs_as_windows(context, with_window_manager):
    """The checks both ways: sizes, captions, centring, ownership, the drag, the keyboard."""
    x = context.x
    if with_window_manager:
        start_openbox(x)
    x.move_pointer(100, 100)
    config = context.start("morvelle", "/c")
    try:
        dialog = wait_for_window(config, "^Morvelle$")
        left, top, width, height = check_window_is_the_dialog(x, dialog, "configure")
        check(width < driver.WIDTH and height < driver.HEIGHT, "the window is the screen")
        # Centred on the (only) monitor, each half rounded down.
        check((left, top) == ((driver.WIDTH - width) // 2, (driver.HEIGHT - height) // 2),
              f"the dialog is at {left},{top}, not centred")
        check("0x2, 0x0, 0x0" in property_of(x, dialog, "_MOTIF_WM_HINTS"),
              "the window manager is not asked to leave decorations out")
        if with_window_manager:
            frame = frame_of(x, dialog)
            if frame is not None:
                check(geometry(x, frame)[2:] == (width, height),
                      f"openbox's frame {geometry(x, frame)} adds to the dialog's {width}x{height}")
            extents = property_of(x, dialog, "_NET_FRAME_EXTENTS")
            check("= 0, 0, 0, 0" in extents, f"openbox draws a frame: {extents}")

        # The caption moves it.
        drag(x, (left + width // 2, top + 10), (left + width // 2 + 40, top + 30))
        moved = geometry(x, dialog)
        check(moved[:2] == (left + 40, top + 20), f"the drag moved it to {moved[:2]}, not "
                                                  f"{(left + 40, top + 20)}")
        check_window_is_the_dialog(x, dialog, "moved")

        # The About box: its own window, transient for the dialog, in front and with the keys.
        x.keys("alt+a", delay=80)
        about = wait_for_window(config, "^About Morvelle$")
        check(hex(dialog) in property_of(x, about, "WM_TRANSIENT_FOR"),
              "the About box is not transient for the dialog")
        check_window_is_the_dialog(x, about, "about")
        x.keys("Return", delay=80)
        time.sleep(0.4)
        check(x.run(["xdotool", "search", "--onlyvisible", "--name", "^About Morvelle$"],
                    check_code=False).stdout.strip() == "", "the About box stayed")
        x.keys("Escape", delay=80)
        code = config.wait_exit(3.0)
        check(code == 1, f"configuration ended with {code} ({config.errors()})")
    finally:
        config.stop()


def case_dialogs_as_windows_without_window_manager(context):
    dialogs_as_windows(context, False)


def case_dialogs_as_windows_with_openbox(context):
    dialogs_as_windows(context, True)


def set_monitors(x, monitors, primary):
    """RandR monitors on Xvfb: the first takes over the server's own output, the rest are
    virtual; `primary` names the primary one."""
    name, (left, top, width, height) = monitors[0]
    x.run(["xrandr", "--setmonitor", name, f"{width}/200x{height}/150+{left}+{top}", "screen"])
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    randr = ctypes.cdll.LoadLibrary("libXrandr.so.2")

    class MonitorInfo(ctypes.Structure):
        _fields_ = [("name", ctypes.c_ulong), ("primary", ctypes.c_int),
                    ("automatic", ctypes.c_int), ("noutput", ctypes.c_int),
                    ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                    ("height", ctypes.c_int), ("mwidth", ctypes.c_int), ("mheight", ctypes.c_int),
                    ("outputs", ctypes.c_void_p)]

    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    randr.XRRSetMonitor.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(MonitorInfo)]
    connection = xlib.XOpenDisplay(x.display.encode())
    check(connection, "cannot reach the X server")
    for name, (left, top, width, height) in monitors[1:]:
        info = MonitorInfo(xlib.XInternAtom(connection, name.encode(), 0), int(name == primary),
                           0, 0, left, top, width, height, width * 200 // 1000,
                           height * 150 // 1000, None)
        randr.XRRSetMonitor(connection, xlib.XDefaultRootWindow(connection), ctypes.byref(info))
    xlib.XSync(connection, 0)
    xlib.XCloseDisplay(connection)
    listed = x.run(["xrandr", "--listmonitors"]).stdout
    check(f"Monitors: {len(monitors)}" in listed, f"the monitors are not set: {listed}")


def case_two_monitors(context):
    """Two RandR monitors side by side, the primary on the right: the settings open in the
    middle of the monitor with the pointer, the unlock prompt in the middle of the primary."""
    workdir = os.path.join(context.x.workdir, "wide")
    os.makedirs(workdir)
    x = driver.XServer(workdir, 1280, 480)
    try:
        left_monitor, right_monitor = (0, 0, 640, 480), (640, 0, 640, 480)
        set_monitors(x, [("left", left_monitor), ("right", right_monitor)], "right")
        for pointer, monitor in (((100, 100), left_monitor), ((1000, 300), right_monitor)):
            x.move_pointer(*pointer)
            config = driver.Program(x, [context.path("morvelle"), "/c"])
            try:
                dialog = wait_for_window(config, "^Morvelle$")
                left, top, width, height = geometry(x, dialog)
                want = (monitor[0] + (monitor[2] - width) // 2,
                        monitor[1] + (monitor[3] - height) // 2)
                check((left, top) == want, f"with the pointer at {pointer} the dialog is at "
                                           f"{left},{top}, not {want}")
                x.keys("Escape", delay=80)
                check(config.wait_exit(3.0) == 1, f"Escape did not end it ({config.errors()})")
            finally:
                config.stop()

        x.write_config("control.ini", "[ScreenSaver.Morvelle]\nPWProtected=1\n"
                                      "[ScreenSaver]\nPassword=1M\n")
        x.move_pointer(100, 100)
        saver = driver.Program(x, [context.path("morvelle"), "/s"])
        try:
            saver.wait_shown()
            time.sleep(0.5)
            x.keys("a")
            time.sleep(0.6)
            # The prompt's frame is the longest stretch of a row in its border colour; a stray
            # pixel of that colour in the melting desktop is no stretch.
            pixel = screen_pixels(x, "prompt")
            longest = (0, 0)  # (length, first column)
            for py in range(0, 480, 2):
                run = 0
                for px in range(1280):
                    run = run + 1 if pixel(px, py) == ACTIVE_BORDER else 0
                    longest = max(longest, (run, px - run + 1))
            length, first = longest
            check(length >= 100, f"no prompt on the screen (longest stretch {length} pixels)")
            check(first >= 640, f"the prompt reaches {first}, left of the primary monitor")
            middle = first + (length - 1) // 2
            check(abs(middle - 960) <= 2, f"the prompt's middle is at {middle}, not 960")
            x.type("12", 60)
            x.keys("Return")
            check(saver.wait_exit(3.0) == 0, f"the password did not end it ({saver.errors()})")
        finally:
            saver.stop()
    finally:
        x.close()


def screenshots(context, folder):
    """The settings on a desktop without a window manager, and under openbox beside a window
    that openbox decorates."""
    x = context.x
    for name, manager in (("configure-native.png", False), ("configure-openbox.png", True)):
        started = []
        if manager:
            started.append(start_openbox(x))
            if shutil.which("xmessage"):
                started.append(driver.Program(x, ["xmessage", "-geometry", "+20+20",
                                                  "A window that openbox decorates"]))
                time.sleep(0.5)
        x.move_pointer(400, 300)
        config = context.start("morvelle", "/c")
        wait_for_window(config, "^Morvelle$")
        x.run(["import", "-window", "root", os.path.join(folder, name)])
        x.keys("Escape", delay=80)
        config.wait_exit(3.0)
        for program in reversed(started):
            program.stop()


if __name__ == "__main__":
    sys.exit(driver.main(sys.modules[__name__]))
