#!/usr/bin/env python3
"""How the real morvelle keeps up on an X server, measured under Xvfb in one run.

Each run starts `morvelle /s` on a fresh screen, measures for a few seconds and ends it with
SIGTERM. The first effect comes from the tick count at start, so runs are repeated until
every effect has been seen and grouped by effect, which the display's own figures give away
(MORVELLE_STATS): its first clock reading is the tick count the saver seeds its generator
with, from which the first effect follows as the saver draws it (checked against what the
display saw: scroll changes every pixel each tick, crumble hundreds of blocks).

Figures, each a ratio or a share measured in this run:
  ticks/100      drawing ticks per second / 100 (the timer's own rate)
  late>5ms       ticks more than 5 ms late, and the latest in ms
  cpu            CPU of the saver and of the X server together, as a share of one core
  shown/changed  pixels presented / pixels the ticks changed
  first frame    ms from starting morvelle to its first frame on the screen, grab included
  rss/limit      resident memory / (four frames + 40 MB)

    bench/e2e_speed.py --morvelle build/morvelle [--sizes 1920x1080,3840x2160]
    bench/e2e_speed.py --morvelle build/morvelle --on sway --presenters wl_shm

--on sway measures on headless sway (pixman) instead, run as the unprivileged test user
when run as root, as tests/e2e/wayland_e2e.py runs it; cpu then counts sway for the X server.
"""
import argparse
import collections
import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def peak_rss_bytes(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    return 0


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


TEST_USER = "morvelle-test"


def start_sway(width, height, workdir, morvelle):
    """Headless sway with one output of this size; returns it, the environment and the
    command prefix that runs a program as the compositor's user, and the saver's copy."""
    wrap = []
    os.chmod(workdir, 0o755)
    if os.geteuid() == 0:
        wrap = ["setpriv", f"--reuid={TEST_USER}", f"--regid={TEST_USER}", "--init-groups",
                "--reset-env"]
        owner = pwd.getpwnam(TEST_USER)
        for folder in ("runtime", "config", "stats"):
            os.mkdir(os.path.join(workdir, folder), 0o700)
            os.chown(os.path.join(workdir, folder), owner.pw_uid, owner.pw_gid)
    copy = os.path.join(workdir, "morvelle")
    shutil.copy(morvelle, copy)
    os.chmod(copy, 0o755)
    runtime = os.path.join(workdir, "runtime")
    os.makedirs(runtime, 0o700, exist_ok=True)
    env = {"PATH": "/usr/bin:/bin", "HOME": workdir, "XDG_RUNTIME_DIR": runtime}
    config = os.path.join(workdir, "sway.config")
    with open(config, "w") as f:
        f.write(f"output HEADLESS-1 resolution {width}x{height} bg #205080 solid_color\n")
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
    return sway, env, wrap, copy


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


def one_run(morvelle, env, x_pid, workdir, seconds, presenter, width, height, wrap=()):
    stats_dir = os.path.join(workdir, "stats")
    os.makedirs(stats_dir, exist_ok=True)
    stats_path = os.path.join(stats_dir, f"stats-{time.monotonic_ns()}.json")
    runtime = os.path.join(workdir, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    run_env = dict(env, MORVELLE_STATS=stats_path, XDG_RUNTIME_DIR=runtime,
                   MORVELLE_CONFIG_DIR=os.path.join(workdir, "config"))
    if presenter and presenter != "wl_shm":
        run_env["MORVELLE_PRESENTER"] = presenter
    started_ns = time.monotonic_ns()
    command = [morvelle, "/s"]
    if wrap:  # setpriv clears the environment: it is given again inside
        command = [*wrap, "env", "-i", *[f"{k}={v}" for k, v in run_env.items()], *command]
    saver = subprocess.Popen(command, env=run_env, stderr=subprocess.PIPE)
    time.sleep(0.5)  # past the start, so that the measure sees the steady state
    saver_cpu0, x_cpu0, wall0 = cpu_seconds(saver.pid), cpu_seconds(x_pid), time.monotonic()
    time.sleep(seconds)
    saver_cpu1, x_cpu1, wall1 = cpu_seconds(saver.pid), cpu_seconds(x_pid), time.monotonic()
    rss = peak_rss_bytes(saver.pid)
    saver.send_signal(signal.SIGTERM)
    code = saver.wait(timeout=10)
    if code != 128 + signal.SIGTERM:
        raise SystemExit(f"morvelle ended with {code}: {saver.stderr.read().decode()}")
    with open(stats_path) as f:
        stats = json.load(f)
    span_ms = max(stats["last_tick_ms"] - stats["first_tick_ms"], 1)
    return {
        "effect": classify(stats),
        "presenter": stats["presenter"],
        "ticks_ratio": (stats["ticks"] - 1) / (span_ms / 1000) / 100,
        "late_over_5ms": stats["late_over_5ms"],
        "most_late_ms": stats["most_late_ms"],
        "cpu_share": ((saver_cpu1 - saver_cpu0) + (x_cpu1 - x_cpu0)) / (wall1 - wall0),
        "saver_cpu_share": (saver_cpu1 - saver_cpu0) / (wall1 - wall0),
        "shown_over_changed": stats["pixels_presented"] / max(stats["pixels_changed"], 1),
        "first_frame_ms": (stats["first_frame_ns"] - started_ns) / 1e6,
        "rss_ratio": rss / (4 * width * height * 4 + 40 * 2**20),
    }


def report(size, results):
    print(f"\n{size}:")
    print(f"  {'effect':8} {'presenter':9} {'runs':>4} {'ticks/100':>9} {'late>5ms':>8} "
          f"{'latest':>6} {'cpu':>6} {'saver':>6} {'shown/chg':>9} {'1st ms':>7} {'rss/lim':>7}")
    groups = collections.defaultdict(list)
    for r in results:
        groups[(r["effect"], r["presenter"])].append(r)
    for (effect, presenter), runs in sorted(groups.items()):
        def worst(key, pick=max):
            return pick(r[key] for r in runs)
        print(f"  {effect:8} {presenter:9} {len(runs):4d} {worst('ticks_ratio', min):9.4f} "
              f"{worst('late_over_5ms'):8d} {worst('most_late_ms'):6d} "
              f"{worst('cpu_share'):6.1%} {worst('saver_cpu_share'):6.1%} "
              f"{worst('shown_over_changed'):9.3f} {worst('first_frame_ms'):7.1f} "
              f"{worst('rss_ratio'):7.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--morvelle", required=True)
    parser.add_argument("--sizes", default="1920x1080,3840x2160")
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--max-runs", type=int, default=30)
    parser.add_argument("--presenters", default="xshm,surface",
                        help="presenters to compare, each run over every effect")
    parser.add_argument("--on", choices=["xvfb", "sway"], default="xvfb")
    args = parser.parse_args()
    morvelle = os.path.abspath(args.morvelle)
    wanted = set(EFFECTS)
    print("worst run of each group; cpu = saver + X server, of one core")
    for size in args.sizes.split(","):
        width, height = map(int, size.split("x"))
        with tempfile.TemporaryDirectory(prefix="morvelle-bench-") as workdir:
            wrap = []
            run_morvelle = morvelle
            if args.on == "sway":
                x, env, wrap, run_morvelle = start_sway(width, height, workdir, morvelle)
            else:
                x, env = start_x(width, height, workdir)
            results = []
            try:
                for presenter in args.presenters.split(","):
                    seen = set()
                    for _ in range(args.max_runs):
                        r = one_run(run_morvelle, env, x.pid, workdir,
                                    args.seconds, presenter, width, height, wrap)
                        results.append(r)
                        seen.add(r["effect"])
                        if seen >= wanted:
                            break
            finally:
                x.terminate()
                x.wait()
            report(size, results)


if __name__ == "__main__":
    main()
