"""Two qm-probe p2p processes share one file with relay mode "off" ("--mode direct") and their
signals on standard streams, inside the interop tests' network namespace: the transfer must take
the direct route and arrive intact. With "blocked" no candidate reaches the other side (the
candidate signals are dropped and the descriptions lose their candidate lines), so no direct path
can form: both sides fail at their 30-second deadlines, the receiver with the note that asks for
the server relay.

    probe_direct_test.py QM_PROBE [open|blocked]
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


NOTE = "상대와 직접 연결하지 못했습니다. 컴퓨터 사이 연결이 막힌 네트워크에서는 관리자가 서버 경유 전송을 켜야 합니다."


def as_input(signal_line, sender, blocked):
    # {"signal":{"to","transfer_id","signal"}} becomes the gateway's {"from","transfer_id","signal"}.
    inner = json.loads(signal_line)["signal"]
    signal = inner["signal"]
    if blocked:
        if signal.get("type") == "candidate":
            return None
        if "sdp" in signal:
            signal["sdp"] = "".join(l for l in signal["sdp"].splitlines(True) if not l.startswith("a=candidate:"))
    return json.dumps({"from": sender, "transfer_id": inner["transfer_id"], "signal": signal},
                      separators=(",", ":"), ensure_ascii=False)


def errors_of(lines):
    return [json.loads(l)["event"].get("error") for l in lines if l.startswith('{"event":') and '"kind":"failed"' in l]


def run(probe, blocked):
    with tempfile.TemporaryDirectory(prefix="qm-probe-direct-") as work:
        return run_in(work, probe, blocked)


def run_in(work, probe, blocked):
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
            message = as_input(line, ids[name], blocked)
            if message is None:
                continue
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
    if blocked:
        if codes != {"owner": 1, "receiver": 1}:
            failures.append("exit codes %s" % codes)
        if errors_of(seen["receiver"]) != [NOTE]:
            failures.append("the receiver failed with %s" % errors_of(seen["receiver"]))
        if errors_of(seen["owner"]) != ["받는 사람과 연결하지 못했습니다 (시간 초과)."]:
            failures.append("the owner failed with %s" % errors_of(seen["owner"]))
    elif codes != {"owner": 0, "receiver": 0}:
        failures.append("exit codes %s" % codes)
    for name in ("owner", "receiver") if not blocked else ():
        routes = [json.loads(l)["event"].get("route") for l in seen[name]
                  if l.startswith('{"event":') and '"kind":"route"' in l]
        if routes != ["direct"]:
            failures.append("%s took the routes %s" % (name, routes))
    received = [os.path.join(inbox, n) for n in os.listdir(inbox)]
    if blocked:
        if received:
            failures.append("files were left behind: %s" % received)
    elif len(received) != 1 or hashlib.sha256(open(received[0], "rb").read()).digest() != hashlib.sha256(data).digest():
        failures.append("the received file differs: %s" % received)
    if failures:
        for name in ("owner", "receiver"):
            for l in seen[name][-8:]:
                print(name, l[:300])
            if name in procs:
                print(name, "stderr:", procs[name].stderr.read().decode("utf-8", "replace")[-1500:])
        print("FAIL probe-direct %s: %s" % ("blocked" if blocked else "open", "; ".join(failures)))
        return 1
    print("PASS probe-direct " + ("blocked" if blocked else "open"))
    return 0


def main():
    probe = sys.argv[1]
    mode = sys.argv[2] if len(sys.argv) > 2 else "open"
    blocked = mode == "blocked"
    if os.environ.get("QM_INTEROP_NETNS") == "1":
        return run(probe, blocked)
    for prefix in (["unshare", "-n"], ["unshare", "-rn"]):
        if subprocess.call(prefix + ["true"], stderr=subprocess.DEVNULL) == 0:
            return interop_test.in_namespace(prefix, [os.path.abspath(__file__), probe, mode])
    print("network namespaces are not allowed here: running in this host's network")
    return run(probe, blocked)


if __name__ == "__main__":
    sys.exit(main())
