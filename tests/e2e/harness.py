"""The window under test: per test a demo server, a display, a private session bus with a
throw-away keyring, WebKitWebDriver, and qm-desktop started through it with --automation.

Everything a test starts carries a marker in its environment; tear-down ends the process
groups it started and then any process still carrying the marker, so nothing outlives a test,
even a failed one. Screenshots and logs of each test go to build/e2e/<test>/, which shows the
test's newest run: each run writes into a folder of its own, so that two runs at once do not
spoil each other's.
"""

import fcntl
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import uuid
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

BUILD = Path(os.environ.get("QM_BUILD_DIR", Path(__file__).resolve().parents[2] / "build"))
SOURCE = Path(__file__).resolve().parents[2]
DESKTOP = BUILD / "apps/desktop/qm-desktop"
TESTSERVER = BUILD / "tools/testserver/qm-testserver"
PROBE = BUILD / "tools/probe/qm-probe"
WITH_KEYRING = SOURCE / "scripts/with-keyring.sh"
DESKTOP_BUS = Path(__file__).resolve().parent / "desktop_bus.py"
OUTPUT = BUILD / "e2e"

# Generous: a loaded CI machine may take long to start a web process.
WAIT = float(os.environ.get("QM_E2E_WAIT", "30"))
START = 60.0

# A line of the page's console at error level, as WebKit writes it to standard output.
CONSOLE_ERROR = re.compile(r"^.*CONSOLE (?:\S+ )?ERROR .*$", re.MULTILINE)
# GLib's criticals (a reference dropped twice, a wrong object given) of qm-desktop itself.
CRITICAL = re.compile(r"^\(com\.[\w.]+:\d+\): [\w-]+-CRITICAL \*\*.*$", re.MULTILINE)


# A stopped run (ctest's time-out sends SIGTERM) still tears down what it started.
signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped by SIGTERM"))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(condition, timeout=WAIT, what="a condition", on_timeout=None):
    """Polls condition until it answers something true and returns that; after timeout fails, or
    hands on_timeout the message and returns None when that is given (a wait that helps but
    checks nothing)."""
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        try:
            value = condition()
            if value:
                return value
        except WebDriverException as e:
            last = e
        time.sleep(0.1)
    message = f"timed out after {timeout:.0f} s waiting for {what}" + (f" ({last.msg})" if last else "")
    if on_timeout is None:
        raise AssertionError(message)
    on_timeout(message)
    return None


def read_lines(stream, count, timeout):
    lines = []
    end = time.monotonic() + timeout
    while len(lines) < count:
        left = end - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise AssertionError(f"the program printed {len(lines)} of {count} lines in {timeout:.0f} s")
        line = stream.readline()
        if not line:
            raise AssertionError(f"the program ended after {len(lines)} of {count} lines")
        lines.append(line.decode().rstrip("\n"))
    return lines


