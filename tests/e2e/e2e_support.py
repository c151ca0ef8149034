"""A private world for one end-to-end journey: an X server, a session bus, a vkeyd on
its own socket and state folder, and the tool, driven by xdotool and checked from
outside (vkey --json status, the clipboard, window titles).

Every wait polls a condition against a deadline. A failing step prints the tool's
output and the daemon's log and saves a screenshot whose path it prints."""

import json
import os
import shutil
import sys
import subprocess
import tempfile
import time
import unittest
from xml.etree import ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from vkeyd_harness import TIME_FACTOR, Vkeyd, stop_daemons_of, stop_process  # noqa: E402

BIN_DIR = os.environ.get("MORVANE_BIN_DIR", "")

# Deadlines are generous: the machine may be loaded by parallel builds and tests, and a
# sanitizer build runs several times slower (TIME_FACTOR, which the build sets).
STEP_TIMEOUT = 40.0 * TIME_FACTOR
POLL = 0.1

MAIN_TITLE = {"en": "Management tool - Tarnic", "zh": "管理工具 - Tarnic"}
AUTH_TITLE = {"en": "Authentication", "zh": "身份验证"}
INFO_TITLE = "MsgInfo"
QUESTION_TITLE = "MsgQuestion"

RES_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "MorvaneToolForWBF", "res")

# Where the float controls of each skin are placed from: the main window's page
# options sit in a row at y 65, its pages start at (5, 93) inside the frame; the
# dialogs' content starts below their title bars.
ORIGINS = {
    "UIMorvane": {"Option": (0, 65), "": (5, 93)},
    "UICheckFPName": {"": (0, 52)},
    "UIMsg": {"": (0, 40)},
    "UILogon": {"": (0, 50)},
}
# A list's rows start below its border and its 28 high header.
LIST_HEADER_HEIGHT = 28
# The sizes that tell the dialogs titled "Authentication" apart.
LOGON_SIZE = (350, 305)
NAME_DIALOG_SIZE = (320, 240)


def control_rect(skin, name, language):
    """The control's rectangle in its window, read from the skin's layout file."""
    file = os.path.join(RES_DIR, f"{skin}{'_en' if language == 'en' else ''}.xml")
    for element in ElementTree.parse(file).iter():
        if element.get("name") != name:
            continue
        left, top, right, bottom = (int(v) for v in element.get("pos").split(","))
        origins = ORIGINS[skin]
        dx, dy = origins.get(element.tag, origins[""])
        return left + dx, top + dy, right + dx, bottom + dy
    raise StepFailed(f"no control {name} in {file}")


