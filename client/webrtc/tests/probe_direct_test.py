"""Two qm-probe p2p processes share one file with relay mode "off" ("--mode direct") and their
signals on standard streams, inside the interop tests' network namespace: the transfer must take
the direct route and arrive intact.

    probe_direct_test.py QM_PROBE
"""

import hashlib
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading

import interop_test

OWNER = "11111111-1111-4111-8111-111111111111"
RECEIVER = "22222222-2222-4222-8222-222222222222"


def start(args):
    return subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def read_lines(proc, name, out):
    for raw in proc.stdout:
        out.put((name, raw.decode("utf-8", "replace").rstrip("\n")))
    out.put((name, None))


def as_input(signal_line, sender):
    # {"signal":{"to","transfer_id","signal"}} becomes the gateway's {"from","transfer_id","signal"}.
    inner = json.loads(signal_line)["signal"]
    return json.dumps({"from": sender, "transfer_id": inner["transfer_id"], "signal": inner["signal"]},
                      separators=(",", ":"), ensure_ascii=False)


def run(probe):
    work = tempfile.mkdtemp(prefix="qm-probe-direct-")
    source = os.path.join(work, "shared.bin")
    inbox = os.path.join(work, "in")
    os.mkdir(inbox)
    data = os.urandom(2 * 1024 * 1024 + 99)
    with open(source, "wb") as f:
        f.write(data)
    common = ["--server", "https://127.0.0.1:9", "--token", "t", "--mode", "direct", "--signals", "stdio",
              "--seconds", "40"]
    lines = queue.Queue()
    owner = start([probe, "p2p", "send", "--file", source, "--user-id", OWNER] + common)
    threading.Thread(target=read_lines, args=(owner, "owner", lines), daemon=True).start()
    procs = {"owner": owner}
    ids = {"owner": OWNER, "receiver": RECEIVER}
    other = {"owner": "receiver", "receiver": "owner"}
    seen = {"owner": [], "receiver": []}
    held = []  # the owner's signals before the receiver runs
    open_streams = 1
    while open_streams:
        try:
            name, line = lines.get(timeout=45)
        except queue.Empty:
            break
        if line is None:
            open_streams -= 1
            continue
        seen[name].append(line)
        if line.startswith('{"offer":') and "receiver" not in procs:
            receiver = start([probe, "p2p", "receive", "--offer-json", "-", "--dir", inbox] + common)
            procs["receiver"] = receiver
            threading.Thread(target=read_lines, args=(receiver, "receiver", lines), daemon=True).start()
            open_streams += 1
            receiver.stdin.write(json.dumps(json.loads(line)["offer"], separators=(",", ":"), ensure_ascii=False).encode() + b"\n")
            for h in held:
                receiver.stdin.write(h.encode() + b"\n")
            receiver.stdin.flush()
        elif line.startswith('{"signal":'):
            message = as_input(line, ids[name])
            target = procs.get(other[name])
            if target is None:
                held.append(message)
                continue
            try:
                target.stdin.write(message.encode() + b"\n")
                target.stdin.flush()
            except BrokenPipeError:
                pass
    codes = {}
    for name, p in procs.items():
        try:
            codes[name] = p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            codes[name] = p.wait()
    failures = []
    if codes != {"owner": 0, "receiver": 0}:
        failures.append("exit codes %s" % codes)
    for name in ("owner", "receiver"):
        routes = [json.loads(l)["event"].get("route") for l in seen[name]
                  if l.startswith('{"event":') and '"kind":"route"' in l]
        if routes != ["direct"]:
            failures.append("%s took the routes %s" % (name, routes))
    received = [os.path.join(inbox, n) for n in os.listdir(inbox)]
    if len(received) != 1 or hashlib.sha256(open(received[0], "rb").read()).digest() != hashlib.sha256(data).digest():
        failures.append("the received file differs: %s" % received)
    if failures:
        for name in ("owner", "receiver"):
            for l in seen[name][-8:]:
                print(name, l[:300])
            if name in procs:
                print(name, "stderr:", procs[name].stderr.read().decode("utf-8", "replace")[-1500:])
        print("FAIL probe-direct: " + "; ".join(failures))
        return 1
    print("PASS probe-direct")
    return 0


def main():
    probe = sys.argv[1]
    if os.environ.get("QM_INTEROP_NETNS") == "1":
        return run(probe)
    for prefix in (["unshare", "-n"], ["unshare", "-rn"]):
        if subprocess.call(prefix + ["true"], stderr=subprocess.DEVNULL) == 0:
            return interop_test.in_namespace(prefix, [os.path.abspath(__file__), probe])
    print("network namespaces are not allowed here: running in this host's network")
    return run(probe)


if __name__ == "__main__":
    sys.exit(main())
