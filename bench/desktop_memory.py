"""Memory of qm-desktop beside Debian's MiniBrowser showing the same interface build, on one
private display with the window suite's demo server and driver (tests/e2e/harness.py).

Two moments, each with RSS, RssAnon, RssShmem and PSS (kB) of every process of both programs:
- "load": qm-desktop started on its own, 5 s after its interface loaded (the sign-in screen);
  MiniBrowser on the same build over loopback HTTP, its window sized as qm-desktop's (the
  window's pixels are shared memory of the UI process), 8 s after it started.
- "long": qm-desktop signed in to the demo workspace through the driver, every channel's
  history loaded, then for --seconds (600 unless told) going from channel to channel, scrolling
  back through history, its window hidden and shown again; MiniBrowser, kept from the first
  moment, hidden and shown alike. Measured 5 s after the last showing.
Goal at both moments: the UI process's RSS at most 1.10 x MiniBrowser's and its RssAnon at most
32 MB.

    desktop_memory.py DIST [--seconds N]      (QM_BUILD_DIR names the build)
"""

import argparse
import functools
import http.server
import os
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from harness import DESKTOP, WITH_KEYRING, Stack, User, wait_for  # noqa: E402

MINI = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
PROCESSES = ("qm-desktop", "MiniBrowser", "WebKitWebProces", "WebKitNetworkPr")
FIELDS = ("VmRSS", "RssAnon", "RssShmem")
RSS_GOAL, ANON_GOAL_MB = 1.10, 32


def tree(pid):
    """The process and every descendant."""
    found = [pid]
    for children in Path(f"/proc/{pid}/task").glob("*/children"):
        for child in children.read_text().split():
            found += tree(int(child))
    return found


def measure(root):
    """{process name: {field: kB}} of the named processes under root."""
    rows = {}
    for pid in tree(root):
        try:
            name = Path(f"/proc/{pid}/comm").read_text().strip()
            if name not in PROCESSES:
                continue
            status = dict(line.split(":", 1) for line in Path(f"/proc/{pid}/status").read_text().splitlines())
            rollup = dict(line.split(":", 1) for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()[1:])
        except OSError:
            continue
        values = {f: int(status[f].split()[0]) for f in FIELDS}
        values["Pss"] = int(rollup["Pss"].split()[0])
        rows[name] = values
    return rows


def mappings(pid, path):
    """Writes the resident kB of each mapped file (and of the unnamed mappings) of a process,
    largest first: where the figures of a moment come from."""
    resident, name = {}, ""
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        first = line.split(maxsplit=5)
        if "-" in first[0] and not first[0].endswith(":"):
            name = first[5] if len(first) > 5 else "[anonymous]"
        elif first[0] == "Rss:":
            resident[name] = resident.get(name, 0) + int(first[1])
    path.write_text("".join(f"{kb:8d} {n}\n" for n, kb in sorted(resident.items(), key=lambda e: -e[1])))


def table(moment, label, rows):
    for name, v in rows.items():
        print(f"{moment:<5} {label:<12} {name:<16} {v['VmRSS']:8d} {v['RssAnon']:8d} {v['RssShmem']:8d} {v['Pss']:8d}",
              flush=True)


def verdict(moment, ours, theirs):
    ratio = ours["qm-desktop"]["VmRSS"] / theirs["MiniBrowser"]["VmRSS"]
    anon = ours["qm-desktop"]["RssAnon"] / 1024
    web = ours["WebKitWebProces"]["RssAnon"] / theirs["WebKitWebProces"]["RssAnon"]
    met = ratio <= RSS_GOAL and anon <= ANON_GOAL_MB
    print(f"{moment}: UI process RSS qm-desktop/MiniBrowser {ratio:.3f}, UI process RssAnon {anon:.1f} MB; "
          f"web process RssAnon qm-desktop/MiniBrowser {web:.3f}", flush=True)
    return met


def ui_process(root):
    """The program's own process under root (not a launcher or a WebKit helper)."""
    return next(p for p in tree(root) if Path(f"/proc/{p}/comm").read_text().strip() in ("qm-desktop", "MiniBrowser"))


def windows(pid):
    """The titled X windows of a process that are shown now, leaving out popups that no window
    manager places (the tooltip of whatever the pointer rests on, a menu)."""
    run = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "."],
                         capture_output=True, text=True)
    return [w for w in run.stdout.split() if not popup(w)]


def popup(window):
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    return "Override Redirect State: yes" in info


def window_name(window):
    """The window's id and title, for a message."""
    run = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True)
    return f"{window} {run.stdout.strip()!r}"


def window_size(pid):
    """Width and height of the process's shown window."""
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", windows(pid)[0]],
                           capture_output=True, text=True, check=True).stdout
    found = dict(line.split("=", 1) for line in shell.split())
    return found["WIDTH"], found["HEIGHT"]


