#!/usr/bin/env python3
"""End-to-end tests of the real morvelle binary on a Wayland compositor: Debian's sway running
headless, with two outputs of different sizes, each with a known background picture.

sway refuses to run as root, so under root the compositor and the saver run as the
unprivileged test user (the one scripts/test-unprivileged makes), from copies of the programs
in a folder of the case's own, with a private XDG_RUNTIME_DIR. Input comes from wtype (a
virtual keyboard) and from our own virtual-pointer client; pictures from grim (screencopy).

No compositor of Debian 12 offers ext-session-lock-v1: the session-lock cases (lock_*) run on
our own (lock_compositor.c), which logs what the saver asks of it and keeps its frames.

    wayland_e2e.py --morvelle PATH --pointer PATH --lock-compositor PATH CASE
        runs one case (0 pass, 1 fail, 77 skip), or every case for CASE "all"
"""
import argparse
import json
import os
import pwd
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
TEST_USER = "morvelle-test"
TOOLS = ["sway", "swaymsg", "swaybg", "grim", "wtype", "convert"]
# The outputs: name, size, place in the layout, and the background's two colours (a field
# and a block in its lower right quarter).
OUTPUTS = [
    ("HEADLESS-1", (640, 480), (0, 0), ((200, 0, 0), (0, 0, 200))),
    ("HEADLESS-2", (800, 600), (640, 0), ((0, 160, 0), (220, 220, 0))),
]
NAVY = (0, 0, 128)
SWAY_GREY = (63, 63, 63)  # what sway shows of an output with no background  # the active caption; neither background has this colour
# "12" stored: its encoded form, worked by hand in tests/password.
PROTECTED_WITH_12 = "[ScreenSaver.Morvelle]\nPWProtected=1\n[ScreenSaver]\nPassword=1M\n"
MORVELLE = POINTER = LOCK_COMPOSITOR = None
# The evdev codes of the keys the lock cases press, on the lock compositor's US keymap.
KEY_CODES = {"1": 2, "2": 3, "3": 4, "a": 30, "Return": 28}
LOCK_OUTPUT = (640, 480)  # the lock compositor's one output
FAKE_PORTAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_portal.py")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, timeout, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


class Picture:
    """A screenshot as RGB bytes, with its size."""

    def __init__(self, path):
        size = subprocess.run(["convert", path, "-format", "%w %h", "info:"],
                              capture_output=True, text=True, check=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"],
                                   capture_output=True, check=True).stdout

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def box_pixels(self, box, step=2):
        left, top, right, bottom = box
        for y in range(top, bottom, step):
            for x in range(left, right, step):
                yield self.pixel(x, y)


def output_box(index):
    _, (width, height), (x, y), _ = OUTPUTS[index]
    return (x, y, x + width, y + height)


def share(pixels, predicate):
    pixels = list(pixels)
    return sum(1 for p in pixels if predicate(p)) / max(len(pixels), 1)


