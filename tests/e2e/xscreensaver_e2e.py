#!/usr/bin/env python3
"""End-to-end tests of morvelle drawing in a window that another program owns: xscreensaver 6's
daemon running it as a hack, a preview window of the kind xscreensaver-settings makes, and the
switches that the host reads before the program (--help, --version).

    xscreensaver_e2e.py --morvelle PATH --client PATH CASE    one case (0 pass, 1 fail, 77 skip)

--client names the window-making client (host_window_client.c), --rival the client that tries
to grab the keyboard (rival_client.c). Self-contained: each case starts its own Xvfb.
"""
import argparse
import functools
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
WIDTH, HEIGHT = 640, 480
X_TOOLS = ["Xvfb", "xdotool", "convert", "import", "display"]
MAGENTA = (255, 0, 255)


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def need(*tools):
    missing = [tool for tool in tools if not shutil.which(tool)]
    if missing:
        raise Skip("missing " + ", ".join(missing))


class XServer:
    """An Xvfb of its own with a known picture on its root window."""

    def __init__(self, workdir):
        self.workdir = workdir
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        check(number, "Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display,
                        MORVELLE_CONFIG_DIR=os.path.join(workdir, "config"))
        for name in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XSCREENSAVER_WINDOW"):
            self.env.pop(name, None)
        self.picture = os.path.join(workdir, "desktop.png")
        # Teal with marks in every part of the screen, so that any window's part of it can be
        # told from black, from another part and from magenta.
        subprocess.run(["convert", "-size", f"{WIDTH}x{HEIGHT}", "xc:rgb(0,128,128)",
                        "-fill", "white", "-draw", "rectangle 260,180 380,300",
                        "-fill", "red", "-draw", "rectangle 40,360 120,440",
                        "-fill", "yellow", "-draw", "circle 540,100 580,100",
                        "-fill", "navy", "-draw", "rectangle 120,60 200,120", self.picture],
                       check=True)
        # display exits nonzero without a window of its own to keep, having painted the root.
        self.run(["display", "-window", "root", self.picture], check_code=False)

    def run(self, command, check_code=True, env=None):
        result = subprocess.run(command, env=env or self.env, capture_output=True, text=True,
                                timeout=20)
        if check_code and result.returncode != 0:
            raise Failure(f"{command[0]} failed: {result.stderr.strip()}")
        return result

    def screenshot(self, name):
        path = os.path.join(self.workdir, name + ".png")
        self.run(["import", "-window", "root", path])
        return path

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()


