"""Moves a file between qm-webrtc-peer and the aiortc peer, in both directions, inside a network
namespace of its own (a veth pair and loopback only: aiortc never gathers 127.0.0.1, and nothing
can leave the namespace).

    interop_test.py DRIVER {project-offers|aiortc-offers|no-answer}

Inside the namespace a listener on the SSDP group catches any discovery datagram: the ICE agent
must not look for UPnP gateways. Where namespaces are not allowed, the run uses this host's own
address instead (the traffic still never leaves the machine).
"""

import hashlib
import os
import socket
import struct
import subprocess
import sys
import tempfile

from signal_pair import signal_pair

HERE = os.path.dirname(os.path.abspath(__file__))
ADDR = "10.77.0.1"
SIZE = 3 * 1024 * 1024 + 4321


def in_namespace(prefix, argv):
    setup = (
        "ip link set lo up && ip link add qa type veth peer name qb && "
        "ip addr add %s/24 dev qa && ip addr add 10.77.0.2/24 dev qb && "
        "ip link set qa up && ip link set qb up && ip route add 224.0.0.0/4 dev qa && exec \"$@\"" % ADDR
    )
    env = dict(os.environ, QM_INTEROP_NETNS="1")
    return subprocess.call(prefix + ["sh", "-c", setup, "sh", sys.executable] + argv, env=env)


def host_address():
    out = subprocess.run(["ip", "-4", "-o", "addr", "show", "scope", "global"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if "inet" in fields:
            return fields[fields.index("inet") + 1].split("/")[0]
    return None


def ssdp_listener():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("", 1900))
    group = struct.pack("4s4s", socket.inet_aton("239.255.255.250"), socket.inet_aton("0.0.0.0"))
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, group)
    sock.setblocking(False)
    return sock


def run(driver, direction, addr):
    with tempfile.TemporaryDirectory(prefix="qm-interop-") as work:
        return run_in(work, driver, direction, addr)


def run_in(work, driver, direction, addr):
    source = os.path.join(work, "source.bin")
    target = os.path.join(work, "target.bin")
    data = os.urandom(SIZE)
    with open(source, "wb") as f:
        f.write(data)
    want = hashlib.sha256(data).hexdigest()

    project_sends = direction == "project-offers"
    ours = [driver, "--send" if project_sends else "--receive", source if project_sends else target,
            "--bind", addr + ":0"]
    theirs = [sys.executable, os.path.join(HERE, "aiortc_peer.py"),
              "--receive" if project_sends else "--send", target if project_sends else source]
    if direction == "no-answer":
        # Nobody answers the offer: the sender gives up at its own deadline with its text.
        ours += ["--connect-ms", "1500"]
        theirs = [sys.executable, "-c", "import sys, time; time.sleep(3); sys.stderr.write('RESULT silent\\n')"]
    ssdp = ssdp_listener() if os.environ.get("QM_INTEROP_NETNS") == "1" else None
    results = signal_pair(ours, theirs, forward=direction != "no-answer")
    failures = []
    if ssdp is not None:
        try:
            sender = ssdp.recvfrom(2048)[1]
            failures.append("an SSDP datagram was sent from %s" % (sender,))
        except BlockingIOError:
            pass
    if direction == "no-answer":
        want_text = "RESULT error 받는 사람과 연결하지 못했습니다 (시간 초과)."
        if results["ours"] != want_text:
            failures.append("ours: " + results["ours"])
        print("ours", results["ours"])
        print(("FAIL no-answer: " + "; ".join(failures)) if failures else "PASS no-answer")
        return 1 if failures else 0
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
    if os.environ.get("QM_INTEROP_NETNS") == "1":
        return run(driver, direction, ADDR)
    for prefix in (["unshare", "-n"], ["unshare", "-rn"]):
        if subprocess.call(prefix + ["true"], stderr=subprocess.DEVNULL) == 0:
            return in_namespace(prefix, [os.path.abspath(__file__), driver, direction])
    addr = host_address()
    if addr is None:
        print("FAIL: network namespaces are not allowed here and this host has no address of its own")
        return 1
    print("network namespaces are not allowed here: running on this host's address " + addr)
    return run(driver, direction, addr)


if __name__ == "__main__":
    sys.exit(main())
