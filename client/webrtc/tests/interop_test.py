"""Moves a file between qm-webrtc-peer and the aiortc peer, in both directions, inside a network
namespace of its own (a veth pair and loopback only: aiortc never gathers 127.0.0.1, and nothing
can leave the namespace).

    interop_test.py DRIVER {project-offers|aiortc-offers}
"""

import hashlib
import os
import selectors
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ADDR = "10.77.0.1"
SIZE = 3 * 1024 * 1024 + 4321


def in_namespace(argv):
    setup = (
        "ip link set lo up && ip link add qa type veth peer name qb && "
        "ip addr add %s/24 dev qa && ip addr add 10.77.0.2/24 dev qb && "
        "ip link set qa up && ip link set qb up && exec \"$@\"" % ADDR
    )
    env = dict(os.environ, QM_INTEROP_NETNS="1")
    return subprocess.call(["unshare", "-n", "sh", "-c", setup, "sh", sys.executable] + argv, env=env)


def result_of(stderr_text):
    lines = [l for l in stderr_text.splitlines() if l.startswith("RESULT ")]
    return lines[-1] if lines else "RESULT missing\n" + stderr_text[-2000:]


def run(driver, direction):
    work = tempfile.mkdtemp(prefix="qm-interop-")
    source = os.path.join(work, "source.bin")
    target = os.path.join(work, "target.bin")
    data = os.urandom(SIZE)
    with open(source, "wb") as f:
        f.write(data)
    want = hashlib.sha256(data).hexdigest()

    project_sends = direction == "project-offers"
    ours = [driver, "--send" if project_sends else "--receive", source if project_sends else target,
            "--bind", ADDR + ":0"]
    theirs = [sys.executable, os.path.join(HERE, "aiortc_peer.py"),
              "--receive" if project_sends else "--send", target if project_sends else source]
    procs = {
        "ours": subprocess.Popen(ours, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE),
        "theirs": subprocess.Popen(theirs, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE),
    }
    other = {"ours": "theirs", "theirs": "ours"}
    sel = selectors.DefaultSelector()
    for name, p in procs.items():
        os.set_blocking(p.stdout.fileno(), False)
        sel.register(p.stdout, selectors.EVENT_READ, name)
    buffers = {"ours": b"", "theirs": b""}
    deadline = time.monotonic() + 60
    open_streams = 2
    while open_streams and time.monotonic() < deadline:
        for key, _ in sel.select(timeout=0.5):
            name = key.data
            chunk = key.fileobj.read()
            if not chunk:
                sel.unregister(key.fileobj)
                open_streams -= 1
                continue
            buffers[name] += chunk
            *lines, buffers[name] = buffers[name].split(b"\n")
            for line in lines:
                dest = procs[other[name]]
                try:
                    dest.stdin.write(line + b"\n")
                    dest.stdin.flush()
                except BrokenPipeError:
                    pass
        if all(p.poll() is not None for p in procs.values()):
            break
    results = {}
    for name, p in procs.items():
        try:
            p.wait(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        results[name] = result_of(p.stderr.read().decode("utf-8", "replace"))

    failures = []
    for name, text in results.items():
        if not text.startswith("RESULT ok " + want):
            failures.append("%s: %s" % (name, text))
    if not failures:
        with open(target, "rb") as f:
            if hashlib.sha256(f.read()).hexdigest() != want:
                failures.append("the written file differs")
        receiver_says = results["theirs"] if project_sends else results["ours"]
        sender_says = results["ours"] if project_sends else results["theirs"]
        if int(sender_says.split("progress=")[1].split()[0]) <= 0:
            failures.append("the sender saw no progress: " + sender_says)
        if project_sends and "channel=True,None,None,False,''" not in receiver_says:
            failures.append("aiortc saw another channel: " + receiver_says)
    for name, text in results.items():
        print(name, text)
    if failures:
        print("FAIL " + direction + ": " + "; ".join(failures))
        return 1
    print("PASS " + direction)
    return 0


def main():
    driver, direction = sys.argv[1], sys.argv[2]
    if os.environ.get("QM_INTEROP_NETNS") != "1":
        return in_namespace([os.path.abspath(__file__), driver, direction])
    return run(driver, direction)


if __name__ == "__main__":
    sys.exit(main())