class Stack:
    """The processes of one test. start() brings up server, display and driver; open() starts
    (or starts again) qm-desktop and answers its WebDriver session."""

    def __init__(self, name):
        self.marker = uuid.uuid4().hex
        self.tmp = Path(tempfile.mkdtemp(prefix="qm-e2e-"))
        self.home = self.tmp / "home"
        self.home.mkdir()
        self.out, self._run_lock = new_run_folder(name)
        self.groups = {}
        self.logs = {}
        self.driver = None
        self.shots = 0
        self.server_options = []  # more arguments of the demo server

    def env(self, **extra):
        env = dict(os.environ, QM_E2E_MARKER=self.marker, HOME=str(self.home), NO_AT_BRIDGE="1", **extra)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        return env

    def spawn(self, name, args, **kw):
        log = open(self.out / f"{name}.log", "ab")
        self.logs[name] = log
        proc = subprocess.Popen(args, env=kw.pop("env", self.env()), stdin=subprocess.DEVNULL,
                                stdout=kw.pop("stdout", log), stderr=log, start_new_session=True, **kw)
        self.groups[name] = proc
        return proc

    # ---- the demo server ----

    def start_server(self, fresh=True):
        if not hasattr(self, "server_port"):
            self.server_port = free_port()
        args = [str(TESTSERVER), "--demo", "--home", str(self.home), "--port", str(self.server_port),
                *self.server_options]
        if fresh:
            args.insert(2, "--fresh")
        proc = self.spawn("server", args, stdout=subprocess.PIPE, bufsize=0)
        self.address, account = read_lines(proc.stdout, 2, START)
        # The password is printed at the first start only; a restart keeps it.
        printed = re.fullmatch(r"demo account: (\S+) (\S+)", account)
        if printed:
            self.login, self.password = printed[1], printed[2]
        assert account.startswith("demo account: ") and hasattr(self, "password"), account

    def stop_server(self):
        self.end("server")

    # ---- display and driver ----

    def start_display(self):
        r, w = os.pipe()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
                   pass_fds=(w,))
        os.close(w)
        with os.fdopen(r, "rb", buffering=0) as pipe:
            self.display = ":" + read_lines(pipe, 1, START)[0]

    def start_driver(self):
        """WebKitWebDriver on a session bus of its own with the keyring and the desktop's services
        (desktop_bus.py: notifications, the tray and the launcher), which qm-desktop then shares."""
        self.driver_port = free_port()
        self.desktop_log = self.out / "desktop.jsonl"
        script = '/usr/bin/python3 "$1" "$2" & exec WebKitWebDriver --port="$3"'
        self.spawn("driver", ["sh", str(WITH_KEYRING), "sh", "-c", script, "desktop",
                              str(DESKTOP_BUS), str(self.desktop_log), str(self.driver_port)],
                   env=self.env(DISPLAY=self.display, QM_LOG="info"))

        def ready():
            with urllib.request.urlopen(f"http://127.0.0.1:{self.driver_port}/status", timeout=2) as r:
                return b'"ready":true' in r.read().replace(b" ", b"")

        wait_for(lambda: self.alive("driver") and _quiet(ready), START, "WebKitWebDriver to be ready")
        wait_for(lambda: self.desktop("ready"), START, "the desktop's services on the session bus")

    def desktop(self, kind):
        """What the desktop's services saw of one kind ("notify", "tray", "launcher", "ready",
        "error"), in order."""
        try:
            lines = self.desktop_log.read_text().splitlines()
        except FileNotFoundError:
            return []
        return [record[kind] for record in map(json.loads, filter(None, lines)) if kind in record]

    def start(self):
        self.start_server()
        self.start_display()
        self.start_driver()

    def options(self, *args):
        """The WebDriver start of qm-desktop against this stack's server, with args."""
        options = webdriver.WebKitGTKOptions()
        options.binary_location = str(DESKTOP)
        options.set_capability("browserName", "qm-desktop")  # the name the application gives the session
        for a in ("--server", self.address, *args):
            options.add_argument(a)
        return options

    def session(self, options):
        return webdriver.Remote(command_executor=f"http://127.0.0.1:{self.driver_port}", options=options)

    def open(self, *extra):
        """Starts qm-desktop through the driver and waits for the interface to load."""
        self.driver = self.session(self.options("--automation", *extra))
        self.driver.implicitly_wait(0)
        wait_for(lambda: self.driver.execute_script("return document.readyState") == "complete"
                 and self.driver.find_elements(By.CSS_SELECTOR, "#root *"), START, "the interface to load")
        return self.driver

    def desktop_pids(self):
        return [pid for pid, exe in self.marked() if exe == str(DESKTOP)]

    def quit_desktop(self):
        """Quits qm-desktop as the tray's quit does (SIGTERM) and answers how long it took."""
        pids = self.desktop_pids()
        assert len(pids) == 1, f"one qm-desktop expected, found {pids}"
        began = time.monotonic()
        os.kill(pids[0], signal.SIGTERM)
        wait_for(lambda: not _exists(pids[0]), START, "qm-desktop to end")
        took = time.monotonic() - began
        self.note(f"qm-desktop ended {took:.2f} s after SIGTERM")
        try:
            self.driver.quit()  # the driver keeps the session of a window that is gone
        except WebDriverException:
            pass
        self.driver = None
        return took

    # ---- what a test looks at ----

    def shot(self, label):
        """Saves the window as it shows now: the page first paints twice, since what is saved is the
        frame last painted and a change just made shows only in the next (a hidden window paints
        nothing, so after a second the shot is taken as it is)."""
        self.shots += 1
        if self.driver:
            try:
                self.driver.execute_async_script(
                    "const done = arguments[0]; setTimeout(done, 1000);"
                    " requestAnimationFrame(() => requestAnimationFrame(done));")
                self.driver.save_screenshot(str(self.out / f"{self.shots:02d}-{label}.png"))
            except WebDriverException as e:
                self.note(f"no screenshot {label}: {e.msg}")

    def note(self, text):
        with open(self.out / "notes.log", "a") as f:
            f.write(text + "\n")
        print(text, flush=True)

    def driver_log(self):
        self.logs["driver"].flush()
        return (self.out / "driver.log").read_text(errors="replace")

    def console_errors(self):
        return CONSOLE_ERROR.findall(self.driver_log())

    def criticals(self):
        return CRITICAL.findall(self.driver_log())

    def hide(self):
        """Unmaps qm-desktop's window as a desktop's minimise does."""
        pid = self.desktop_pids()[0]
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "."],
                               env=self.x_env(), capture_output=True, text=True, check=True).stdout.split()
        assert len(found) == 1, f"one window expected, found {found}"
        self.hidden = found[0]
        subprocess.run(["xdotool", "windowunmap", "--sync", self.hidden], env=self.x_env(), check=True)

    def show(self):
        """Maps the window hide() unmapped, as a desktop's restore does."""
        subprocess.run(["xdotool", "windowmap", "--sync", self.hidden], env=self.x_env(), check=True)

    def hide_and_show(self):
        self.hide()
        time.sleep(0.5)
        self.show()
        time.sleep(0.5)

    def x_env(self):
        return dict(os.environ, DISPLAY=self.display)

    # ---- tear-down ----

    def alive(self, name):
        return self.groups[name].poll() is None

    def end(self, name):
        proc = self.groups.pop(name, None)
        if proc is None:
            return
        for sig, grace in ((signal.SIGTERM, 10), (signal.SIGKILL, 5)):
            try:
                os.killpg(proc.pid, sig)
            except ProcessLookupError:
                break
            try:
                proc.wait(grace)
                break
            except subprocess.TimeoutExpired:
                continue
        if proc.stdout:
            proc.stdout.close()
        self.logs.pop(name).close()

    def marked(self):
        """(pid, executable) of every process carrying this stack's marker."""
        needle = f"QM_E2E_MARKER={self.marker}".encode()
        found = []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit() or int(entry.name) == os.getpid():
                continue
            try:
                if needle in (entry / "environ").read_bytes().split(b"\0"):
                    found.append((int(entry.name), os.readlink(entry / "exe")))
            except OSError:
                continue
        return found

    def close(self):
        if self.driver:
            try:
                self.driver.quit()
            except WebDriverException:
                pass  # the window ends with the application
        for name in ("driver", "server", "xvfb"):
            self.end(name)
        for pid, _ in self.marked():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        wait_for(lambda: not self.marked(), 10, "the test's processes to end")
        shutil.rmtree(self.tmp, ignore_errors=True)
        if self._run_lock:
            self._run_lock.close()  # the run is over: a later run of the test may remove its folder
            self._run_lock = None