class Session:
    """A compositor's session of the test user: a folder of its own with copies of the
    programs, a private XDG_RUNTIME_DIR and the processes started in it."""

    def __init__(self):
        self.workdir = tempfile.mkdtemp(prefix="morvelle-wayland-")
        os.chmod(self.workdir, 0o755)
        self.as_user = []
        self.processes = []
        self.log = None
        if os.geteuid() == 0:
            if subprocess.run(["id", "-u", TEST_USER], capture_output=True).returncode != 0:
                subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir",
                                "/nonexistent", "--shell", "/usr/sbin/nologin", TEST_USER],
                               check=True)
            self.as_user = ["setpriv", f"--reuid={TEST_USER}", f"--regid={TEST_USER}",
                            "--init-groups", "--reset-env"]
        self.owner = pwd.getpwnam(TEST_USER) if self.as_user else pwd.getpwuid(os.geteuid())
        self.runtime = os.path.join(self.workdir, "runtime")
        self.config = os.path.join(self.workdir, "config")
        self.shots = os.path.join(self.workdir, "shots")
        for folder in (self.runtime, self.config, self.shots):
            os.mkdir(folder, 0o700)
            os.chown(folder, self.owner.pw_uid, self.owner.pw_gid)
        # The programs, where the user can reach them whatever the build tree allows.
        self.morvelle = self.install(MORVELLE)
        self.pointer_program = self.install(POINTER)
        self.env = {"PATH": "/usr/bin:/bin", "HOME": self.workdir,
                    "XDG_RUNTIME_DIR": self.runtime, "MORVELLE_CONFIG_DIR": self.config}
        self.log = open(os.path.join(self.workdir, "compositor.log"), "w")

    def wait_for_socket(self, what):
        def socket():
            names = os.listdir(self.runtime)
            return [n for n in names if n.startswith(what) and not n.endswith(".lock")]
        check(wait_until(socket, 10), "the compositor did not start: " + self.compositor_log())
        return socket()[0]

    def compositor_log(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()[-2000:]


    def install(self, program):
        target = os.path.join(self.workdir, os.path.basename(program))
        shutil.copy(program, target)
        os.chmod(target, 0o755)
        return target

    def spawn(self, command, **options):
        options.setdefault("stdout", subprocess.DEVNULL)
        options.setdefault("stderr", subprocess.DEVNULL)
        env = getattr(self, "env", None)
        process = subprocess.Popen([*self.as_user, "env", "-i", *self.env_words(env), *command],
                                   **options)
        self.processes.append(process)
        return process

    def env_words(self, env):
        return [f"{k}={v}" for k, v in (env or {"XDG_RUNTIME_DIR": self.runtime,
                                                "HOME": self.workdir,
                                                "PATH": "/usr/bin:/bin"}).items()]

    def run(self, command, check_code=True):
        result = subprocess.run([*self.as_user, "env", "-i", *self.env_words(self.env), *command],
                                capture_output=True, text=True, timeout=30)
        if check_code:
            check(result.returncode == 0, f"{command[0]} failed: {result.stderr.strip()}")
        return result

    def write_control_ini(self, text):
        path = os.path.join(self.config, "control.ini")
        with open(path, "w") as f:
            f.write(text)
        if self.as_user:
            owner = pwd.getpwnam(TEST_USER)
            os.chown(path, owner.pw_uid, owner.pw_gid)
        os.chmod(path, 0o600)

    def close(self):
        # The compositor last, asked first, so that it takes its helpers (swaybg) with it.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.log:
            self.log.close()
        shutil.rmtree(self.workdir, ignore_errors=True)


class Sway(Session):
    """A headless sway of its own, with the test outputs, a keyboard and a pointer."""

    def __init__(self):
        super().__init__()
        try:
            self.start()
        except BaseException:
            self.close()
            raise

    def start(self):
        self.pictures = []
        for index, (_, (width, height), _, (field, block)) in enumerate(OUTPUTS):
            path = os.path.join(self.workdir, f"background-{index}.png")
            subprocess.run(["convert", "-size", f"{width}x{height}", f"xc:rgb{field}",
                            "-fill", f"rgb{block}", "-draw",
                            f"rectangle {width // 2},{height // 2} {width},{height}", path],
                           check=True)
            os.chmod(path, 0o644)
            self.pictures.append(path)
        sway_config = os.path.join(self.workdir, "sway.config")
        with open(sway_config, "w") as f:
            f.write("# nothing but the outputs, set by the test\n")
        os.chmod(sway_config, 0o644)
        self.process = self.spawn(
            ["env", "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
             "sway", "-c", sway_config], stdout=self.log, stderr=self.log)
        self.env["WAYLAND_DISPLAY"] = self.wait_for_socket("wayland-")
        self.env["SWAYSOCK"] = os.path.join(self.runtime, self.wait_for_socket("sway-ipc"))
        self.swaymsg("create_output")
        for index, (name, (width, height), (x, y), _) in enumerate(OUTPUTS):
            self.swaymsg("output", name, "resolution", f"{width}x{height}", "position", str(x),
                         str(y), "bg", self.pictures[index], "fill")
        # A keyboard and a pointer that stay, as a user's do.
        self.keyboard = self.spawn(["wtype", "-s", "600000"])
        self.pointer = self.spawn([self.pointer_program], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)
        check(self.pointer.stdout.readline().strip() == "ready", "the virtual pointer failed")
        check(wait_until(self.desktop_shown, 10, 0.2), "the backgrounds never appeared")

    def swaymsg(self, *words):
        return self.run(["swaymsg", *words]).stdout

    def screenshot(self, name):
        path = os.path.join(self.shots, f"{name}-{time.monotonic_ns()}.png")
        self.run(["grim", path])
        return Picture(path)

    def desktop_shown(self, picture=None):
        """Whether every output shows its background, all but a sliver of it."""
        picture = picture or self.screenshot("desktop")
        for index, (_, _, _, colours) in enumerate(OUTPUTS):
            if share(picture.box_pixels(output_box(index), 4), lambda p: p in colours) < 0.995:
                return False
        return True

    def type(self, *words):
        self.run(["wtype", *words])

    def move_pointer(self, dx, dy):
        self.pointer.stdin.write(f"move {dx} {dy}\n")
        self.pointer.stdin.flush()
        check(self.pointer.stdout.readline().strip() == "ok", "the virtual pointer failed")

    def click(self):
        self.pointer.stdin.write("click\n")
        self.pointer.stdin.flush()
        check(self.pointer.stdout.readline().strip() == "ok", "the virtual pointer failed")

class ScaledSway(Sway):
    """Headless sway with an output at scale 2 left of one at 1.5, each with a picture of
    random pixels, in which any scaling of the picture shows."""

    # name, mode in pixels, how it is set up, logical position
    OUTPUTS = [("HEADLESS-1", (640, 480), ["scale", "2"], (0, 0)),
               ("HEADLESS-2", (960, 720), ["scale", "1.5"], (320, 0))]

    def start(self):
        sway_config = os.path.join(self.workdir, "sway.config")
        with open(sway_config, "w") as f:
            f.write("# nothing but the outputs, set by the test\n")
        os.chmod(sway_config, 0o644)
        self.process = self.spawn(
            ["env", "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
             "sway", "-c", sway_config], stdout=self.log, stderr=self.log)
        self.env["WAYLAND_DISPLAY"] = self.wait_for_socket("wayland-")
        self.env["SWAYSOCK"] = os.path.join(self.runtime, self.wait_for_socket("sway-ipc"))
        self.swaymsg("create_output")
        for index, (name, (width, height), setup, (x, y)) in enumerate(self.OUTPUTS):
            path = os.path.join(self.workdir, f"noise-{index}.png")
            subprocess.run(["convert", "-size", f"{width}x{height}", "xc:", "-seed", str(index + 1),
                            "+noise", "Random", path], check=True)
            os.chmod(path, 0o644)
            self.swaymsg("output", name, "resolution", f"{width}x{height}", *setup,
                         "position", str(x), str(y), "bg", path, "fill")
        self.keyboard = self.spawn(["wtype", "-s", "600000"])
        time.sleep(1.0)  # the backgrounds drawn

    def output_shot(self, index):
        """One output at its own pixel size, the way up the user sees it."""
        name, (width, height), setup, _ = self.OUTPUTS[index]
        if any(word in setup for word in ("90", "270", "flipped-90", "flipped-270")):
            width, height = height, width
        path = os.path.join(self.shots, f"{name}-{time.monotonic_ns()}.png")
        self.run(["grim", "-o", name, path])
        picture = Picture(path)
        check((picture.width, picture.height) == (width, height),
              f"grim gave {picture.width}x{picture.height} of {name}")
        return picture


class TurnedSway(ScaledSway):
    """Headless sway with a monitor on its side (sway's "transform 90", the picture turned a
    quarter clockwise) left of one mirrored upside down, each with a picture of random
    pixels."""

    OUTPUTS = [("HEADLESS-1", (640, 480), ["transform", "90"], (0, 0)),
               ("HEADLESS-2", (800, 600), ["transform", "flipped-180"], (480, 0))]


class Weston(Session):
    """A headless weston: a compositor with neither layer shell nor screencopy. With
    screenshots, its pixman renderer and debug protocols let weston-screenshooter read it."""

    SIZE = (1024, 768)

    def __init__(self, screenshots=False):
        super().__init__()
        try:
            extra = ["--use-pixman", "--debug"] if screenshots else []
            self.process = self.spawn(["weston", "--backend=headless-backend.so", *extra,
                                       "--socket=wayland-weston", f"--width={self.SIZE[0]}",
                                       f"--height={self.SIZE[1]}", "--no-config"],
                                      stdout=self.log, stderr=self.log)
            self.env["WAYLAND_DISPLAY"] = self.wait_for_socket("wayland-weston")
        except BaseException:
            self.close()
            raise

    def start_bus(self):
        """A session bus of its own, named in the environment. Its portal is the test's: the
        fake owns the name before anything asks, so no real one is started."""
        socket = os.path.join(self.runtime, "test-bus")
        self.spawn(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={socket}"])
        check(wait_until(lambda: os.path.exists(socket), 5), "the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={socket}"

    def start_portal(self, *how):
        portal = self.spawn(["/usr/bin/python3", self.install(FAKE_PORTAL), *how],
                            stdout=subprocess.PIPE, text=True)
        check(portal.stdout.readline().strip() == "ready", "the fake portal did not start")
        return portal

    def screenshot(self):
        self.run(["sh", "-c", f"cd {self.shots} && timeout 10 weston-screenshooter"])
        shots = sorted(n for n in os.listdir(self.shots) if n.startswith("wayland-screenshot"))
        check(shots, "weston-screenshooter wrote nothing")
        path = os.path.join(self.shots, shots[-1])
        picture = Picture(path)
        os.rename(path, path + ".seen")
        return picture


class LockCompositor(Session):
    """Our compositor with the session lock and one output; the saver shows the picture
    MORVELLE_DESKTOP names there, since it offers no screencopy."""

    def __init__(self, *options):
        super().__init__()
        try:
            width, height = LOCK_OUTPUT
            self.picture = os.path.join(self.workdir, "desktop.png")
            subprocess.run(["convert", "-size", f"{width}x{height}", "xc:rgb(200,0,0)", "-fill",
                            "rgb(0,0,200)", "-draw", f"rectangle {width // 2},0 {width},{height}",
                            self.picture], check=True)
            os.chmod(self.picture, 0o644)
            self.env["MORVELLE_DESKTOP"] = self.picture
            self.lock_log = os.path.join(self.shots, "lock.log")
            program = self.install(LOCK_COMPOSITOR)
            self.process = self.spawn([program, "--log", self.lock_log, "--frames", self.shots,
                                       "--size", f"{width}x{height}", *options],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=self.log, text=True)
            check(self.process.stdout.readline().strip() == "ready",
                  "the lock compositor did not start: " + self.compositor_log())
            self.env["WAYLAND_DISPLAY"] = "wayland-lock"
        except BaseException:
            self.close()
            raise

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        check(answer == "ok", f"the lock compositor answered '{answer}' to '{line}'")

    def press(self, *keys):
        for key in keys:
            self.command(f"key {KEY_CODES[key]}")
            time.sleep(0.05)

    def events(self):
        """What the compositor logged, one line each."""
        if not os.path.exists(self.lock_log):
            return []
        with open(self.lock_log) as f:
            return f.read().splitlines()

    def wait_event(self, event, timeout=5.0, after=0):
        """Waits for `event` in the log past its first `after` lines; returns its index."""
        found = wait_until(lambda: event in self.events()[after:], timeout)
        check(found, f"the compositor never logged '{event}': {self.events()}")
        return self.events().index(event, after)

    def check_no_protocol_error(self):
        errors = [e for e in self.events() if e.startswith("protocol error")]
        check(not errors, f"the saver broke the protocol: {errors}")


class Saver:
    def __init__(self, sway, *arguments):
        self.sway = sway
        self.stderr_path = os.path.join(sway.workdir, f"stderr-{time.monotonic_ns()}.txt")
        self.stderr = open(self.stderr_path, "w")
        self.process = sway.spawn([sway.morvelle, *arguments], stderr=self.stderr)

    def wait_melting(self, before, timeout=6.0):
        """Waits until both outputs differ from the desktop; returns the first picture that
        shows it."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            check(self.process.poll() is None, f"the saver ended early: {self.errors()}")
            shot = self.sway.screenshot("melting")
            if all(share(zip(shot.box_pixels(output_box(i)), before.box_pixels(output_box(i))),
                         lambda pair: pair[0] != pair[1]) > 0.01 for i in range(len(OUTPUTS))):
                return shot
            time.sleep(0.2)
        raise Failure("the outputs never changed: no saver over them")

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def errors(self):
        self.stderr.flush()
        with open(self.stderr_path) as f:
            return f.read().strip()


def running_saver(sway):
    before = sway.screenshot("before")
    saver = Saver(sway, "/s")
    saver.wait_melting(before)
    return saver


def case_wayland_outputs_melt_their_own_desktops(sway):
    """Each output starts from its own background, read by screencopy, and melts. The effects
    move the one screen's pixels across the outputs' borders, so what each shows is checked
    as it starts to change: its own colours still there, and nothing that is not one of the
    backgrounds' colours or the black of the screen outside the outputs."""
    before = sway.screenshot("before")
    saver = Saver(sway, "/s")
    known = {colour for *_, colours in OUTPUTS for colour in colours} | {(0, 0, 0)}
    first_change = {}  # output: the first picture in which it differs from the desktop
    end = time.monotonic() + 6.0
    while len(first_change) < len(OUTPUTS) and time.monotonic() < end:
        check(saver.process.poll() is None, f"the saver ended early: {saver.errors()}")
        shot = sway.screenshot("melting")
        for index in range(len(OUTPUTS)):
            box = output_box(index)
            if index not in first_change and share(
                    zip(shot.box_pixels(box), before.box_pixels(box)),
                    lambda pair: pair[0] != pair[1]) > 0.01:
                first_change[index] = shot
    check(len(first_change) == len(OUTPUTS), "the outputs never changed: no saver over them")
    for index, (name, _, _, colours) in enumerate(OUTPUTS):
        box = output_box(index)
        own = share(first_change[index].box_pixels(box), lambda p: p in colours)
        check(own > 0.1, f"{name} did not start from its own desktop: {own:.2f} of it is")
        foreign = share(first_change[index].box_pixels(box), lambda p: p not in known)
        check(foreign < 0.02, f"{name} shows a picture of its own: {foreign:.2f} unknown colours")
    check("cannot be read" not in saver.errors(), f"no screencopy picture: {saver.errors()}")
    time.sleep(1.0)
    later = sway.screenshot("later")
    check(any(share(zip(later.box_pixels(output_box(i)), shot.box_pixels(output_box(i))),
                    lambda pair: pair[0] != pair[1]) > 0.001 for i in range(len(OUTPUTS))),
          "the effect stopped")


def same_share(picture, other):
    return share(zip(picture.data[0::3], picture.data[1::3], picture.data[2::3],
                     other.data[0::3], other.data[1::3], other.data[2::3]),
                 lambda p: p[:3] == p[3:])


def first_frames(sway, saver, before, timeout=6.0):
    """Each output's first picture that differs from `before`, the saver stopped while it is
    taken; None for an output that never changed."""
    first = [None] * len(before)
    end = time.monotonic() + timeout
    while None in first and time.monotonic() < end:
        check(saver.process.poll() is None, f"the saver ended early: {saver.errors()}")
        time.sleep(0.03)
        saver.process.send_signal(signal.SIGSTOP)
        for i in range(len(before)):
            if first[i] is None:
                shot = sway.output_shot(i)
                if shot.data != before[i].data:
                    first[i] = shot
        saver.process.send_signal(signal.SIGCONT)
    return first


def savers_starting_from(sway, before, why, attempts=6):
    """Savers, one attempt after another, each yielded while it runs when its first frozen
    frames are the desktops `before`, pixel for pixel but for what the first ticks moved;
    `why` collects what the other attempts showed. An effect that moves every pixel at once,
    or leaves an output alone for seconds, proves nothing: each attempt's effect is another."""
    outputs = range(len(before))
    for attempt in range(attempts):
        saver = Saver(sway, "/s")
        try:
            first = first_frames(sway, saver, before)
            unchanged = [sway.OUTPUTS[i][0] for i in outputs if first[i] is None]
            if unchanged:
                why.append(f"{unchanged} never changed")
                continue
            same = [same_share(first[i], before[i]) for i in outputs]
            if min(same) < 0.5:
                why.append(f"the first frames were {same} the desktops")
                continue
            yield saver
        finally:
            ended(saver)


def ended(saver):
    if saver.process.poll() is None:
        saver.process.send_signal(signal.SIGCONT)
        saver.process.kill()
        saver.process.wait()


def case_wayland_scaled_outputs_at_their_pixels(sway):
    """At scales 2 and 1.5 each output shows its own desktop at its full pixel size: frozen as
    it first changes, the saver's picture is the desktop's, pixel for pixel, but for what the
    first ticks moved (a picture drawn at the logical size, or scaled by the compositor, has
    almost no pixel of random noise in its place). Then, while it melts, every edge of every
    output changes: the surfaces cover the outputs exactly."""
    outputs = range(len(sway.OUTPUTS))
    before = [sway.output_shot(i) for i in outputs]
    # Some effects leave an output or an edge alone for seconds: each attempt's effect is
    # another, and one that shows everything is enough; a surface that does not cover its
    # output, or a picture drawn at other pixels, fails every attempt.
    why = []
    for saver in savers_starting_from(sway, before, why):
        edges_changed = [[False] * 4 for _ in outputs]
        end = time.monotonic() + 8.0
        while time.monotonic() < end and not all(map(all, edges_changed)):
            for i in outputs:
                shot = sway.output_shot(i)
                w, h = shot.width, shot.height
                lines = [[(x, 0) for x in range(w)], [(x, h - 1) for x in range(w)],
                         [(0, y) for y in range(h)], [(w - 1, y) for y in range(h)]]
                for k, line in enumerate(lines):
                    edges_changed[i][k] |= any(
                        shot.pixel(*p) != before[i].pixel(*p) for p in line)
            time.sleep(0.2)
        if not all(map(all, edges_changed)):
            why.append(f"edges never changed (top, bottom, left, right of each output): "
                       f"{edges_changed}")
            continue
        sway.type("a")
        check(saver.wait_exit(3.0) == 0, f"a key did not end the saver ({saver.errors()})")
        return
    raise Failure("no attempt showed both desktops at their pixels, edge to edge: " +
                  "; ".join(why))


def case_wayland_turned_outputs_show_their_desktops_upright(sway):
    """A monitor on its side and one mirrored upside down each show their own desktop the way
    up the user sees it: frozen as it first changes, the saver's picture is the desktop's, pixel
    for pixel, but for what the first ticks moved. The output's own buffer, as screencopy gives
    it, lies turned or mirrored: shown as it lies, almost no pixel of the noise is in place."""
    outputs = range(len(sway.OUTPUTS))
    before = [sway.output_shot(i) for i in outputs]
    why = []
    for _ in savers_starting_from(sway, before, why):
        return
    raise Failure("no attempt showed the desktops upright: " + "; ".join(why))


def case_wayland_key_ends(sway):
    """A key ends the saver with code 0, and the outputs show the desktop again."""
    saver = running_saver(sway)
    sway.type("a")
    code = saver.wait_exit(3.0)
    check(code == 0, f"a key gave exit code {code} ({saver.errors()})")
    check(wait_until(sway.desktop_shown, 3.0, 0.2), "the desktop did not come back")


def case_wayland_plugged_in_output_is_covered(sway):
    """A monitor plugged in while the saver runs shows nothing of the desktop: sway fills an
    output that nothing covers with its grey. The saver's cover on it goes when a key ends
    the saver, and the grey shows again."""
    saver = running_saver(sway)
    known = {name for name, *_ in OUTPUTS}
    sway.swaymsg("create_output")
    outputs = json.loads(sway.swaymsg("-t", "get_outputs", "-r"))
    added = [o["name"] for o in outputs if o["name"] not in known]
    check(len(added) == 1, f"sway added no output: {[o['name'] for o in outputs]}")

    def grey_share():
        path = os.path.join(sway.shots, f"added-{time.monotonic_ns()}.png")
        sway.run(["grim", "-o", added[0], path])
        return share(Picture(path).box_pixels((0, 0, 640, 480), 4),
                     lambda p: p == SWAY_GREY)

    check(wait_until(lambda: grey_share() < 0.01, 5.0, 0.2),
          f"the plugged-in output shows the desktop: {grey_share():.2f} of it is sway's grey")
    check(saver.process.poll() is None, f"the saver ended: {saver.errors()}")
    sway.type("a")
    code = saver.wait_exit(3.0)
    check(code == 0, f"a key gave exit code {code} ({saver.errors()})")
    check(wait_until(lambda: grey_share() > 0.99, 3.0, 0.2),
          "the plugged-in output did not show the desktop again")


def case_wayland_click_ends(sway):
    """A click ends the saver with code 0."""
    saver = running_saver(sway)
    sway.click()
    code = saver.wait_exit(3.0)
    check(code == 0, f"a click gave exit code {code} ({saver.errors()})")


def case_wayland_move_3_does_not_end_4_does(sway):
    """Pointer moves adding up to 3 pixels from where it first was leave the saver running;
    one more pixel ends it."""
    saver = running_saver(sway)
    sway.move_pointer(2, 1)
    time.sleep(0.5)
    check(saver.process.poll() is None, f"a move of 3 pixels ended the saver ({saver.errors()})")
    sway.move_pointer(1, 0)
    code = saver.wait_exit(3.0)
    check(code == 0, f"a move of 4 pixels gave exit code {code} ({saver.errors()})")


def case_wayland_password(sway):
    """With a password: a key brings the prompt, a wrong one is refused, the right one ends."""
    sway.write_control_ini(PROTECTED_WITH_12)
    saver = running_saver(sway)
    sway.type("a")
    time.sleep(0.5)
    check(saver.process.poll() is None, f"a key ended a protected saver ({saver.errors()})")
    prompt = sway.screenshot("prompt")
    whole = (0, 0, prompt.width, prompt.height)
    check(share(prompt.box_pixels(whole), lambda p: p == NAVY) > 0.001, "no prompt on the screen")
    sway.type("13")
    sway.type("-k", "Return")
    time.sleep(0.5)
    check(saver.process.poll() is None, "a wrong password ended the saver")
    sway.type("-k", "Return")  # the notice's OK
    time.sleep(0.5)
    check(saver.process.poll() is None, "the saver ended after the notice")
    sway.type("a")
    time.sleep(0.5)
    sway.type("12")
    sway.type("-k", "Return")
    code = saver.wait_exit(3.0)
    check(code == 0, f"the right password gave exit code {code} ({saver.errors()})")
    check(wait_until(sway.desktop_shown, 3.0, 0.2), "the desktop did not come back")


def case_wayland_swayidle_starts_the_saver(sway):
    """swayidle with a 2-second timeout starts the saver, which a key then ends."""
    if not shutil.which("swayidle"):
        raise Skip("swayidle is missing")
    before = sway.screenshot("before")
    marker = os.path.join(sway.shots, "ended")
    command = f"{sway.morvelle} /s; echo $? > {marker}"
    idle = sway.spawn(["swayidle", "-w", "timeout", "2", command])
    try:
        start = time.monotonic()
        melting = None
        while time.monotonic() - start < 8 and melting is None:
            shot = sway.screenshot("idle")
            if share(zip(shot.box_pixels(output_box(0)), before.box_pixels(output_box(0))),
                     lambda pair: pair[0] != pair[1]) > 0.01:
                melting = time.monotonic() - start
            time.sleep(0.2)
        check(melting is not None, "swayidle did not start the saver")
        check(melting >= 1.5, f"the saver came after {melting:.1f} s, before the timeout")
        sway.type("a")
        check(wait_until(lambda: os.path.exists(marker), 3.0), "the saver did not end")
        with open(marker) as f:
            check(f.read().strip() == "0", "the saver's exit code was not 0")
    finally:
        idle.kill()
        idle.wait()


def toplevels(sway):
    """The windows sway shows: (name, app id, width, height) each."""
    import json
    found = []

    def walk(node):
        if node.get("type") in ("con", "floating_con") and node.get("pid"):
            rect = node["rect"]
            found.append((node.get("name"), node.get("app_id"), rect["width"], rect["height"]))
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    walk(json.loads(sway.swaymsg("-t", "get_tree")))
    return found


def case_wayland_configuration_window(sway):
    """Configuration mode is an ordinary window, floating at its own size, with the dialog on
    it; closing it is Cancel: nothing written, the run ends with 1."""
    before = "[ScreenSaver.Morvelle]\nPWProtected=0\n"
    sway.write_control_ini(before)
    config = Saver(sway, "-C")
    check(wait_until(lambda: toplevels(sway), 5), f"no window appeared ({config.errors()})")
    time.sleep(0.5)
    (name, app_id, width, height), = toplevels(sway)
    check(app_id == "morvelle", f"the window's app id is {app_id}")
    check(name == "Morvelle", f"the window is not named after its dialog: {name}")
    check((width, height) != (OUTPUTS[0][1]), "the window was stretched over the output")
    shot = sway.screenshot("configuration")
    whole = (0, 0, shot.width, shot.height)
    caption = share(shot.box_pixels(whole, 1), lambda p: p == NAVY) * shot.width * shot.height
    check(caption > 1000, "no active dialog caption on the screen")
    sway.swaymsg("[app_id=morvelle]", "kill")
    code = config.wait_exit(3.0)
    check(code == 1, f"closing the window ended the run with {code} ({config.errors()})")
    with open(os.path.join(sway.config, "control.ini")) as f:
        check(f.read() == before, "closing wrote to control.ini")


def case_weston_without_layer_shell_shows_the_fallback(session):
    """Without layer shell or screencopy the saver covers the output with full-screen windows
    over the fallback picture, and says so once, rather than failing."""
    saver = Saver(session, "/s")
    time.sleep(2.0)
    check(saver.process.poll() is None, f"the saver ended: {saver.errors()}")
    lines = saver.errors().splitlines()
    check(lines == ["morvelle: the screen cannot be read (the compositor offers no screencopy "
                    "and there is no D-Bus session bus); showing the built-in desktop"],
          f"not the one line expected: {lines}")
    check("error" not in session.compositor_log().lower(),
          "the compositor logged an error: " + session.compositor_log())
    saver.process.terminate()
    check(saver.wait_exit(3.0) == 128 + 15, "SIGTERM did not end the saver cleanly")


# --- The session lock, on our own compositor ----------------------------------------------------

PROTECTED_LOCK_LINE = "commit lock {}x{}".format(*LOCK_OUTPUT)


def locked_saver(session):
    """A protected saver that has locked the session and drawn on its lock surface."""
    session.write_control_ini(PROTECTED_WITH_12)
    saver = Saver(session, "/s")
    session.wait_event(PROTECTED_LOCK_LINE)
    check(saver.process.poll() is None, f"the saver ended: {saver.errors()}")
    return saver


def check_lock_shows_the_saver(session):
    """The lock surface's first frame is the desktop, and later frames melt it."""
    first = Picture(os.path.join(session.shots, "lock-first-0.ppm"))
    desktop = Picture(session.picture)
    check((first.width, first.height) == LOCK_OUTPUT, "the lock frame is not the output's size")
    check(first.data == desktop.data, "the lock surface did not start from the desktop")
    melting = False
    for attempt in range(20):
        now = os.path.join(session.shots, f"lock-now-{attempt}.ppm")
        session.command(f"dump {now}")
        if Picture(now).data != desktop.data:
            melting = True
            break
        time.sleep(0.2)
    check(melting, "nothing melted on the lock surface")


def check_the_lock_outlives(session, saver, stop_signal, code):
    check_lock_shows_the_saver(session)
    saver.process.send_signal(stop_signal)
    check(saver.wait_exit(3.0) == code, f"the saver did not end with {code}: {saver.errors()}")
    session.wait_event("client gone, session still locked")
    check("unlock_and_destroy" not in session.events(), f"unlocked: {session.events()}")
    session.check_no_protocol_error()


def case_lock_kept_after_kill_9(session):
    """A protected saver locks the session and shows itself on the lock surface; killed with
    kill -9, it leaves the session locked."""
    saver = locked_saver(session)
    check_the_lock_outlives(session, saver, signal.SIGKILL, -signal.SIGKILL)


def case_lock_kept_after_sigterm(session):
    """SIGTERM ends a protected saver with 143 and leaves the session locked: only the
    password unlocks it."""
    saver = locked_saver(session)
    check_the_lock_outlives(session, saver, signal.SIGTERM, 128 + signal.SIGTERM)


def case_lock_right_password_unlocks(session):
    """A wrong password leaves the session locked; the right one ends the saver, which
    unlocks the session before it goes."""
    saver = locked_saver(session)
    session.press("a")
    time.sleep(0.5)
    session.press("1", "3", "Return")
    time.sleep(0.5)
    check(saver.process.poll() is None, "a wrong password ended the saver")
    session.press("Return")  # the notice's OK
    time.sleep(0.3)
    check("unlock_and_destroy" not in session.events(), "a wrong password unlocked the session")
    session.press("a")
    time.sleep(0.5)
    session.press("1", "2", "Return")
    code = saver.wait_exit(3.0)
    check(code == 0, f"the right password gave exit code {code} ({saver.errors()})")
    unlocked = session.wait_event("unlock_and_destroy")
    session.wait_event("client gone, session unlocked", after=unlocked)
    session.check_no_protocol_error()


def case_lock_plugged_in_output_gets_a_lock_surface(session):
    """A monitor plugged in while the session is locked gets a lock surface of its own, which
    the saver draws on; the right password then unlocks the session."""
    saver = locked_saver(session)
    added = len(session.events())
    session.command("output")
    session.wait_event("output added", after=added)
    session.wait_event("get_lock_surface", after=added)
    session.wait_event(PROTECTED_LOCK_LINE, after=added)
    second = Picture(os.path.join(session.shots, "lock-first-1.ppm"))
    desktop_colours = {(200, 0, 0), (0, 0, 200)}
    shown = share(second.box_pixels((0, 0, second.width, second.height), 4),
                  lambda p: p in desktop_colours)
    check(shown > 0.5, f"the new lock surface shows no saver: {shown:.2f} of it is the picture")
    session.press("a")
    time.sleep(0.5)
    session.press("1", "2", "Return")
    code = saver.wait_exit(3.0)
    check(code == 0, f"the right password gave exit code {code} ({saver.errors()})")
    session.wait_event("unlock_and_destroy")
    session.check_no_protocol_error()


def case_lock_not_without_password(session):
    """Without protection the saver covers the output with its layer surface and never asks
    for the lock."""
    session.write_control_ini("[ScreenSaver.Morvelle]\nPWProtected=0\n")
    saver = Saver(session, "/s")
    session.wait_event("commit layer {}x{}".format(*LOCK_OUTPUT))
    time.sleep(0.5)
    session.press("a")
    code = saver.wait_exit(3.0)
    check(code == 0, f"a key gave exit code {code} ({saver.errors()})")
    check("lock" not in session.events(), f"an unprotected saver locked: {session.events()}")
    session.check_no_protocol_error()


def case_lock_refused_keeps_the_cover(session):
    """A compositor that refuses the lock (another locker holds it) leaves the saver on its
    layer-shell cover, said in one line; the password still ends it."""
    session.write_control_ini(PROTECTED_WITH_12)
    saver = Saver(session, "/s")
    refused = session.wait_event("refused")
    session.wait_event("commit layer {}x{}".format(*LOCK_OUTPUT))
    time.sleep(0.5)
    check(saver.process.poll() is None, f"the saver ended: {saver.errors()}")
    check("get_lock_surface" not in session.events()[refused:], "a lock surface without a lock")
    about_lock = [line for line in saver.errors().splitlines() if "lock" in line]
    check(about_lock == ["morvelle: the compositor did not lock the session (another locker may "
                         "hold it); the saver covers the outputs without it"],
          f"not the one line expected: {saver.errors()}")
    session.press("a")
    time.sleep(0.5)
    session.press("1", "2", "Return")
    check(saver.wait_exit(3.0) == 0, f"the password did not end the saver ({saver.errors()})")
    session.check_no_protocol_error()


def case_lock_ended_by_the_compositor(session):
    """A lock that the compositor ends later is given back as the protocol asks, and the
    saver goes on over its cover, which shows again."""
    saver = locked_saver(session)
    session.command("finish")
    ended = session.wait_event("finished sent")
    session.wait_event("unlock_and_destroy", after=ended)
    session.wait_event("commit layer {}x{}".format(*LOCK_OUTPUT), after=ended)
    time.sleep(0.3)
    check(saver.process.poll() is None, f"the saver ended: {saver.errors()}")
    check("the compositor ended the session lock" in saver.errors(),
          f"nothing said of the lock's end: {saver.errors()}")
    session.press("a")
    time.sleep(0.5)
    session.press("1", "2", "Return")
    check(saver.wait_exit(3.0) == 0, f"the password did not end the saver ({saver.errors()})")
    session.check_no_protocol_error()


def read_line(process, timeout):
    """The next line the process prints, or "" when none comes in time."""
    if not hasattr(process, "lines"):
        process.lines = queue.Queue()
        threading.Thread(target=lambda: [process.lines.put(line.strip())
                                         for line in process.stdout], daemon=True).start()
    try:
        return process.lines.get(timeout=timeout)
    except queue.Empty:
        return ""


PORTAL_COLOURS = ((200, 0, 200), (0, 200, 200))  # the portal picture's field and block


def case_weston_portal_picture_is_shown(session):
    """Without screencopy, the saver asks the screenshot portal, without a dialog, and melts
    the picture it names; the portal's file, made for it, is removed."""
    width, height = session.SIZE
    picture = os.path.join(session.workdir, "portal.png")
    subprocess.run(["convert", "-size", f"{width}x{height}", f"xc:rgb{PORTAL_COLOURS[0]}",
                    "-fill", f"rgb{PORTAL_COLOURS[1]}", "-draw",
                    f"rectangle {width // 4},{height // 4} {width // 2},{height // 2}", picture],
                   check=True)
    os.chmod(picture, 0o644)
    session.start_bus()
    portal = session.start_portal("answer", picture)
    saver = Saver(session, "/s")
    asked = read_line(portal, 5.0)
    check(asked.startswith("interactive=False"),
          f"the portal was not asked for a picture without a dialog: {asked!r} ({saver.errors()})")
    sent = read_line(portal, 5.0).split(" ", 1)[-1].strip()
    # weston's shell fades a full-screen window to black within a second, whatever it shows
    # (a stopped saver too): the picture is looked for at once, by its hues, which a fade keeps.
    time.sleep(0.2)
    check(saver.process.poll() is None, f"the saver ended: {saver.errors()}")
    shot = session.screenshot()
    whole = (0, 0, shot.width, shot.height)
    field = share(shot.box_pixels(whole, 4), lambda p: p[0] == p[2] > 0 and p[1] == 0)
    block = share(shot.box_pixels(whole, 4), lambda p: p[1] == p[2] > 0 and p[0] == 0)
    check(field > 0.2 and block > 0.01,
          f"the portal's picture is not on the screen: field {field:.3f}, block {block:.3f}")
    check(saver.errors() == "", f"the saver said: {saver.errors()}")
    check(not os.path.exists(sent), "the portal's file was left behind")
    saver.process.terminate()
    check(saver.wait_exit(3.0) == 128 + 15, "SIGTERM did not end the saver cleanly")


def case_weston_portal_refusals_show_the_fallback(session):
    """A portal that fails the call, refuses, or never answers: the fallback picture with the
    one line saying why, and the saver runs, within the portal's short time."""
    session.start_bus()
    cases = [("error", "the screenshot portal refused: no screenshots here"),
             ("refuse", "the screenshot portal refused without asking the user"),
             ("silent", "the screenshot portal did not answer in time")]
    for how, why in cases:
        portal = session.start_portal(how)
        started = time.monotonic()
        saver = Saver(session, "/s")
        check(wait_until(lambda: saver.errors() != "", 4.0), f"{how}: the saver said nothing")
        check(time.monotonic() - started < 3.5, f"{how}: the saver waited too long")
        time.sleep(0.5)
        check(saver.process.poll() is None, f"{how}: the saver ended: {saver.errors()}")
        expected = ("morvelle: the screen cannot be read (the compositor offers no screencopy "
                    f"and {why}); showing the built-in desktop")
        check(saver.errors().splitlines() == [expected], f"{how}: {saver.errors()!r}")
        saver.process.terminate()
        check(saver.wait_exit(3.0) == 128 + 15, f"{how}: SIGTERM did not end the saver")
        portal.terminate()
        portal.wait()


class Skip(Exception):
    pass


def run_case(name):
    case = globals().get("case_" + name)
    if case is None:
        print(f"no such case: {name}", file=sys.stderr)
        return 1
    sway = None
    try:
        if name.startswith("lock_"):
            sway = LockCompositor(*(["--refuse-lock"] if name == "lock_refused_keeps_the_cover"
                                    else []))
        elif name.startswith("weston_"):
            if not shutil.which("weston"):
                raise Skip("weston is missing")
            if name.startswith("weston_portal") and subprocess.run(
                    ["/usr/bin/python3", "-c", "import dbus, gi"]).returncode != 0:
                raise Skip("python3-dbus or python3-gi is missing")
            sway = Weston(screenshots=name.startswith("weston_portal_picture"))
        elif name.startswith("wayland_scaled_"):
            sway = ScaledSway()
        elif name.startswith("wayland_turned_"):
            sway = TurnedSway()
        else:
            sway = Sway()
        case(sway)
        print(f"{name}: passed")
        return 0
    except Skip as skip:
        print(f"{name}: skipped: {skip}")
        return SKIP
    except Failure as failure:
        print(f"{name}: FAILED: {failure}")
        return 1
    finally:
        if sway:
            sway.close()


def main():
    global MORVELLE, POINTER, LOCK_COMPOSITOR
    parser = argparse.ArgumentParser()
    parser.add_argument("--morvelle", required=True)
    parser.add_argument("--pointer", required=True)
    parser.add_argument("--lock-compositor", required=True)
    parser.add_argument("case")
    args = parser.parse_args()
    MORVELLE, POINTER = os.path.abspath(args.morvelle), os.path.abspath(args.pointer)
    LOCK_COMPOSITOR = os.path.abspath(args.lock_compositor)
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIP
    names = [n[5:] for n in globals() if n.startswith("case_")] if args.case == "all" else [args.case]
    results = [run_case(name) for name in names]
    if any(r == 1 for r in results):
        return 1
    return SKIP if all(r == SKIP for r in results) else 0


if __name__ == "__main__":
    sys.exit(main())