def serve(folder):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *_):
            pass

    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Bench:
    def __init__(self, stack, seconds):
        self.stack = stack
        self.seconds = seconds

    def display_env(self):
        return self.stack.env(DISPLAY=self.stack.display, QM_LOG="info")

    def first_moment(self, dist):
        """qm-desktop and MiniBrowser each on their own, shortly after loading."""
        app = self.stack.spawn("app", ["sh", str(WITH_KEYRING), str(DESKTOP), "--server", self.stack.address],
                               env=self.display_env())
        log = self.stack.out / "app.log"
        wait_for(lambda: "interface loaded" in log.read_text(errors="replace"), 60, "qm-desktop to load its interface")
        time.sleep(5)
        ours = measure(app.pid)
        self.keep_mappings("load", app.pid)
        size = window_size(ui_process(app.pid))
        self.stack.end("app")
        self.http = serve(dist)
        self.mini = self.stack.spawn("mini", [MINI, f"http://127.0.0.1:{self.http.server_port}/index.html"],
                                     env=self.display_env())
        started = time.monotonic()
        # the same page in a window of the same size: its pixels are shared memory of both
        wait_for(lambda: any(subprocess.run(["xdotool", "windowsize", "--sync", w, *size], capture_output=True)
                             .returncode == 0 for w in windows(self.mini.pid)), 30, "MiniBrowser's window to take the size")
        time.sleep(max(0, 8 - (time.monotonic() - started)))
        theirs = measure(self.mini.pid)
        self.keep_mappings("load", self.mini.pid)
        return ours, theirs

    def second_moment(self):
        """qm-desktop in the demo workspace for the whole duration, hidden and shown."""
        self.stack.open()
        user = User(self.stack)
        user.sign_in()
        names = [e.text.split("\n")[0] for e in user.all("//*[@data-testid='sidebar']//*[@data-testid='sidebar-item']")]
        desktop = self.stack.desktop_pids()[0]
        end = time.monotonic() + self.seconds
        turn = 0
        while True:
            items = user.all("//*[@data-testid='sidebar']//*[@data-testid='sidebar-item']")
            user.press(items[turn % len(items)])
            user.settled()
            self.back_through_history(user)
            shown = windows(desktop) + windows(self.mini.pid)
            assert len(shown) == 2, f"one window of each program expected, found {[window_name(w) for w in shown]}"
            for w in shown:
                subprocess.run(["xdotool", "windowunmap", "--sync", w], check=True)
            time.sleep(min(10, max(0, end - time.monotonic())))
            for w in shown:
                subprocess.run(["xdotool", "windowmap", "--sync", w], check=True)
            turn += 1
            if time.monotonic() >= end:
                break
            time.sleep(min(10, max(0, end - time.monotonic())))
        time.sleep(5)
        self.stack.note(f"{turn} rounds over {len(names)} channels")
        self.keep_mappings("long", desktop)
        self.keep_mappings("long", self.mini.pid)
        return measure(desktop), measure(self.mini.pid)

    def keep_mappings(self, moment, root):
        """The UI process's mappings at a moment, in the bench's output folder."""
        ui = ui_process(root)
        name = Path(f"/proc/{ui}/comm").read_text().strip()
        mappings(ui, self.stack.out / f"{moment}-{name}-mappings.txt")

    @staticmethod
    def back_through_history(user):
        """Scrolls the open channel's messages to their start a few times, each asking for an older page."""
        for _ in range(4):
            user.d.execute_script("""
                const list = document.querySelector('[data-testid="message-list"]');
                if (list) list.scrollTop = 0;""")
            time.sleep(0.5)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dist")
    ap.add_argument("--seconds", type=float, default=600)
    args = ap.parse_args()
    stack = Stack("bench-memory")
    try:
        stack.start()
        os.environ["DISPLAY"] = stack.display  # for xdotool
        bench = Bench(stack, args.seconds)
        print(f"{'when':<5} {'program':<12} {'process':<16} {'RSS':>8} {'RssAnon':>8} {'RssShmem':>8} {'PSS':>8}",
              flush=True)
        first = bench.first_moment(args.dist)
        table("load", "qm-desktop", first[0])
        table("load", "MiniBrowser", first[1])
        second = bench.second_moment()
        table("long", "qm-desktop", second[0])
        table("long", "MiniBrowser", second[1])
        met = [verdict("5 s after load", *first), verdict(f"after {args.seconds:.0f} s in the workspace", *second)]
        print(f"desktop memory, both moments (goal UI process RSS <= {RSS_GOAL:.2f} x MiniBrowser's, RssAnon <= "
              f"{ANON_GOAL_MB} MB): {'met' if all(met) else 'not met'}")
    finally:
        if hasattr(stack, "display"):
            stack.close()


if __name__ == "__main__":
    main()
