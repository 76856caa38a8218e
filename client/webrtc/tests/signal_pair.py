"""Runs two transfer peers whose signals are JSON lines on standard input and output, handing
each line of one to the other, and returns the last "RESULT ..." line each wrote to standard
error ({"ours": ..., "theirs": ...})."""

import os
import selectors
import subprocess
import time


def result_of(stderr_text):
    lines = [l for l in stderr_text.splitlines() if l.startswith("RESULT ")]
    return lines[-1] if lines else "RESULT missing\n" + stderr_text[-2000:]


def signal_pair(ours, theirs, seconds=60, forward=True):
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
    deadline = time.monotonic() + seconds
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
            for line in lines if forward else []:
                try:
                    procs[other[name]].stdin.write(line + b"\n")
                    procs[other[name]].stdin.flush()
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
    return results
