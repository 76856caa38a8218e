"""The conversation list with 50,000 messages in the real window (WebKitGTK), beside the same
list in chromium, in one run.

The window: qm-desktop signed in to the demo workspace through the window suite's driver
(tests/e2e/harness.py). The page's bridge answers the next channel opened with the demo's own
newest message repeated as 50,000 messages (built before the clock starts, as the interface's
chromium bench builds its own), and older pages of that channel with none. Measured: the time
from that answer to the first drawn row of the newest message, and while scrolling up through
120 screens the longest task (where the engine reports long tasks) and the longest gap between
frames, and the CPU time each screen scrolled costs the window's processes (the page's thread,
the threads that draw it, the UI process, the X server), which the machine's load sways less than
the times. Chromium: the interface's bench (apps/desktop/ui/bench), which prints the same figures
for the built page against its fake native side.

Goals: first render under 200 ms, no task (or frame gap, where long tasks are not reported)
over 50 ms while scrolling.

    conversation_list.py            (QM_BUILD_DIR names the build)
"""

import os
import re
import subprocess
import sys
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(SOURCE / "tests" / "e2e"))

from harness import Stack, User, wait_for  # noqa: E402

MESSAGES = 50_000
FIRST_RENDER_GOAL, TASK_GOAL = 200.0, 50.0
STEPS = 120  # screens scrolled
UI = SOURCE / "apps" / "desktop" / "ui"

# Wraps the bridge: the next list_messages answer becomes MESSAGES messages shaped like the
# demo's newest one; notes when that answer reaches the page and when its newest row is drawn.
# The page posts its calls to the shell in batches and its stream hands a taken call's answer to
# window.__qmAnswer(id, reply): the posts show which ids are list_messages calls, and their
# answers are replaced on their way to the page.
ARM = """
const count = arguments[0];
const hex = (n) => n.toString(16).padStart(12, "0");
const t0 = Date.parse("2026-01-01T00:00:00Z");
const w = window;
w.__big = { channel: null, answeredAt: 0, drawnAt: 0, longTasks: [] };
w.__longTaskReported = (PerformanceObserver.supportedEntryTypes || []).includes("longtask");
if (w.__longTaskReported)
  new PerformanceObserver((l) => { for (const e of l.getEntries()) w.__big.longTasks.push(e.duration); })
    .observe({ type: "longtask", buffered: false });
const newest = `메시지 ${count - 1}`;
const listing = new Map();
const fetchPage = w.fetch.bind(w);
w.fetch = (url, init) => {
  if (String(url).endsWith("/__calls") && init && typeof init.body === "string") {
    for (const call of JSON.parse(init.body).calls || []) {
      if (call.cmd !== "list_messages") continue;
      const args = call.args || {};
      const first = Object.keys(args)[0];
      listing.set(call.id, { channel: args[first], paged: Object.entries(args).some(([k, v]) => k !== first && v) });
    }
  }
  return fetchPage(url, init);
};
const answerPage = w.__qmAnswer;
w.__qmAnswer = (id, real) => {
  const call = listing.get(id);
  listing.delete(id);
  if (!call || (w.__big.channel !== null && w.__big.channel !== call.channel)) return answerPage(id, real);
  if (w.__big.channel !== null && call.paged) return answerPage(id, { ok: [] });
  if (!real || !Array.isArray(real.ok) || !real.ok.length) return answerPage(id, real);
  const base = real.ok[real.ok.length - 1];
  const messages = Array.from({ length: count }, (_, i) => ({
    ...base,
    id: `01973c5e-9000-7000-8000-${hex(i + 16)}`,
    content: i % 7 === 0 ? `메시지 ${i}\\n두 번째 줄이 있는 글입니다` : `메시지 ${i}`,
    created_at: new Date(t0 + i * 97_000).toISOString(),
  }));
  const answer = { ok: messages };
  if (w.__big.channel === null) {
    w.__big.channel = call.channel;
    new MutationObserver((_m, obs) => {
      const list = document.querySelector('[data-testid="message-list"]');
      if (list && [...list.querySelectorAll('[data-testid="message"]')].some((r) => r.textContent.includes(newest))) {
        w.__big.drawnAt = performance.now();
        obs.disconnect();
      }
    }).observe(document, { childList: true, subtree: true, characterData: true });
    w.__big.answeredAt = performance.now();
  }
  answerPage(id, answer);
};
"""

