"""An independent WebRTC peer (aiortc) speaking the transfer's framing over "qm-file".

Signals (offer, answer, candidate) are JSON lines on standard input and output, in the same
form as qm-webrtc-peer's. The last line on standard error is "RESULT ok <sha256> progress=<n>
channel=<ordered>,<max_retransmits>,<max_packet_lifetime>,<negotiated>,<protocol>" or
"RESULT error <text>".

    aiortc_peer.py --send FILE | --receive FILE [--loopback]

--loopback points aiortc's host-address lookup at 127.0.0.1 (it skips loopback otherwise).
"""

import argparse
import asyncio
import hashlib
import json
import os
import sys

from aiortc import RTCPeerConnection, RTCSessionDescription
from aiortc.sdp import candidate_from_sdp

CHUNK = 16384
HIGH_WATER = 1 << 20


def emit(obj):
    sys.stdout.write(json.dumps(obj, separators=(",", ":")) + "\n")
    sys.stdout.flush()


def channel_shape(ch):
    return "%s,%s,%s,%s,%r" % (ch.ordered, ch.maxRetransmits, ch.maxPacketLifeTime, ch.negotiated, ch.protocol)


async def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--send")
    ap.add_argument("--receive")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--loopback", action="store_true")
    args = ap.parse_args()
    if args.loopback:
        import aioice.ice
        aioice.ice.get_host_addresses = lambda use_ipv4, use_ipv6: ["127.0.0.1"]
    sending = args.send is not None

    pc = RTCPeerConnection()
    done = asyncio.get_running_loop().create_future()
    state = {"progress": 0, "shape": "", "received": 0, "size": 0, "digest": hashlib.sha256(), "file": None}

    def finish(result):
        if not done.done():
            done.set_result(result)

    async def stream(ch):
        size = os.path.getsize(args.send)
        ch.send(json.dumps({"type": "header", "filename": os.path.basename(args.send),
                            "size": size, "progress": True}, separators=(",", ":")))
        low = asyncio.Event()
        ch.bufferedAmountLowThreshold = HIGH_WATER // 4

        @ch.on("bufferedamountlow")
        def _():
            low.set()

        digest = hashlib.sha256()
        with open(args.send, "rb") as f:
            while True:
                chunk = f.read(CHUNK)
                if not chunk:
                    break
                while ch.bufferedAmount >= HIGH_WATER:
                    low.clear()
                    await low.wait()
                digest.update(chunk)
                ch.send(chunk)
        state["sent_digest"] = digest.hexdigest()
        ch.send(json.dumps({"type": "done", "sha256": state["sent_digest"]}, separators=(",", ":")))

    def on_message(ch, message):
        if isinstance(message, bytes):
            if state["file"] is None:
                finish("error data before the header")
                return
            state["received"] += len(message)
            state["digest"].update(message)
            state["file"].write(message)
            return
        msg = json.loads(message)
        kind = msg.get("type")
        if kind == "header":
            state["size"] = msg["size"]
            state["file"] = open(args.receive, "wb")
        elif kind == "done":
            state["file"].close()
            hexd = state["digest"].hexdigest()
            if hexd != msg["sha256"] or state["received"] != state["size"]:
                finish("error digest mismatch")
                return
            # progress as the project's receiver sends it: at most size - 1, then ok
            if state["size"] > 0:
                ch.send(json.dumps({"type": "progress", "bytes": state["size"] - 1}, separators=(",", ":")))
            ch.send('{"type":"ok"}')
            state["sent_digest"] = hexd
            state["complete"] = True
            asyncio.get_running_loop().call_later(0.5, finish, "ok")
        elif kind == "progress":
            state["progress"] = max(state["progress"], msg["bytes"])
        elif kind == "ok":
            finish("ok" if "sent_digest" in state else "error ok before done")
        elif kind == "error":
            finish("error receiver: " + msg.get("message", ""))

    def attach(ch):
        state["shape"] = channel_shape(ch)
        ch.on("message", lambda m: on_message(ch, m))
        ch.on("close", lambda: finish("ok" if state.get("complete") else "error channel closed"))

    if sending:
        ch = pc.createDataChannel("qm-file", ordered=True)
        attach(ch)

        @ch.on("open")
        def _():
            asyncio.ensure_future(stream(ch))
    else:
        @pc.on("datachannel")
        def _(ch):
            if ch.label != "qm-file":
                finish("error unexpected channel " + ch.label)
                return
            attach(ch)

    reader = asyncio.StreamReader()
    await asyncio.get_running_loop().connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)

    async def signals():
        while True:
            line = await reader.readline()
            if not line:
                return
            sig = json.loads(line)
            kind = sig.get("type")
            if kind in ("offer", "answer"):
                await pc.setRemoteDescription(RTCSessionDescription(sdp=sig["sdp"], type=kind))
                if kind == "offer":
                    await pc.setLocalDescription(await pc.createAnswer())
                    emit({"type": "answer", "sdp": pc.localDescription.sdp})
            elif kind == "candidate":
                text = sig["candidate"]
                if text.startswith("a="):
                    text = text[2:]
                if text.startswith("candidate:"):
                    text = text[len("candidate:"):]
                if not text:
                    continue
                cand = candidate_from_sdp(text)
                cand.sdpMid = sig.get("sdp_mid")
                cand.sdpMLineIndex = sig.get("sdp_mline_index")
                await pc.addIceCandidate(cand)

    if sending:
        # aiortc gathers everything before the description is set: the offer carries all candidates.
        await pc.setLocalDescription(await pc.createOffer())
        emit({"type": "offer", "sdp": pc.localDescription.sdp})

    task = asyncio.ensure_future(signals())
    try:
        result = await asyncio.wait_for(done, args.seconds)
    except asyncio.TimeoutError:
        result = "error timed out"
    task.cancel()
    await pc.close()
    if result == "ok":
        sys.stderr.write("RESULT ok %s progress=%d channel=%s\n" % (state["sent_digest"], state["progress"], state["shape"]))
        return 0
    sys.stderr.write("RESULT %s\n" % result)
    return 1


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
