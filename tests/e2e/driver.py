"""The end-to-end driver: real programs of ours under an Xvfb of their own, with real input from
xdotool. The cases live in one module per subject (screen_e2e.py, password_e2e.py,
configuration_e2e.py, dialogs_e2e.py); this module knows no case.

A subject module holds functions named case_NAME(context), a tuple PROGRAMS of the programs it
needs by name (each comes in on the command line as --NAME PATH), and optionally
screenshots(context, folder). It ends with

    if __name__ == "__main__":
        sys.exit(driver.main(sys.modules[__name__]))

and runs as

    SUBJECT.py --NAME PATH ... CASE         one case, in an X server of its own
    SUBJECT.py --NAME PATH ... all          every case, one X server each
    SUBJECT.py --NAME PATH ... --shots DIR  the subject's screenshots into DIR

Exit code 0 when all passed, 1 when one failed, 77 (skip) when an X tool is missing.

MORVELLE_E2E_KEEP=1 keeps each case's work folder (screenshots, output) for a look afterwards.

The API, all that a case is given or may import:

  check(condition, message)         fails the case with the message unless condition holds
  Failure                           what check raises; raise it to fail a case directly
  SKIP, WIDTH, HEIGHT, TOOLS        skip exit code; the screen's size; the X tools needed

  Context, handed to every case:
    .x                              its XServer
    .path(name)                     the absolute path of a program from PROGRAMS
    .start(name, *arguments, extra_env=None, errors_with_output=False) -> Program

  XServer(workdir, width=WIDTH, height=HEIGHT, arguments=(), nested_in=None): an Xvfb, or with
  nested_in=XServer a resizeable Xephyr window on that one
    .display, .env, .workdir        the display name; the environment programs get (DISPLAY,
                                    XDG_RUNTIME_DIR, MORVELLE_CONFIG_DIR); a folder for files
    .picture                        the test picture painted on the root window
    .run(command, check_code=True)  runs a command against the server; CompletedProcess
    .keys(*keys, delay=None)        xdotool key
    .type(text, delay)              xdotool type, delay in milliseconds between characters
    .move_pointer(left, top)        xdotool mousemove
    .window_viewable(name="Morvelle"), .window_id(name), .root_id()
    .screenshot(name) -> path       the root window as name.png in the work folder
    .config_file(name) -> path      a file in the programs' configuration folder
    .write_config(name, text)       writes it private (0600), as our programs do
    .read_config(name) -> str       its text as Latin-1, "" where there is none
    .close()                        stops every program started in it, then the server

  Program(x, command, extra_env=None, errors_with_output=False): one program in the server,
  with MORVELLE_STATS pointing at .stats and its output kept in files.
    .process                        the subprocess.Popen
    .wait_shown(timeout=5.0, window="Morvelle")   until the window is viewable; fails if it ends
    .wait_exit(timeout) -> code or None
    .wait_for_line(line, timeout=5.0)             until the program prints that line
    .lines(), .errors()             what it printed on stdout (as lines) and on stderr
    .read_stats(), .stop()          the stats it wrote at its end; kills it if still running

  check_nothing_left(program)       its stats show no GDI object, context or procedure left

  Pictures: pixels(path) -> RGB bytes, equal_share(a, b), colour_count(path, colour, box=None),
  differing_share(a, b, box, inside), make_picture(path, width, height).
"""
import argparse
import json
import os
import shutil
import subprocess
import tempfile
import time