def row_control_centre(list_name, control, row, language):
    """Centre of `control` in row `row` of a fingerprint list (FP_List_Data*.xml): the
    row's columns are laid side by side by their widths."""
    left, top, _, _ = control_rect("UIMorvane", list_name, language)
    file = os.path.join(RES_DIR, f"FP_List_Data{'_en' if language == 'en' else ''}.xml")
    element = ElementTree.parse(file).getroot().find("ListContainerElement")
    row_height = int(element.get("height"))
    x = 0
    for column in element.find("HorizontalLayout"):
        target = next((e for e in column.iter() if e.get("name") == control), None)
        if target is not None:
            l, t, r, b = (int(v) for v in target.get("pos").split(","))
            return (left + 1 + x + (l + r) // 2,
                    top + 1 + LIST_HEADER_HEIGHT + row * row_height + (t + b) // 2)
        x += int(column.get("width"))
    raise StepFailed(f"no control {control} in {file}")


def control_centre(skin, name, language):
    left, top, right, bottom = control_rect(skin, name, language)
    return (left + right) // 2, (top + bottom) // 2


class StepFailed(AssertionError):
    pass


def run(args, env=None, timeout=30, check=True):
    timeout *= TIME_FACTOR
    result = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise StepFailed(f"{args} exited {result.returncode}: {result.stderr.strip()}")
    return result


class World:
    """Owns every process it starts and ends them, by pid, on close()."""

    def __init__(self, language="zh", tool_args=(), start_tool=True):
        self.language = language
        self.root = tempfile.mkdtemp(prefix="morvane-e2e-")
        self.cfg = os.path.join(self.root, "cfg")
        self.state = os.path.join(self.root, "state")
        self.run_dir = os.path.join(self.root, "run")
        for d in (self.cfg, self.state, self.run_dir):
            os.makedirs(d)
        # vkeyd uses only private folders among those it did not make.
        os.chmod(self.run_dir, 0o700)
        os.chmod(self.state, 0o700)
        self.socket = os.path.join(self.run_dir, "vkeyd.sock")
        self.shots = 0
        self.pointer = None
        self.xvfb = self.bus = self.daemon = self.tool = None
        self.daemon_log = os.path.join(self.root, "vkeyd.log")
        self.tool_log = os.path.join(self.root, "tool.log")
        if language == "en":
            with open(os.path.join(self.cfg, "registry.ini"), "w", encoding="utf-8") as f:
                f.write("[HKEY_CLASSES_ROOT\\vorthen\\Language]\nLanguage=en\n")
        try:
            self._start_display()
            self._start_bus()
            self.start_daemon()
            if start_tool:
                self.start_tool(*tool_args)
        except BaseException:
            self.close()
            raise

    # ---- processes -------------------------------------------------------------

    def _start_display(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            # -noreset: a server that resets when its last client leaves refuses the
            # next one for a moment, and the tool or xdotool may come just then.
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise StepFailed("Xvfb did not report its display")
                number += chunk
        self.display = ":" + number.decode().strip()

    def _start_bus(self):
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.bus_address = self.bus.stdout.readline().strip()
        if not self.bus_address:
            raise StepFailed("dbus-daemon gave no address")

    def env(self):
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display,
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "VKEY_SOCKET": self.socket,
            "VKEY_STATE_DIR": self.state,
            "MORVANE_CONFIG_DIR": self.cfg,
            "XDG_RUNTIME_DIR": self.run_dir,
            "QT_QPA_PLATFORM": "xcb",
            "QT_ACCESSIBILITY": "1",
        })
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def start_daemon(self):
        self.daemon = Vkeyd(BIN_DIR, self.socket, self.state, self.env(), self.daemon_log)
        self.wait(lambda: self.daemon.serving() and self.vkey("status", check=False).returncode == 0,
                  "vkeyd answers on its socket")

    def kill_daemon(self):
        self.daemon.kill()
        self.daemon = None

    def start_tool(self, *args):
        log = open(self.tool_log, "a", encoding="utf-8")
        self.tool = subprocess.Popen([os.path.join(BIN_DIR, "MorvaneToolForWBF"), *args],
                                     env=self.env(), stdout=log, stderr=log)
        log.close()

    def stop_tool(self):
        self.tool.terminate()
        try:
            self.tool.wait(timeout=20 * TIME_FACTOR)
        except subprocess.TimeoutExpired:
            self.tool.kill()
            self.tool.wait(timeout=10 * TIME_FACTOR)

    def close(self):
        for proc in (self.tool, self.daemon and self.daemon.proc, self.bus, self.xvfb):
            stop_process(proc)
        stop_daemons_of(self.socket)
        if self.bus is not None and self.bus.stdout:
            self.bus.stdout.close()
        if os.environ.get("MORVANE_E2E_KEEP") != "1":
            shutil.rmtree(self.root, ignore_errors=True)

    # ---- failure reports -------------------------------------------------------

    def report(self, why):
        """Prints what a reader of a CI log needs and returns the failure."""
        shot_dir = os.environ.get("MORVANE_E2E_SHOTS", tempfile.gettempdir())
        self.shots += 1
        shot = os.path.join(shot_dir, f"morvane-e2e-{os.getpid()}-{self.shots}.png")
        shot_ok = run(["import", "-window", "root", shot], env=self.env(), check=False).returncode == 0
        print(f"\n=== step failed: {why}")
        print(f"=== screenshot: {shot if shot_ok else '(could not be taken)'}")
        print(f"=== windows: {self.window_names()}")
        if self.tool is not None:
            print(f"=== tool exit status: {self.tool.poll()}")
        for name, path in (("tool output", self.tool_log), ("vkeyd log", self.daemon_log)):
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    print(f"=== {name}:\n{f.read()[-6000:]}")
            except OSError:
                print(f"=== {name}: (none)")
        status = self.vkey("--json", "status", check=False)
        print(f"=== vkey status:\n{status.stdout}{status.stderr}")
        return StepFailed(why)

    def wait(self, condition, what, timeout=STEP_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = condition()
            except (StepFailed, subprocess.TimeoutExpired, json.JSONDecodeError):
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise self.report(f"timed out waiting for: {what}")
            time.sleep(POLL)

    def check(self, condition, what):
        if not condition:
            raise self.report(what)

    # ---- the key, from outside -------------------------------------------------

    def vkey(self, *args, check=True):
        return run([os.path.join(BIN_DIR, "vkey"), *args], env=self.env(), check=check)

    def status(self):
        return json.loads(self.vkey("--json", "status").stdout)

    def keys(self):
        status = self.status()
        return status["keys"] if isinstance(status, dict) else status

    def key(self, serial=None):
        for key in self.keys():
            if serial is None or key.get("serial") == serial:
                return key
        return None

    def tap(self, finger, *extra):
        self.vkey("tap", finger, *extra)

    def clipboard(self):
        return run(["xclip", "-o", "-selection", "clipboard"], env=self.env(), check=False).stdout

    # ---- windows and input -----------------------------------------------------

    def window_ids(self, name):
        result = run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                     env=self.env(), check=False)
        return [w for w in result.stdout.split() if w]

    def window_names(self):
        result = run(["xdotool", "search", "--onlyvisible", "--name", "."], env=self.env(), check=False)
        names = []
        for w in result.stdout.split():
            got = run(["xdotool", "getwindowname", w], env=self.env(), check=False)
            names.append(got.stdout.strip())
        return names

    def window_size(self, window):
        out = run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env()).stdout
        fields = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(fields["WIDTH"]), int(fields["HEIGHT"])

    def wait_window(self, name, size=None, what=None):
        def found():
            for w in self.window_ids(name):
                if size is None or self.window_size(w) == size:
                    return w
            return None
        return self.wait(found, what or f"a window titled '{name}'")

    def wait_gone(self, window, what):
        def gone():
            result = run(["xdotool", "getwindowname", window], env=self.env(), check=False)
            if result.returncode != 0:
                return True
            visible = run(["xdotool", "search", "--onlyvisible", "--name", "."], env=self.env(), check=False)
            return window not in visible.stdout.split()
        self.wait(gone, what)

    def main_window(self):
        return self.wait_window(MAIN_TITLE[self.language], what="the main window")

    def click(self, window, point):
        x, y = point
        # A synchronous move to where the pointer already is waits for a motion that
        # never comes, until xdotool gives up after seconds.
        if self.pointer != (window, x, y):
            run(["xdotool", "mousemove", "--sync", "--window", window, str(x), str(y)], env=self.env())
            self.pointer = (window, x, y)
        run(["xdotool", "click", "--window", window, "1"], env=self.env())

    def focus(self, window):
        run(["xdotool", "windowactivate", "--sync", window], env=self.env(), check=False)
        run(["xdotool", "windowfocus", "--sync", window], env=self.env(), check=False)

    def type_text(self, window, text):
        self.focus(window)
        run(["xdotool", "type", "--delay", "40", text], env=self.env())

    def clear_text_box(self, window, name, chars=400):
        """Empties a multi-line box that ignores Ctrl+A and Ctrl+End: a click below its
        last line puts the caret at the end, then BackSpace removes everything."""
        left, top, right, bottom = control_rect("UIMorvane", name, self.language)
        self.click(window, (right - 12, bottom - 8))
        self.focus(window)
        run(["xdotool", "key", "--repeat", str(chars), "--delay", "8", "BackSpace"], env=self.env())

    def key_press(self, window, *keys):
        self.focus(window)
        run(["xdotool", "key", "--delay", "60", *keys], env=self.env())

    def at(self, name, skin="UIMorvane"):
        return control_centre(skin, name, self.language)

    def click_control(self, window, name, skin="UIMorvane"):
        self.click(window, self.at(name, skin))

    def show_page(self, option):
        window = self.main_window()
        self.click_control(window, option)
        return window

    def click_row(self, window, list_name, control, row=0):
        self.click(window, row_control_centre(list_name, control, row, self.language))

    def authenticate_with_finger(self, finger):
        """Ctrl+Shift+F, pressed as the window opens with its PIN field focused, switches
        it to fingerprint mode; then the finger is tapped until it closes."""
        logon = self.wait_window(AUTH_TITLE[self.language], LOGON_SIZE, "the authentication window")
        self.key_press(logon, "ctrl+shift+f")

        self.wait(lambda: self.key()["sensorWaiters"] > 0, "the match waits on the sensor")
        self.tap(finger)
        self.wait_gone(logon, "the authentication window accepts the finger")

    def authenticate_with_pin(self, pin):
        """Answers the authentication window, which opens with the PIN field focused."""
        logon = self.wait_window(AUTH_TITLE[self.language], LOGON_SIZE, "the authentication window")
        self.type_text(logon, pin)
        self.key_press(logon, "Return")
        self.wait_gone(logon, "the authentication window closes after the PIN")

    def confirm_info(self, what):
        box = self.wait_window(INFO_TITLE, what=what)
        self.key_press(box, "Return")
        self.wait_gone(box, f"{what} closes")


class Journey(unittest.TestCase):
    """One world per test; the world closes even when a step fails."""

    language = "zh"
    tool_args = ()

    def open_world(self, **kwargs):
        world = World(language=kwargs.get("language", self.language),
                      tool_args=kwargs.get("tool_args", self.tool_args),
                      start_tool=kwargs.get("start_tool", True))
        self.addCleanup(world.close)
        return world