def pixels(path, crop=None):
    """RGB triples of the picture, or of the part `crop` = (x, y, w, h) of it."""
    command = ["convert", path]
    if crop:
        x, y, w, h = crop
        command += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
    data = subprocess.run(command + ["-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


def share_equal(a, b):
    check(len(a) == len(b), "pictures of different sizes")
    return sum(1 for p, q in zip(a, b) if p == q) / len(a)


def share_of(colour, picture):
    return sum(1 for p in picture if p == colour) / len(picture)


def process_state(pid):
    """The state letter of the process in /proc (R, S, T, Z...), or "gone"."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "gone"


def our_processes(morvelle):
    """The ids of running processes of this morvelle binary (zombies left out)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/exe") != os.path.realpath(morvelle):
                continue
        except OSError:
            continue
        if process_state(int(entry)) not in ("Z", "gone"):
            found.append(int(entry))
    return found


def wait_for(condition, timeout, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(step)
    return condition()


class HostWindow:
    """A window made by the client, at (x, y) of w x h."""

    def __init__(self, x, place, screenshot):
        self.place = place
        arguments = [str(v) for v in place] + (["screenshot"] if screenshot else [])
        self.process = subprocess.Popen([CLIENT, *arguments], env=x.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline().split()
        check(len(line) == 2 and line[0] == "window", f"the client said {line}")
        self.id = line[1]

    def command(self, text, answer):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        check(self.process.stdout.readline().strip() == answer, f"the client did not {text}")

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=5)


class Saver:
    def __init__(self, x, *arguments, env=None):
        self.stderr_path = os.path.join(x.workdir, f"stderr-{time.monotonic_ns()}.txt")
        self.stderr = open(self.stderr_path, "w")
        self.process = subprocess.Popen([MORVELLE, *arguments], env=env or x.env,
                                        stderr=self.stderr, stdout=subprocess.DEVNULL)

    def errors(self):
        self.stderr.flush()
        with open(self.stderr_path) as f:
            return f.read().strip()

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()


@functools.lru_cache
def part_colours(picture, place):
    """The colours of the part `place` of the picture, and black."""
    return frozenset(pixels(picture, place)) | {(0, 0, 0)}


def check_made_of_its_part(x, window, place, what):
    """The window's picture, however far the effects have gone, is made of the colours of its
    own part of the desktop and black: not its own magenta background, not the built-in
    desktop, not another part of the screen (the test picture's marks lie in different parts)."""
    allowed = part_colours(x.picture, place)
    foreign = sum(1 for p in window if p not in allowed) / len(window)
    check(foreign < 0.01, f"{what}: {foreign:.3f} of the window is not its part of the desktop "
                          f"({share_of(MAGENTA, window):.3f} magenta)")


def watch_melting(x, pid, place, name, before_drawing=lambda window: False,
                  leave_stopped=False, timeout=30.0):
    """The saver `pid` shows the desktop and then changes it: every picture of `place` is made of
    its part of the desktop and black, one is mostly not black, and a later one differs from it.
    Pictures that `before_drawing` accepts, until one is mostly not black, are from before the
    saver drew and are passed over. The saver is stopped for each screenshot and let run a moment
    between them, since crumbling blackens a window wholly within a fraction of a second and then
    shows no change until the next effect, while a screenshot on a loaded machine takes longer
    than that; the moments grow once the desktop is seen, for effects that change little a tick.
    Returns the last picture."""
    end = time.monotonic() + timeout
    shown, run_for, attempt = None, 0.01, 0

    def signal_saver(number):
        try:
            os.kill(pid, number)
        except ProcessLookupError:
            raise Failure(f"morvelle ended while watched ({name})") from None

    try:
        signal_saver(signal.SIGSTOP)
        while time.monotonic() < end:
            window = pixels(x.screenshot(f"{name}-{attempt}"), place)
            attempt += 1
            if shown is not None or not before_drawing(window):
                check_made_of_its_part(x, window, place, f"{name}-{attempt - 1}")
                if shown is None and share_of((0, 0, 0), window) < 0.5:
                    shown = window
                elif shown is not None and share_equal(window, shown) < 0.999:
                    if not leave_stopped:
                        continue_process(pid)
                    return window
            if shown is not None:
                run_for = min(run_for * 2, 0.5)
            signal_saver(signal.SIGCONT)
            time.sleep(run_for)
            signal_saver(signal.SIGSTOP)
        raise Failure((f"{name}: the desktop was never shown" if shown is None
                       else f"{name}: the frames never changed") +
                      f" (morvelle's state: {process_state(pid)})")
    except BaseException:
        continue_process(pid)
        raise


def continue_process(pid):
    try:
        os.kill(pid, signal.SIGCONT)
    except ProcessLookupError:
        pass


def has_magenta(window):
    """Whether the window still shows some of its own background: the saver has not drawn yet."""
    return share_of(MAGENTA, window) >= 0.01


# --- The cases ------------------------------------------------------------------------------

def case_help_and_version(workdir):
    """--help and --version are answered by the host: stdout, exit 0, no display needed."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    help_run = subprocess.run([MORVELLE, "--help"], env=env, capture_output=True, text=True,
                              timeout=10)
    check(help_run.returncode == 0, f"--help exited {help_run.returncode}: {help_run.stderr}")
    check(help_run.stdout.startswith("usage: morvelle"), f"--help said {help_run.stdout!r}")
    for switch in ("/s", "-root", "-window-id ID", "--version"):
        check(switch in help_run.stdout, f"--help does not mention {switch}")
    check(help_run.stderr == "", f"--help wrote to stderr: {help_run.stderr!r}")
    version_run = subprocess.run([MORVELLE, "--version"], env=env, capture_output=True,
                                 text=True, timeout=10)
    check(version_run.returncode == 0, f"--version exited {version_run.returncode}")
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        version = re.search(r"project\(morvelle VERSION ([0-9.]+)", f.read()).group(1)
    check(version_run.stdout == f"morvelle {version}\n", f"--version said {version_run.stdout!r}")
    bad = subprocess.run([MORVELLE, "-window-id", "nowhere"], env=env, capture_output=True,
                         text=True, timeout=10)
    check(bad.returncode == 2 and "not a window id" in bad.stderr,
          f"a bad window id gave {bad.returncode}: {bad.stderr!r}")


def case_preview_in_window(workdir):
    """A 320x240 preview with xscreensaver's screenshot on it: the window's part of the
    desktop, then changing frames; nothing grabbed; a resize starts it again at the new size
    (same process); the window's destruction ends it with 0."""
    need(*X_TOOLS)
    x = XServer(workdir)
    window = saver = None
    try:
        place = (200, 150, 320, 240)
        window = HostWindow(x, place, screenshot=True)
        saver = Saver(x, "-window-id", window.id)
        watch_melting(x, saver.process.pid, place, "first", before_drawing=has_magenta)
        # A second client can take the keyboard and the pointer: the saver holds neither.
        grab = x.run([RIVAL, "grab", "1"]).stdout
        check("keyboard=Success pointer=Success" in grab, f"a grab was refused: {grab!r}")
        check(saver.process.poll() is None, f"the saver ended: {saver.errors()}")

        # Resized, it starts again with the desktop under the new size, in the same process.
        pid = saver.process.pid
        window.command("resize 400 300", "resized")
        bigger = (200, 150, 400, 300)
        # The old run drew 320x240: the new run alone covers the window's new part.
        watch_melting(x, pid, bigger, "resized", before_drawing=has_magenta)
        check(our_processes(MORVELLE) == [pid], "the restart is not the same process")

        window.command("destroy", "destroyed")
        code = saver.wait_exit(3)
        check(code == 0, f"the saver exited {code} when its window went: {saver.errors()}")
    finally:
        if saver:
            saver.stop()
        if window:
            window.close()
        x.close()


def case_preview_reads_the_root(workdir):
    """Without a screenshot on the window, the root window under it; SIGTERM ends with 0."""
    need(*X_TOOLS)
    x = XServer(workdir)
    window = saver = None
    try:
        place = (40, 40, 320, 240)
        window = HostWindow(x, place, screenshot=False)
        saver = Saver(x, "--window-id", str(int(window.id, 16)))
        # Before the saver draws, the window shows what is under it; what tells is that the
        # frames, which change, are made of the desktop's colours under the window.
        watch_melting(x, saver.process.pid, place, "first")
        saver.process.send_signal(signal.SIGTERM)
        code = saver.wait_exit(3)
        check(code == 0, f"SIGTERM gave {code}: {saver.errors()}")
    finally:
        if saver:
            saver.stop()
        if window:
            window.close()
        x.close()


class XScreenSaver:
    """Debian's xscreensaver daemon with a ~/.xscreensaver that selects only Morvelle. It
    launches no hack as root, so it runs as the user nobody, in a home of its own."""

    def __init__(self, x, workdir, lock):
        need("xscreensaver", "xscreensaver-command", "setpriv")
        if os.getuid() == 0:
            user = pwd.getpwnam("nobody")
            self.prefix = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}",
                           "--clear-groups"]
        else:
            user, self.prefix = None, []
        self.home = os.path.join(workdir, "home")
        os.makedirs(self.home)
        os.chmod(workdir, 0o755)
        with open(os.path.join(self.home, ".xscreensaver"), "w") as f:
            f.write(f"mode: one\nselected: 0\nlock: {lock}\nlockTimeout: 0:00:00\n"
                    "splash: False\nfade: False\nunfade: False\ntimeout: 0:30:00\n"
                    "dpmsEnabled: False\n"
                    f"programs: {MORVELLE} -root \\n\n")
        if user:
            for root, dirs, files in os.walk(self.home):
                for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                    os.chown(name, user.pw_uid, user.pw_gid)
        self.env = dict(x.env, HOME=self.home)
        self.env.pop("MORVELLE_CONFIG_DIR", None)
        self.log = open(os.path.join(workdir, "xscreensaver.log"), "w")
        self.process = subprocess.Popen(self.prefix + ["xscreensaver", "--no-splash", "--verbose"],
                                        env=self.env, stdout=self.log, stderr=self.log,
                                        start_new_session=True)
        self.x = x
        check(wait_for(lambda: self.command("-version").returncode == 0, 10),
              "the xscreensaver daemon did not answer")

    def command(self, *arguments):
        return self.x.run(self.prefix + ["xscreensaver-command", *arguments], check_code=False,
                          env=self.env)

    def close(self):
        self.command("-exit")
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.log.close()


def check_hack_melts(x, leave_stopped=False):
    """The screen shows the desktop, then changes: not black, not a dialog. (xscreensaver's
    window is black until the hack's first frame.) Returns the hack's process id."""
    check(wait_for(lambda: our_processes(MORVELLE), 5, step=0.01),
          "xscreensaver did not start morvelle")
    pid = our_processes(MORVELLE)[0]
    watch_melting(x, pid, (0, 0, WIDTH, HEIGHT), "hack", leave_stopped=leave_stopped)
    return pid


def case_xscreensaver_runs_the_hack(workdir):
    """xscreensaver-command -activate runs morvelle in xscreensaver's window over the
    desktop's screenshot; -deactivate ends it, with nothing of ours left running."""
    need(*X_TOOLS)
    x = XServer(workdir)
    daemon = None
    try:
        daemon = XScreenSaver(x, workdir, lock=False)
        check(daemon.command("-activate").returncode == 0, "-activate failed")
        check_hack_melts(x)
        check(daemon.command("-deactivate").returncode == 0, "-deactivate failed")
        check(wait_for(lambda: not our_processes(MORVELLE), 5),
              "morvelle still runs after -deactivate")
    finally:
        if daemon:
            daemon.close()
        x.close()


def case_xscreensaver_ends_it_on_input(workdir):
    """Input is xscreensaver's: a key ends the blanking, and xscreensaver stops morvelle,
    which leaves nothing running."""
    need(*X_TOOLS)
    x = XServer(workdir)
    daemon = None
    try:
        daemon = XScreenSaver(x, workdir, lock=False)
        check(daemon.command("-activate").returncode == 0, "-activate failed")
        check_hack_melts(x)
        # xscreensaver may take no notice of input in the first moments after blanking: the
        # key is pressed again, as a user would.
        for attempt in range(3):
            x.run(["xdotool", "mousemove", str(300 + 20 * attempt), "200", "key", "shift"])
            if wait_for(lambda: not our_processes(MORVELLE), 2):
                break
        check(not our_processes(MORVELLE),
              "morvelle still runs after the keys that end xscreensaver's blanking")
    finally:
        if daemon:
            daemon.close()
        x.close()


def case_xscreensaver_lock_keeps_it_running(workdir):
    """With xscreensaver's lock on, input is still xscreensaver's: morvelle does not end on
    it and goes on melting under the lock. (xscreensaver's unlock dialog itself cannot be
    shown here: it refuses to authenticate as root or as a user without a password, and then
    leaves the screen locked with no dialog.)"""
    need(*X_TOOLS)
    x = XServer(workdir)
    daemon = None
    try:
        daemon = XScreenSaver(x, workdir, lock=True)
        check(daemon.command("-activate").returncode == 0, "-activate failed")
        # Kept stopped over the input, so that something of the desktop is left to take apart.
        pid = check_hack_melts(x, leave_stopped=True)
        try:
            x.run(["xdotool", "mousemove", "300", "200", "key", "shift"])
            time.sleep(1.0)
            running = pid in our_processes(MORVELLE)
        finally:
            continue_process(pid)
        check(running, "morvelle ended on input under xscreensaver's lock")
        watch_melting(x, pid, (0, 0, WIDTH, HEIGHT), "under-lock")
        check(pid in our_processes(MORVELLE), "morvelle ended under xscreensaver's lock")
    finally:
        if daemon:
            daemon.close()
        x.close()


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


def main():
    global MORVELLE, CLIENT, RIVAL, SOURCE_DIR
    parser = argparse.ArgumentParser()
    parser.add_argument("--morvelle", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--rival", required=True)
    parser.add_argument("case", choices=sorted(CASES))
    options = parser.parse_args()
    MORVELLE, CLIENT, RIVAL = options.morvelle, options.client, options.rival
    SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
    workdir = tempfile.mkdtemp(prefix="morvelle-xss-")
    # xscreensaver runs its hacks as another user, who may not reach the build tree (a clone in
    # a private folder): it gets its own copy of the program in the work folder.
    os.chmod(workdir, 0o755)
    MORVELLE = shutil.copy(MORVELLE, os.path.join(workdir, "morvelle"))
    try:
        CASES[options.case](workdir)
    except Skip as skip:
        print(f"skipped: {skip}")
        return SKIP
    except Failure as failure:
        print(f"FAILED: {failure} (files in {workdir})")
        return 1
    if not os.environ.get("KEEP"):
        shutil.rmtree(workdir, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
