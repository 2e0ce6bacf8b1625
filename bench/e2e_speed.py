#!/usr/bin/env python3
"""How the real morvelle keeps up on an X server, measured under Xvfb in one run.

Each run starts `morvelle /s` on a fresh screen, measures for a few seconds and ends it with
SIGTERM. The first effect comes from the tick count at start, so runs are repeated until
every effect has been seen and grouped by effect, which the display's own figures give away
(MORVELLE_STATS): its first clock reading is the tick count the saver seeds its generator
with, from which the first effect follows as the saver draws it (checked against what the
display saw: scroll changes every pixel each tick, crumble hundreds of blocks).

Each run ends as a user ends it, with a key press (xdotool), and SIGTERM only when that fails.

Figures, each measured in this run (the worst run of each group):
  ticks/s        drawing ticks per second (the timer asks for 100)
  frames/s       frames shown per second; FROZEN when none was shown after the first
  late>5ms       ticks more than 5 ms late, and the latest in ms
  saver, X       CPU of the saver and of the X server per tick, in units of one memcpy of a
                 frame measured in this run at this size (so 1.0 costs one frame copy a tick)
  cpu            CPU of both together, as a share of one core
  shown/changed  pixels presented / pixels the ticks changed
  first frame    ms from starting morvelle to its first frame on the screen, grab included
  peak MiB       the saver's peak resident memory, and its ratio to 16 MiB + 1.25 x (screen +
                 snapshot)

Below the unit, two floors of a tick on this machine in the same units: the CPU of a process
that wakes every 10 ms and does nothing, and of one that wakes to copy a frame (a scroll's tick
at the least). The saver wakes once a tick and the X server once a frame, so no effect costs less
than the first; the second is dearer than the unit, as a copy after a sleep runs on cold caches.

With --processes single,split each group runs both ways: "split" is `morvelle /s` as it runs on
X11, a supervisor and the saver it starts (their CPU counted together), "single" the saver alone
in one process (MORVELLE_DISPLAY=sdl); the last table gives split / single for each effect.

    bench/e2e_speed.py --morvelle build/morvelle [--sizes 1920x1080,3840x2160]
                       [--effects scroll,drip] [--presenters xshm] [--json out.json]
                       [--processes single,split]
    bench/e2e_speed.py --morvelle build/morvelle --on sway --presenters wl_shm

--on sway measures on headless sway (pixman) instead, run as the unprivileged test user when
run as root, as tests/e2e/wayland_e2e.py runs it; the X column then counts sway, and the key
that ends a run comes from wtype.
"""
import argparse
import collections
import json
import os
import pwd
import select
import shutil
import signal
import subprocess
import tempfile
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """CPU time of the process's threads as the scheduler counts it, in nanoseconds: the clock
    ticks of /proc/PID/stat are 10 ms each, about what the X server spends on a small effect in
    a whole run. A thread that ends takes its time with it; the saver, the supervisor and Xvfb
    run on one thread each. /proc/PID/stat where the scheduler does not say."""
    total, counted = 0, False
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        tasks = []
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
                counted = True
        except (FileNotFoundError, ProcessLookupError):
            pass  # ended meanwhile
    if counted:
        return total / 1e9
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def with_children(pid):
    """The process and those it started: a supervisor and its saver."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [pid] + [int(child) for child in f.read().split()]
    except FileNotFoundError:
        return [pid]


def tree_cpu_seconds(pid):
    return sum(cpu_seconds(each) for each in with_children(pid))


def peak_rss_bytes(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    return 0


def memcpy_seconds(width, height):
    """One memcpy of a frame of this size from memory, not from the cache, as the saver's
    frames come: the fastest of many, each between buffers not touched for a while (together
    more than any last-level cache here). A bytearray's slice assignment is a plain memcpy."""
    size = width * height * 4
    pairs = max(2, (256 * 2**20) // (2 * size))
    buffers = [(memoryview(bytearray(b"\x5a" * size)), memoryview(bytearray(size)))
               for _ in range(pairs)]
    best = float("inf")
    for turn in range(max(3 * pairs, 12)):
        source, target = buffers[turn % pairs]
        start = time.perf_counter()
        target[:] = source
        best = min(best, time.perf_counter() - start)
    return best


def tick_floors(width, height, ticks=100, batches=3):
    """What a tick costs here at the least, in CPU seconds: a process that wakes every 10 ms
    and does nothing, and one that wakes to copy a frame between the same two buffers each
    time, as a scroll's tick copies the snapshot to the screen. A sleeping process loses its
    caches and its clock speed, so the second is dearer than the unit; each is the cheapest
    of a few batches."""
    size = width * height * 4
    source, target = memoryview(bytearray(b"\x5a" * size)), memoryview(bytearray(size))
    sleeper = select.poll()

    def per_tick(work):
        best = float("inf")
        for _ in range(batches):
            start = time.process_time()
            for _ in range(ticks):
                sleeper.poll(10)
                work()
            best = min(best, (time.process_time() - start) / ticks)
        return best

    def copy():
        target[:] = source
    return per_tick(lambda: None), per_tick(copy)


def start_x(width, height, workdir):
    read_fd, write_fd = os.pipe()
    x = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                          f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                         pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        display = ":" + pipe.readline().strip()
    picture = os.path.join(workdir, "desktop.png")
    subprocess.run(["convert", "-size", f"{width}x{height}", "gradient:navy-orange",
                    "-fill", "white", "-draw", f"rectangle {width//4},{height//4} {width//2},{height//2}",
                    picture], check=True)
    env = dict(os.environ, DISPLAY=display)
    for name in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE"):
        env.pop(name, None)
    subprocess.run(["display", "-window", "root", picture], env=env)
    return x, env


FIRST_FRAME_GOAL_MS = 50


TEST_USER = "morvelle-test"


def start_sway(width, height, workdir, morvelle):
    """Headless sway with one output of this size; returns it, the environment, the command
    prefix that runs a program as the compositor's user, and the saver's copy."""
    wrap = []
    os.chmod(workdir, 0o755)
    for folder in ("runtime", "config", "stats"):
        os.mkdir(os.path.join(workdir, folder), 0o700)
    if os.geteuid() == 0:
        wrap = ["setpriv", f"--reuid={TEST_USER}", f"--regid={TEST_USER}", "--init-groups",
                "--reset-env"]
        owner = pwd.getpwnam(TEST_USER)
        for folder in ("runtime", "config", "stats"):
            os.chown(os.path.join(workdir, folder), owner.pw_uid, owner.pw_gid)
    copy = os.path.join(workdir, "morvelle")
    shutil.copy(morvelle, copy)
    os.chmod(copy, 0o755)
    runtime = os.path.join(workdir, "runtime")
    picture = os.path.join(workdir, "desktop.png")
    subprocess.run(["convert", "-size", f"{width}x{height}", "gradient:navy-orange",
                    "-fill", "white", "-draw", f"rectangle {width//4},{height//4} {width//2},{height//2}",
                    picture], check=True)
    os.chmod(picture, 0o644)
    env = {"PATH": "/usr/bin:/bin", "HOME": workdir, "XDG_RUNTIME_DIR": runtime}
    config = os.path.join(workdir, "sway.config")
    with open(config, "w") as f:
        f.write(f"output HEADLESS-1 resolution {width}x{height} bg {picture} fill\n")
    os.chmod(config, 0o644)
    words = [f"{k}={v}" for k, v in env.items()]
    sway = subprocess.Popen([*wrap, "env", "-i", *words, "WLR_BACKENDS=headless",
                             "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c",
                             config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        names = [n for n in os.listdir(runtime) if n.startswith("wayland-") and "." not in n]
        if names:
            env["WAYLAND_DISPLAY"] = names[0]
            break
        time.sleep(0.05)
    else:
        raise SystemExit("sway did not start")
    time.sleep(1.0)  # the background drawn
    # A keyboard that stays, so that the key ending each run finds one.
    keyboard = subprocess.Popen([*wrap, "env", "-i", *[f"{k}={v}" for k, v in env.items()],
                                 "wtype", "-s", "100000000"])
    return sway, keyboard, env, wrap, copy


EFFECTS = ["scroll", "drip", "smear", "crumble", "bands", "peel", "pinch"]


def first_effect(stats):
    """The first effect, from the seed: the saver seeds its generator with the first clock
    reading of the run (the tick count at its window's creation) and draws the effect first."""
    seed = (stats["first_clock_ms"] & 0xFFFF) % 200
    state = (seed * 214013 + 2531011) & 0xFFFFFFFF
    return EFFECTS[((state >> 16) & 0x7FFF) % 7]


def classify(stats):
    effect = first_effect(stats)
    # What the display saw must fit: a check that the seed was read as the saver read it.
    presents = max(stats["presents"], 1)
    if (effect == "scroll") != (stats["full_screen_presents"] > presents / 2) or \
            (effect == "crumble") != (stats["rects"] / presents > 100):
        return effect + "?"
    return effect


def end_by_input(saver, env, wrap=()):
    """Ends the run with a key press, as a user would; SIGTERM when the key does not end it."""
    if "WAYLAND_DISPLAY" in env:
        subprocess.run([*wrap, "env", "-i", *[f"{k}={v}" for k, v in env.items()],
                        "wtype", "-k", "space"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    else:
        subprocess.run(["xdotool", "key", "space"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    try:
        code = saver.wait(timeout=5)
        expected = 0
    except subprocess.TimeoutExpired:
        saver.send_signal(signal.SIGTERM)
        code = saver.wait(timeout=10)
        expected = 128 + signal.SIGTERM
    if code != expected:
        raise SystemExit(f"morvelle ended with {code}: {saver.stderr.read().decode()}")


def one_run(morvelle, env, x_pid, workdir, seconds, presenter, width, height, processes,
            wrap=()):
    stats_dir = os.path.join(workdir, "stats")
    os.makedirs(stats_dir, exist_ok=True)
    stats_path = os.path.join(stats_dir, f"stats-{time.monotonic_ns()}.json")
    runtime = os.path.join(workdir, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    run_env = dict(env, MORVELLE_STATS=stats_path, XDG_RUNTIME_DIR=runtime,
                   MORVELLE_CONFIG_DIR=os.path.join(workdir, "config"))
    if presenter and presenter != "wl_shm":
        run_env["MORVELLE_PRESENTER"] = presenter
    if processes == "single":
        run_env["MORVELLE_DISPLAY"] = "sdl"
    started_ns = time.monotonic_ns()
    command = [morvelle, "/s"]
    if wrap:  # setpriv clears the environment: it is given again inside
        command = [*wrap, "env", "-i", *[f"{k}={v}" for k, v in run_env.items()], *command]
    saver = subprocess.Popen(command, env=run_env, stderr=subprocess.PIPE)
    time.sleep(0.5)  # past the start, so that the measure sees the steady state
    saver_cpu0, x_cpu0, wall0 = tree_cpu_seconds(saver.pid), cpu_seconds(x_pid), time.monotonic()
    time.sleep(seconds)
    saver_cpu1, x_cpu1, wall1 = tree_cpu_seconds(saver.pid), cpu_seconds(x_pid), time.monotonic()
    rss = max(peak_rss_bytes(each) for each in with_children(saver.pid))
    end_by_input(saver, env, wrap)
    with open(stats_path) as f:
        stats = json.load(f)
    span_ms = max(stats["last_tick_ms"] - stats["first_tick_ms"], 1)
    ticks_per_s = (stats["ticks"] - 1) / (span_ms / 1000)
    ticks_measured = max(ticks_per_s * (wall1 - wall0), 1)
    frame = width * height * 4
    return {
        "effect": classify(stats),
        "presenter": stats["presenter"],
        "processes": processes,
        "ticks_per_s": ticks_per_s,
        "frames_per_s": stats["frames"] / (span_ms / 1000),
        "frozen": stats["frames"] == 0,
        "saver_s_per_tick": (saver_cpu1 - saver_cpu0) / ticks_measured,
        "x_s_per_tick": (x_cpu1 - x_cpu0) / ticks_measured,
        "peak_mib": rss / 2**20,
        "peak_ratio": rss / (16 * 2**20 + 1.25 * 2 * frame),
        "late_over_5ms": stats["late_over_5ms"],
        "most_late_ms": stats["most_late_ms"],
        "cpu_share": ((saver_cpu1 - saver_cpu0) + (x_cpu1 - x_cpu0)) / (wall1 - wall0),
        "saver_cpu_share": (saver_cpu1 - saver_cpu0) / (wall1 - wall0),
        "shown_over_changed": stats["pixels_presented"] / max(stats["pixels_changed"], 1),
        "first_frame_ms": (stats["first_frame_ns"] - started_ns) / 1e6,
    }


def report(size, frame_copy_s, floors, results):
    print(f"\n{size}: one memcpy of a frame {frame_copy_s * 1000:.2f} ms")
    wake_s, paced_copy_s = floors
    print(f"  floors, in frame copies of CPU: a wake-up every 10 ms {wake_s / frame_copy_s:.2f}, "
          f"a wake-up with a frame copy {paced_copy_s / frame_copy_s:.2f}")
    print(f"  {'effect':8} {'presenter':9} {'runs':>4} {'ticks/s':>7} {'frames/s':>8} "
          f"{'late>5ms':>8} {'latest':>6} {'saver':>6} {'X':>6} {'both':>6} {'cpu':>6} "
          f"{'shown/chg':>9} {'1st ms':>7} {'peak MiB':>8} {'/limit':>6}")
    groups = collections.defaultdict(list)
    for r in results:
        groups[(r["effect"], r["presenter"] + ("/" + r["processes"] if r["processes"] != "split"
                                               else ""))].append(r)
    for (effect, presenter), runs in sorted(groups.items()):
        def worst(key, pick=max):
            return pick(r[key] for r in runs)
        frames = "FROZEN" if worst("frozen") else f"{worst('frames_per_s', min):8.1f}"
        both = max(r["saver_copies"] + r["x_copies"] for r in runs)
        print(f"  {effect:8} {presenter:9} {len(runs):4d} {worst('ticks_per_s', min):7.1f} "
              f"{frames:>8} {worst('late_over_5ms'):8d} {worst('most_late_ms'):6d} "
              f"{worst('saver_copies'):6.2f} {worst('x_copies'):6.2f} {both:6.2f} "
              f"{worst('cpu_share'):6.1%} {worst('shown_over_changed'):9.3f} "
              f"{worst('first_frame_ms'):7.1f} {worst('peak_mib'):8.1f} "
              f"{worst('peak_ratio'):6.3f}")
    # The start-up goal at 1080p: the first frame on the screen within 50 ms of starting.
    if size == "1920x1080" and results:
        first = max(r["first_frame_ms"] for r in results)
        print(f"  first frame, worst of {len(results)} runs: {first:.1f} ms "
              f"({'within' if first <= FIRST_FRAME_GOAL_MS else 'OVER'} the "
              f"{FIRST_FRAME_GOAL_MS} ms goal)")
    split_cost(results)


def split_cost(results):
    """Split / single for each effect and presenter that ran both ways: the worst ticks/s
    (lowest) and CPU share (highest) of each."""
    by = collections.defaultdict(list)
    for r in results:
        by[(r["effect"], r["presenter"], r["processes"])].append(r)
    pairs = sorted({(e, p) for e, p, _ in by if (e, p, "single") in by and (e, p, "split") in by})
    if not pairs:
        return
    print(f"  split / single: {'effect':8} {'presenter':9} {'ticks/s':>7} {'cpu':>6} "
          f"{'saver+X/tick':>12}")
    for effect, presenter in pairs:
        single, split = by[(effect, presenter, "single")], by[(effect, presenter, "split")]
        ticks = min(r["ticks_per_s"] for r in split) / min(r["ticks_per_s"] for r in single)
        cpu = max(r["cpu_share"] for r in split) / max(r["cpu_share"] for r in single)
        per_tick = (max(r["saver_copies"] + r["x_copies"] for r in split) /
                    max(r["saver_copies"] + r["x_copies"] for r in single))
        print(f"                  {effect:8} {presenter:9} {ticks:7.3f} {cpu:6.3f} "
              f"{per_tick:12.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--morvelle", required=True)
    parser.add_argument("--sizes", default="1920x1080,3840x2160")
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--max-runs", type=int, default=30)
    parser.add_argument("--presenters", default="xshm,surface",
                        help="presenters to compare, each run over every effect")
    parser.add_argument("--effects", default=",".join(EFFECTS),
                        help="effects to wait for; runs go on until each has been seen")
    parser.add_argument("--json", help="also write every run's figures here")
    parser.add_argument("--processes", default="split",
                        help="split (supervisor and saver, as morvelle runs on X11), single "
                             "(one process), or both to compare")
    parser.add_argument("--on", choices=["xvfb", "sway"], default="xvfb",
                        help="the display server: Xvfb, or headless sway (pixman)")
    args = parser.parse_args()
    if args.on == "sway" and args.processes != "split":
        raise SystemExit("--processes compares the two ways of running on X11; not with --on sway")
    morvelle = os.path.abspath(args.morvelle)
    wanted = set(args.effects.split(","))
    if not wanted <= set(EFFECTS):
        raise SystemExit(f"effects are {','.join(EFFECTS)}")
    print("worst run of each group; saver, X, both: CPU per tick in frame copies")
    everything = {}
    for size in args.sizes.split(","):
        width, height = map(int, size.split("x"))
        with tempfile.TemporaryDirectory(prefix="morvelle-bench-") as workdir:
            wrap, run_morvelle, keyboard = [], morvelle, None
            if args.on == "sway":
                x, keyboard, env, wrap, run_morvelle = start_sway(width, height, workdir, morvelle)
            else:
                x, env = start_x(width, height, workdir)
            frame_copy_s = memcpy_seconds(width, height)
            results = []
            try:
                for presenter in args.presenters.split(","):
                    seen = collections.defaultdict(set)
                    modes = args.processes.split(",")
                    for _ in range(args.max_runs):
                        # Both ways in turn, so that the machine's load falls on both alike.
                        for processes in modes:
                            r = one_run(run_morvelle, env, x.pid, workdir, args.seconds,
                                        presenter, width, height, processes, wrap)
                            results.append(r)
                            seen[processes].add(r["effect"])
                        if all(seen[mode] >= wanted for mode in modes):
                            break
            finally:
                if keyboard:
                    keyboard.terminate()
                    keyboard.wait()
                x.terminate()
                x.wait()
            # The unit again after the runs, the faster of the two, since other work on the
            # machine can only slow a copy down.
            frame_copy_s = min(frame_copy_s, memcpy_seconds(width, height))
            for r in results:
                r["saver_copies"] = r["saver_s_per_tick"] / frame_copy_s
                r["x_copies"] = r["x_s_per_tick"] / frame_copy_s
            floors = tick_floors(width, height)
            report(size, frame_copy_s, floors, results)
            everything[size] = {"frame_copy_s": frame_copy_s, "wake_s": floors[0],
                                "paced_copy_s": floors[1], "runs": results}
    if args.json:
        with open(args.json, "w") as f:
            json.dump(everything, f, indent=1)


if __name__ == "__main__":
    main()