# Runs of a test kept, the newest ones, so that a run can be compared with the ones before it;
# one still running is kept beyond these.
KEEP_RUNS = 3


def new_run_folder(name):
    """A folder of its own for one run of the test `name` under OUTPUT/.runs/<name>/, and the lock
    it holds while it runs. OUTPUT/<name> is then a link to it, so that the newest run is where
    people look, while a run started meanwhile keeps its own shots and logs. Runs of the test
    that have ended, beyond the newest KEEP_RUNS, are removed; a running one never is."""
    runs = OUTPUT / ".runs" / name
    runs.mkdir(parents=True, exist_ok=True)
    # locked under a name that no run looks at, then named by its start so that names sort as
    # the runs began
    starting = Path(tempfile.mkdtemp(prefix=".starting-", dir=runs))
    starting.chmod(0o755)  # readable as the folders people look at always were
    lock = open(starting / ".running", "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    folder = runs / f"{time.time_ns():020d}-{starting.name.removeprefix('.starting-')}"
    starting.rename(folder)
    link = OUTPUT / name
    staged = OUTPUT / f".{name}.{folder.name}"
    staged.symlink_to(folder.relative_to(OUTPUT))
    if link.is_dir() and not link.is_symlink():
        shutil.rmtree(link, ignore_errors=True)  # a folder of a harness before runs had their own
    os.replace(staged, link)
    for old in sorted(p for p in runs.iterdir() if not p.name.startswith("."))[:-KEEP_RUNS]:
        if old != folder and _ended(old):
            shutil.rmtree(old, ignore_errors=True)
    return folder, lock


def _ended(run):
    """Whether the run in this folder has ended: its lock is free (a run that crashed freed it
    too)."""
    try:
        with open(run / ".running") as f:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return True
    except (BlockingIOError, FileNotFoundError, NotADirectoryError):
        return False


def _exists(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[-1][0] != "Z"
    except OSError:
        return False


def _quiet(fn):
    try:
        return fn()
    except OSError:
        return False


def _literal(text):
    """An XPath string literal for any text."""
    if "'" not in text:
        return f"'{text}'"
    return "concat(" + ", \"'\", ".join(f"'{p}'" for p in text.split("'")) + ")"


# What a view shows while it loads.
LOADING = "//*[contains(normalize-space(text()), '불러오는 중')]"

# Answers whether the page is settled: no loading text and no request in flight (the interface counts
# them in a driven window), now and after two more frames. A hidden window draws no frame: after a
# second it is answered as it is.
SETTLED = """
const [loading, done] = arguments;
const inFlight = window.__qmInFlight;
if (typeof inFlight !== "function") throw new Error("the page does not count its requests in flight");
const shown = (xpath) => {
  const found = document.evaluate(xpath, document, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
  for (let i = 0; i < found.snapshotLength; i++)
    if (found.snapshotItem(i).checkVisibility({ visibilityProperty: true })) return true;
  return false;
};
const quiet = () => Object.keys(inFlight()).length === 0 && !shown(loading);
if (!quiet()) return done(false);
let answered = false;
const answer = () => { if (!answered) { answered = true; done(quiet()); } };
requestAnimationFrame(() => requestAnimationFrame(answer));
setTimeout(answer, 1000);
"""

# Visible error lines of the interface, and English words in a row (the server's own texts).
ERROR_LINES = "[role=alert], .vq-error, .qw-error, .qa-error"
ENGLISH = re.compile(r"\b[A-Za-z]{2,}(?:[ ,.:]+[A-Za-z]{2,}){2,}\b")
PLAIN_WORD = re.compile(r"\b[a-z]{2,}\b")


def english_sentences(text):
    """Runs of three or more English words that read as a sentence (two of them plain lower-case
    words, as a server's message has): names of formats and products ("JPG, PNG, WebP") pass."""
    return [m for m in ENGLISH.findall(text) if len(PLAIN_WORD.findall(m)) >= 2]


class User:
    """What a person does in the window, found by the texts and roles they see."""

    def __init__(self, stack):
        self.stack = stack
        self.d = stack.driver

    def all(self, xpath, within=None):
        return [e for e in (within or self.d).find_elements(By.XPATH, xpath) if _shown(e)]

    def one(self, xpath, what=None, within=None, timeout=WAIT):
        return wait_for(lambda: (self.all(xpath, within) or [None])[0], timeout, what or xpath)

    @staticmethod
    def named(tag, name):
        n = _literal(name)
        return f".//{tag}[normalize-space(.)={n} or @aria-label={n} or @title={n}]"

    def button(self, name, within=None):
        return self.one(self.named("button", name), f"the button {name!r}", within)

    def click(self, name, within=None):
        self.press(self.button(name, within))

    def press(self, element):
        self.d.execute_script("arguments[0].scrollIntoView({block: 'center'})", element)  # as a user scrolls to it
        element.click()

    def menuitem(self, name):
        n = _literal(name)
        self.one(f"//*[@role='menuitem'][normalize-space(.)={n} or @aria-label={n}]", f"the menu item {name!r}").click()

    def dialog(self, name):
        n = _literal(name)
        box = "*[@role='dialog' or @role='alertdialog']"
        title = f"(self::h1 or self::h2 or self::h3 or @id=ancestor::{box}[1]/@aria-labelledby)"
        return self.one(f"//{box}[@aria-label={n} or .//*[{title} and normalize-space(.)={n}]]", f"the dialog {name!r}")

    def textbox(self, name, within=None):
        n = _literal(name)
        return self.one(f".//*[self::input or self::textarea or @contenteditable='true']"
                        f"[@aria-label={n} or @placeholder={n} or @name={n} or @id=//label[normalize-space(.)={n}]/@for "
                        f"or ancestor::label[starts-with(normalize-space(.), {n})]]",
                        f"the field {name!r}", within)

    def testid(self, name, within=None):
        return self.one(f".//*[@data-testid={_literal(name)}]", f"[data-testid={name}]", within)

    def text(self, text, within=None, timeout=WAIT):
        return self.one(f".//*[contains(normalize-space(.), {_literal(text)}) and not(.//*[contains(normalize-space(.), "
                        f"{_literal(text)})])]", f"the text {text!r}", within, timeout)

    def gone(self, xpath, what, timeout=WAIT):
        wait_for(lambda: not self.all(xpath), timeout, what)

    def hover(self, element):
        ActionChains(self.d).move_to_element(element).perform()

    def dismiss(self, trigger=None):
        """Closes an open menu or dialog as a user does: Escape, else the dialog's closing button,
        else Escape on the menu's item, else its trigger again."""
        ActionChains(self.d).send_keys(Keys.ESCAPE).perform()
        for box in self.all("//*[@role='dialog' or @role='alertdialog']"):
            for b in self.all(" | ".join(self.named("button", n) for n in ("취소", "닫기", "완료", "×")), box)[:1]:
                b.click()
        for item in self.all("//*[@role='menuitem']")[:1]:
            item.send_keys(Keys.ESCAPE)  # a menu takes its keys while an item has the focus
        if trigger and self.all("//*[@role='menuitem']"):
            try:
                trigger.click()
            except WebDriverException:  # some menus cover their own button and take no Escape
                self.d.execute_script("arguments[0].click()", trigger)
        self.gone("//*[@role='menuitem'] | //*[@role='dialog' or @role='alertdialog']", "the menu or dialog to close")

    def settled(self):
        """Waits until the view has loaded: nothing shows as loading and none of the page's requests
        is waiting for its answer, and so it stays once the page has drawn twice more (the reads
        that what an answer drew starts in turn have started by then). A page that does not settle
        within the wait (reads that keep coming on a starved machine) is noted with what it still
        had out, and the test goes on: what it checks next says whether the view is right."""
        def unsettled(message):
            out = self.d.execute_script("return window.__qmInFlight ? window.__qmInFlight() : null")
            self.stack.note(f"{message}; still out: {out}")

        wait_for(lambda: self.d.execute_async_script(SETTLED, LOADING), WAIT, "the view's reads to be answered",
                 on_timeout=unsettled)

    def body(self):
        return self.d.execute_script("return document.body.innerText")

    # ---- flows ----

    def sign_in(self, login=None, password=None):
        self.textbox("login").send_keys(login or self.stack.login)
        self.d.find_element(By.CSS_SELECTOR, "input[type=password]").send_keys(password or self.stack.password)
        self.d.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        # The demo may ask how to appear; a plain sign-in answers it.
        wait_for(lambda: self.all(".//*[@data-testid='user-panel']") or self.all(self.named("button", "일반 로그인")),
                 WAIT, "the workspace or the visibility question")
        for b in self.all(self.named("button", "일반 로그인")):
            b.click()
        self.in_workspace()

    def in_workspace(self):
        self.testid("user-panel")
        self.one(".//*[@data-testid='sidebar']//*[@data-testid='sidebar-item']", "the sidebar's channels")

    def sign_out(self):
        self.testid("user-panel").click()
        self.menuitem("로그아웃")
        self.one("//h1[normalize-space()='로그인'] | //h2[normalize-space()='로그인']", "the sign-in screen")

    def open_channel(self, name):
        """Opens a sidebar entry by its shown name ("#일반", "@박준호")."""
        self.press(self.one(
            f"//*[@data-testid='sidebar-item'][starts-with(translate(normalize-space(.), ' ', ''), {_literal(name)})]",
            f"the sidebar entry {name!r}"))

    def composer(self):
        return self.one("//textarea[contains(@placeholder, '메시지 보내기')]", "the composer")

    def send(self, text):
        box = self.composer()
        box.send_keys(text)
        box.send_keys(Keys.ENTER)
        return self.message(text)

    def message(self, text, timeout=WAIT):
        return self.one(f"//*[@data-testid='message-list']//*[@data-testid='message'][.//*[contains(normalize-space(.), "
                        f"{_literal(text)})]]", f"the message {text!r}", timeout=timeout)

    def message_menu(self, text, item):
        """Chooses item of a message's menu, opened from the row's buttons that the pointer shows."""
        row = self.message(text)
        ActionChains(self.d).move_to_element(self.composer()).move_to_element(row).perform()
        self.click("더 보기", row)
        self.menuitem(item)

    def search(self, query):
        """Searches everywhere from the header's search button; answers the search view."""
        self.one("//button[starts-with(normalize-space(.), '사람, 채널, 메시지, 파일 검색')]", "the search button").click()
        field = self.d.switch_to.active_element
        field.send_keys(query)
        self.text(f"“{query}” 전체 검색").click()
        return self.one("//section[contains(@class, 'vq-search-view')]", "the search view")

    def problems(self):
        """What a user should never see: error lines, English (server) texts, console errors."""
        found = [f"error line: {e.text}" for e in self.d.find_elements(By.CSS_SELECTOR, ERROR_LINES)
                 if _shown(e) and e.text.strip()]
        found += [f"English text: {m}" for m in english_sentences(self.body())]
        found += [f"console: {line}" for line in self.stack.console_errors()]
        found += [f"GLib: {line}" for line in self.stack.criticals()]
        return found


def _shown(element):
    try:
        return element.is_displayed()
    except WebDriverException:
        return False


class WindowTest(unittest.TestCase):
    """A test with its own stack; a screenshot is saved when it fails."""

    def setUp(self):
        self.stack = Stack(self.id().split(".", 1)[-1])
        self.addCleanup(self.stack.close)
        self.stack.start()

    def open(self, *extra):
        """Starts the window and answers its user."""
        self.stack.open(*extra)
        self.user = User(self.stack)
        return self.user

    def signed_in(self):
        user = self.open()
        user.sign_in()
        return user

    def assertClean(self, where):
        self.user.settled()
        self.stack.shot(where)
        self.assertEqual([], self.user.problems(), where)

    def run(self, result=None):
        self.result = result
        return super().run(result)

    def tearDown(self):
        failed = self.result is not None and any(t is self for t, _ in self.result.failures + self.result.errors)
        if failed:
            self.stack.shot("failure")