SKIP = 77
WIDTH, HEIGHT = 640, 480
TOOLS = ["Xvfb", "xdotool", "xwininfo", "xev", "convert", "import", "display"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class XServer:
    """An Xvfb of its own, with the test picture on its root window."""

    def __init__(self, workdir, width=WIDTH, height=HEIGHT, arguments=(), nested_in=None):
        self.workdir = workdir
        self.programs = []
        read_fd, write_fd = os.pipe()
        # -noreset: the root keeps its picture when the last client leaves.
        if nested_in:
            # A Xephyr window on that server, whose root takes the window's size when it is
            # resized, as a screen does when a monitor is plugged in.
            command = ["Xephyr", "-screen", f"{width}x{height}", "-resizeable", "-no-host-grab"]
        else:
            command = ["Xvfb", "-screen", "0", f"{width}x{height}x24"]
        self.process = subprocess.Popen(
            [*command, "-displayfd", str(write_fd), "-nolisten", "tcp", "-noreset", *arguments],
            env=nested_in.env if nested_in else None, pass_fds=[write_fd],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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

    def keys(self, *keys, delay=None):
        self.run(["xdotool", "key", *(["--delay", str(delay)] if delay is not None else []),
                  *keys])

    def type(self, text, delay):
        self.run(["xdotool", "type", "--delay", str(delay), text])

    def move_pointer(self, left, top):
        self.run(["xdotool", "mousemove", str(left), str(top)])

    def screenshot(self, name):
        path = os.path.join(self.workdir, name + ".png")
        self.run(["import", "-window", "root", path])
        return path

    def window_viewable(self, name="Morvelle"):
        result = self.run(["xwininfo", "-name", name], check_code=False)
        return result.returncode == 0 and "IsViewable" in result.stdout

    def window_id(self, name):
        """The first window whose name matches the pattern, as xdotool prints it."""
        return self.run(["xdotool", "search", "--name", name]).stdout.split()[0]

    def root_id(self):
        return self.run(["xwininfo", "-root"]).stdout.split("Window id: ")[1].split()[0]

    def config_file(self, name):
        return os.path.join(self.env["MORVELLE_CONFIG_DIR"], name)

    def write_config(self, name, text):
        os.makedirs(self.env["MORVELLE_CONFIG_DIR"], mode=0o700, exist_ok=True)
        path = self.config_file(name)
        # Private, as our programs make it: a file others may read would be reported on stderr.
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w") as f:
            f.write(text)
        return path

    def read_config(self, name):
        path = self.config_file(name)
        if not os.path.exists(path):
            return ""
        # The files are in code page 1252; Latin-1 reads every byte as one character.
        with open(path, "rb") as f:
            return f.read().decode("latin-1")

    def close(self):
        for program in self.programs:
            program.stop()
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
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout


def equal_share(a_path, b_path):
    a, b = pixels(a_path), pixels(b_path)
    check(len(a) == len(b), "screenshots of different sizes")
    same = sum(1 for i in range(0, len(a), 3) if a[i:i + 3] == b[i:i + 3])
    return same / (len(a) // 3)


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


class Program:
    """One program run in the X server, what it prints kept in files of the work folder."""

    def __init__(self, x, command, extra_env=None, errors_with_output=False):
        self.x = x
        self.name = os.path.basename(command[0])
        stamp = time.monotonic_ns()
        self.stats = os.path.join(x.workdir, f"{self.name}-stats-{stamp}.json")
        self.output_path = os.path.join(x.workdir, f"{self.name}-stdout-{stamp}.txt")
        self.errors_path = os.path.join(x.workdir, f"{self.name}-stderr-{stamp}.txt")
        self.output = open(self.output_path, "w")
        self.errors_file = self.output if errors_with_output else open(self.errors_path, "w")
        env = dict(x.env, MORVELLE_STATS=self.stats, **(extra_env or {}))
        self.process = subprocess.Popen(command, env=env, stdout=self.output,
                                        stderr=self.errors_file)
        x.programs.append(self)

    def wait_shown(self, timeout=5.0, window="Morvelle"):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            check(self.process.poll() is None, f"{self.name} ended early: {self.errors()}")
            if self.x.window_viewable(window):
                return
            time.sleep(0.002)
        raise Failure(f"the window of {self.name} never appeared")

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def wait_for_line(self, line, timeout=5.0):
        end = time.monotonic() + timeout
        while line not in self.lines():
            if self.process.poll() is not None:
                raise Failure(f"{self.name} ended: {self.lines()} {self.errors()}")
            check(time.monotonic() < end, f"{self.name} never said {line!r}")
            time.sleep(0.01)

    def lines(self):
        if not self.output.closed:
            self.output.flush()
        with open(self.output_path) as f:
            return f.read().splitlines()

    def errors(self):
        if not self.errors_file.closed:
            self.errors_file.flush()
        with open(self.errors_file.name) as f:
            return f.read().strip()

    def read_stats(self):
        with open(self.stats) as f:
            return json.load(f)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output.close()
        self.errors_file.close()


# What MORVELLE_STATS says the program left alive when it ended.
LIVE_HANDLES = ("live_gdi_objects", "live_contexts", "live_proc_instances")


def check_nothing_left(program):
    """At a clean end the program has freed every GDI object, context and procedure instance."""
    stats = program.read_stats()
    missing = [name for name in LIVE_HANDLES if name not in stats]
    check(not missing, f"the stats do not say {', '.join(missing)}: {stats}")
    left = {name: stats[name] for name in LIVE_HANDLES if stats[name] != 0}
    check(not left, f"the program left {left} at its end")


class Context:
    """What a case is given: its X server and the programs named on the command line."""

    def __init__(self, x, paths):
        self.x = x
        self.paths = paths

    def path(self, name):
        return self.paths[name]

    def start(self, name, *arguments, extra_env=None, errors_with_output=False):
        return Program(self.x, [self.path(name), *arguments], extra_env, errors_with_output)


def cases_of(subject):
    return {name[len("case_"):]: function for name, function in sorted(vars(subject).items())
            if name.startswith("case_")}


def run_case(name, case, paths):
    workdir = tempfile.mkdtemp(prefix=f"morvelle-e2e-{name}-")
    x = None
    try:
        x = XServer(workdir)
        case(Context(x, paths))
        print(f"PASS {name}")
        return True
    except Failure as failure:
        print(f"FAIL {name}: {failure} (files in {workdir})")
        return False
    finally:
        if x:
            x.close()
        if os.environ.get("MORVELLE_E2E_KEEP") is None:
            shutil.rmtree(workdir, ignore_errors=True)


def main(subject):
    """The command line of a subject module; returns the exit code."""
    cases = cases_of(subject)
    parser = argparse.ArgumentParser(description=(subject.__doc__ or "").strip().splitlines()[0])
    for name in subject.PROGRAMS:
        parser.add_argument(f"--{name}", required=True)
    if hasattr(subject, "screenshots"):
        parser.add_argument("--shots", metavar="DIR")
    parser.add_argument("case", nargs="?", choices=[*cases, "all"])
    args = parser.parse_args()
    paths = {name: os.path.abspath(getattr(args, name)) for name in subject.PROGRAMS}
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print(f"SKIP: missing {' '.join(missing)}")
        return SKIP
    if getattr(args, "shots", None):
        os.makedirs(args.shots, exist_ok=True)
        with tempfile.TemporaryDirectory() as workdir:
            x = XServer(workdir)
            try:
                subject.screenshots(Context(x, paths), args.shots)
            finally:
                x.close()
        return 0
    if not args.case:
        parser.error("name a case, all, or --shots DIR")
    names = list(cases) if args.case == "all" else [args.case]
    results = [run_case(name, cases[name], paths) for name in names]
    if len(results) > 1:
        print(f"{sum(results)} passed, {len(results) - sum(results)} failed")
    return 0 if all(results) else 1