# Scrolls the message list up through STEPS screens, a frame each; answers the longest long task
# and frame gap seen.
SCROLL = """
const done = arguments[arguments.length - 1];
(async () => {
  const w = window;
  w.__big.longTasks = [];
  const el = document.querySelector('[data-testid="message-list"]');
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  let longest = 0;
  let last = await frame();
  for (let i = 0; i < arguments[0]; i++) {
    el.scrollTop -= el.clientHeight * 0.9;
    const now = await frame();
    longest = Math.max(longest, now - last);
    last = now;
  }
  await new Promise((r) => setTimeout(r, 100));
  done({ task: Math.max(0, ...w.__big.longTasks), frame: longest, reported: w.__longTaskReported });
})();
"""


def cpu_ms(stack):
    """CPU time (ms) of the window's processes so far, by where it is spent: the page's own
    thread (script, style, layout), the web process's other threads (painting, compositing),
    the UI process and the X server."""
    spent = {"page": 0, "drawing": 0, "ui": 0, "x": 0}
    tick = 1000 / os.sysconf("SC_CLK_TCK")
    for pid, _ in stack.marked():
        try:
            comm = Path(f"/proc/{pid}/comm").read_text().strip()
            threads = [(t.name, (t / "stat").read_text()) for t in Path(f"/proc/{pid}/task").iterdir()]
        except OSError:
            continue
        for tid, stat in threads:
            fields = stat.rsplit(")", 1)[1].split()
            used = (int(fields[11]) + int(fields[12])) * tick
            if comm.startswith("WebKitWebProces"):
                spent["page" if tid == str(pid) else "drawing"] += used
            elif comm == "qm-desktop":
                spent["ui"] += used
            elif comm == "Xvfb":
                spent["x"] += used
    return spent


def window_figures():
    stack = Stack("bench-conversation-list")
    try:
        stack.start()
        stack.open()
        user = User(stack)
        user.sign_in()
        user.settled()
        items = user.all("//*[@data-testid='sidebar']//*[@data-testid='sidebar-item']")
        current = stack.driver.execute_script("return location.href")
        stack.driver.execute_script(ARM, MESSAGES)
        # the channel after the one shown, so that opening it asks for its messages
        user.press(items[1] if len(items) > 1 else items[0])
        wait_for(lambda: stack.driver.execute_script("return window.__big.drawnAt"), 60, "the newest of the messages")
        first = stack.driver.execute_script("return window.__big.drawnAt - window.__big.answeredAt")
        drawn = len(user.all("//*[@data-testid='message-list']//*[@data-testid='message']"))
        stack.driver.set_script_timeout(120)
        before = cpu_ms(stack)
        scroll = stack.driver.execute_async_script(SCROLL, STEPS)
        after = cpu_ms(stack)
        scroll["cpu"] = {k: (after[k] - before[k]) / STEPS for k in after}
        stack.note(f"opened from {current}")
        return first, drawn, scroll
    finally:
        stack.close()


def chromium_lines():
    run = subprocess.run(["bash", "-c", ". ../../../scripts/ui-env.sh && ui_install >/dev/null && npm run --silent bench"],
                         cwd=UI, capture_output=True, text=True, timeout=900)
    if run.returncode != 0:
        sys.exit("the interface's chromium bench failed:\n" + run.stdout[-3000:] + run.stderr[-3000:])
    return run.stdout


def number(pattern, text):
    found = re.search(pattern, text)
    return float(found[1]) if found else float("nan")


def main():
    first, drawn, scroll = window_figures()
    chromium = chromium_lines()
    print(chromium.rstrip())
    c_first = number(r"first render after the answer: ([\d.]+) ms", chromium)
    c_task = number(r"scrolling: longest task ([\d.]+) ms", chromium)
    task = scroll["task"] if scroll["reported"] else scroll["frame"]
    what = "longest task" if scroll["reported"] else "longest frame gap (no long tasks reported)"
    print(f"window (WebKitGTK): messages {MESSAGES}, rows drawn {drawn}")
    print(f"  first render after the answer: {first:.1f} ms (chromium {c_first:.1f} ms)")
    print(f"  scrolling: {what} {task:.1f} ms, longest frame {scroll['frame']:.1f} ms "
          f"(chromium: longest task {c_task:.1f} ms)")
    cpu = scroll["cpu"]
    print(f"  CPU per screen scrolled: page {cpu['page']:.1f} ms, drawing {cpu['drawing']:.1f} ms, "
          f"UI process {cpu['ui']:.1f} ms, X server {cpu['x']:.1f} ms")
    met = first < FIRST_RENDER_GOAL and task <= TASK_GOAL
    print(f"conversation list, 50,000 messages in the window: first render {first:.1f} ms, scrolling {task:.1f} ms "
          f"(goal < {FIRST_RENDER_GOAL:.0f} ms and <= {TASK_GOAL:.0f} ms: {'met' if met else 'not met'})")


if __name__ == "__main__":
    main()
