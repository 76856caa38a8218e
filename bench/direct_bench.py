"""Throughput of the direct path: one file of 256 MiB between two qm-webrtc-peer processes on
loopback (host candidates on 127.0.0.1), against the same file between two pages of Debian's
chromium (direct_chromium.mjs, driven by the interface's Playwright) and between two aiortc
peers, all with the same framing (16 KiB binary messages, sending paused at 1 MiB queued), in
the same run. Prints the rates and the ratios ours / aiortc and, last, ours / chromium.

Ours and aiortc are timed from the start of the two processes to their end; chromium from the
creation of its connection to the arrival of the last byte (its start and check are left out).

    direct_bench.py DRIVER [MiB]
"""

import hashlib
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
NODE_MODULES = os.path.join(HERE, "..", "apps", "desktop", "ui", "node_modules")
TESTS = os.path.join(HERE, "..", "client", "webrtc", "tests")
sys.path.insert(0, TESTS)

from signal_pair import signal_pair  # noqa: E402


def timed(label, sender, receiver, want, size):
    start = time.monotonic()
    results = signal_pair(sender, receiver, seconds=600)
    elapsed = time.monotonic() - start
    for name, text in results.items():
        if not text.startswith("RESULT ok " + want):
            sys.exit("%s: %s failed: %s" % (label, name, text))
    return report(label, size, elapsed)


def report(label, size, elapsed):
    rate = size / elapsed / (1 << 20)
    print("%-8s %8.1f MiB/s  (%.1f s)" % (label, rate, elapsed), flush=True)
    return rate


def chromium(source, want, size):
    run = subprocess.run(["node", os.path.join(HERE, "direct_chromium.mjs"), NODE_MODULES, source],
                         capture_output=True, text=True, timeout=600)
    line = ([l for l in run.stdout.splitlines() if l.startswith("RESULT ")] or ["RESULT missing " + run.stderr[-2000:]])[-1]
    if not line.startswith("RESULT ok " + want + " "):
        sys.exit("chromium failed: " + line)
    return report("chromium", size, float(line.split()[-1]))


def main():
    driver = sys.argv[1]
    mib = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    work = tempfile.mkdtemp(prefix="qm-direct-bench-")
    source = os.path.join(work, "source.bin")
    digest = hashlib.sha256()
    with open(source, "wb") as f:
        for _ in range(mib):
            block = os.urandom(1 << 20)
            digest.update(block)
            f.write(block)
    want = digest.hexdigest()
    size = mib << 20
    py = [sys.executable, os.path.join(TESTS, "aiortc_peer.py")]
    try:
        ours = timed("qm", [driver, "--send", source, "--bind", "127.0.0.1:0"],
                     [driver, "--receive", os.path.join(work, "ours.bin"), "--bind", "127.0.0.1:0"], want, size)
        os.remove(os.path.join(work, "ours.bin"))
        browser = chromium(source, want, size)
        theirs = timed("aiortc", py + ["--send", source, "--loopback", "--seconds", "600"],
                       py + ["--receive", os.path.join(work, "theirs.bin"), "--loopback", "--seconds", "600"],
                       want, size)
    finally:
        for name in os.listdir(work):
            os.remove(os.path.join(work, name))
        os.rmdir(work)
    print("direct path %d MiB on loopback: qm / aiortc = %.2fx" % (mib, ours / theirs))
    ratio = ours / browser
    print("direct path %d MiB on loopback: qm / chromium = %.2fx (goal at least 1.0x: %s)"
          % (mib, ratio, "met" if ratio >= 1.0 else "not met"))


if __name__ == "__main__":
    main()
