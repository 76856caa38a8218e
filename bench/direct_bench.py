"""Throughput of the direct path: one file of 256 MiB between two qm-webrtc-peer processes on
loopback (host candidates on 127.0.0.1), against the same file between two aiortc peers with
the same framing (16 KiB binary messages, sending paused at 1 MiB queued), in the same run.
Prints both rates and their ratio (ours / aiortc).

    direct_bench.py DRIVER [MiB]
"""

import hashlib
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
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
    rate = size / elapsed / (1 << 20)
    print("%-8s %8.1f MiB/s  (%.1f s)" % (label, rate, elapsed))
    return rate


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
        theirs = timed("aiortc", py + ["--send", source, "--loopback", "--seconds", "600"],
                       py + ["--receive", os.path.join(work, "theirs.bin"), "--loopback", "--seconds", "600"],
                       want, size)
    finally:
        for name in os.listdir(work):
            os.remove(os.path.join(work, name))
        os.rmdir(work)
    print("direct path %d MiB on loopback: qm / aiortc = %.2fx (goal: at least 1.0x)" % (mib, ours / theirs))


if __name__ == "__main__":
    main()
