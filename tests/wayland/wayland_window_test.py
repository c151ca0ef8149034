"""The tool's windows under a real Wayland compositor: sway on its headless backend,
input from a virtual pointer, the windows' places read back from the compositor.

A Wayland client neither places its windows nor learns where they are: dragging the
title bar must ask the compositor to move the window. A message box must come up above
the main window with the keyboard.

sway refuses to run as root: run as root, the test starts it as the user "nobody" in a
runtime folder of that user, with /usr/bin/sway and a config file there, so nothing it
runs lies in the (possibly private) checkout. The tool and the pointer stay with the
test's user, who may use that folder's socket.

Run as: wayland_window_test.py BIN_DIR VIRTUAL_POINTER
"""
import glob
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from vkeyd_harness import TIME_FACTOR, start_vkeyd, stop_daemons_of, stop_process  # noqa: E402

BIN = None
POINTER = None
OUTPUT = (1280, 800)
SWAY_CONFIG = """output HEADLESS-1 resolution {0}x{1} position 0 0
default_border none
default_floating_border none
xwayland disable
for_window [app_id=".*"] floating enable
""".format(*OUTPUT)
# A point of the English management window's caption band (60 high) where no control
# takes the mouse. The tool's windows have no size box at run time, so there is no edge
# to drag; the toolkit's tests drive the resize.
CAPTION_POINT = (585, 50)
# The centre of the "Key Management" tab.
KEY_TAB = (506, 79)


def wait_for(what, check, limit=20):
    deadline = time.monotonic() + limit * TIME_FACTOR
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


class Compositor:
    """sway on the headless backend, as an unprivileged user when started as root."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="morvane-sway-")
        owner = pwd.getpwnam("nobody") if os.geteuid() == 0 else None
        config = os.path.join(self.runtime, "config")
        with open(config, "w", encoding="utf-8") as f:
            f.write(SWAY_CONFIG)
        if owner:
            for path in (self.runtime, config):
                os.chown(path, owner.pw_uid, owner.pw_gid)
        env = {"PATH": "/usr/bin:/bin", "HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
               "WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": "1",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        self.log_path = os.path.join(tempfile.gettempdir(), os.path.basename(self.runtime) + ".log")
        with open(self.log_path, "w", encoding="utf-8") as log:
            self.proc = subprocess.Popen(
                [shutil.which("sway") or "/usr/bin/sway", "-c", config], env=env, cwd="/",
                stdout=log, stderr=log,
                user=owner.pw_uid if owner else None, group=owner.pw_gid if owner else None,
                extra_groups=[] if owner else None)
        self.display = os.path.join(self.runtime, "wayland-1")
        wait_for("sway's sockets", lambda: self.proc.poll() is None and os.path.exists(
            self.display) and glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock")))
        self.ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))[0]

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def windows(self, pid):
        """The windows of process `pid` as sway knows them, in stacking order (the
        last one on top)."""
        tree = json.loads(subprocess.run(["swaymsg", "-s", self.ipc, "-r", "-t", "get_tree"],
                                         capture_output=True, text=True, check=True,
                                         timeout=10 * TIME_FACTOR).stdout)
        found = []

        def walk(node):
            if node.get("pid") == pid:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return found

    def close(self):
        stop_process(self.proc)
        shutil.rmtree(self.runtime, ignore_errors=True)
        os.remove(self.log_path)


class Pointer:
    """The virtual pointer; each command returns once the compositor has handled it."""

    def __init__(self, compositor):
        self.proc = subprocess.Popen([POINTER, str(OUTPUT[0]), str(OUTPUT[1])],
                                     env=dict(os.environ, WAYLAND_DISPLAY=compositor.display),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        if self.proc.stdout.readline().strip() != "ok":
            raise AssertionError("the virtual pointer refused " + command)

    def grab(self, start, place, limit=10):
        """Presses at `start` and nudges the pointer a pixel at a time until `place()`
        changes: the compositor has begun the move that the window asked for
        on the press (motion before that is not the drag's). Answers the pointer's
        position and the place then."""
        self.send("move %d %d" % start)
        self.send("press")
        before = place()
        at = start
        deadline = time.monotonic() + limit * TIME_FACTOR
        while (now := place()) == before:
            if time.monotonic() > deadline:
                self.send("release")
                raise AssertionError("the window does not follow the pointer from %s" % (start,))
            at = (at[0] + 1, at[1] + 1)
            self.send("move %d %d" % at)
            time.sleep(0.02)
        return at, now

    def drag_on(self, at, delta, steps=5):
        """Moves the pressed pointer by `delta` from `at` and releases it."""
        for step in range(1, steps + 1):
            self.send("move %d %d" % (at[0] + delta[0] * step // steps,
                                      at[1] + delta[1] * step // steps))
        self.send("release")

    def close(self):
        self.proc.stdin.close()
        stop_process(self.proc)


class WaylandWindows(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="morvane-wayland-")
        self.compositor = Compositor()
        self.addCleanup(self.compositor.close)
        for name in ("cfg", "state", "run"):
            os.makedirs(os.path.join(self.root, name), mode=0o700)
        with open(os.path.join(self.root, "cfg", "registry.ini"), "w", encoding="utf-8") as f:
            f.write("[HKEY_CLASSES_ROOT\\vorthen\\Language]\nLanguage=en\n")
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(self.bus.stdout.close)
        self.addCleanup(stop_process, self.bus)
        self.env = dict(os.environ)
        self.env.pop("DISPLAY", None)
        self.env.update(
            QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY=self.compositor.display,
            XDG_RUNTIME_DIR=os.path.join(self.root, "run"),
            DBUS_SESSION_BUS_ADDRESS=self.bus.stdout.readline().strip(),
            VKEY_SOCKET=os.path.join(self.root, "run", "vkeyd.sock"),
            VKEY_STATE_DIR=os.path.join(self.root, "state"),
            MORVANE_CONFIG_DIR=os.path.join(self.root, "cfg"))
        self.daemon = start_vkeyd(BIN, self.env["VKEY_SOCKET"], self.env["VKEY_STATE_DIR"],
                                  self.env)
        self.addCleanup(stop_daemons_of, self.env["VKEY_SOCKET"])
        self.addCleanup(self.daemon.stop)
        self.pointer = Pointer(self.compositor)
        self.addCleanup(self.pointer.close)
        self.tool = None
        self.addCleanup(shutil.rmtree, self.root, True)

    def start_tool(self):
        self.tool_log = os.path.join(self.root, "tool.log")
        with open(self.tool_log, "a", encoding="utf-8") as log:
            self.tool = subprocess.Popen([os.path.join(BIN, "MorvaneToolForWBF")], env=self.env,
                                         stdout=log, stderr=log)
        self.addCleanup(stop_process, self.tool)

    def windows(self, count):
        """The tool's `count` mapped windows, once sway shows that many."""
        return wait_for("%d window(s) of the tool" % count, lambda: (
            lambda found: found if len(found) == count and all(
                w["rect"]["width"] > 0 for w in found) else None)(
            self.compositor.windows(self.tool.pid)))

    def rect(self):
        r = self.windows(1)[0]["rect"]
        return r["x"], r["y"], r["width"], r["height"]

    def wait_rect(self, what, expected):
        """Waits for the window's place and size; a pixel off is taken, as the grab's
        start lies between two nudges of the pointer."""
        def close():
            return all(abs(a - b) <= 1 for a, b in zip(self.rect(), expected))
        try:
            wait_for("the window " + what, close, limit=5)
        except AssertionError:
            raise AssertionError("the window %s is at %s, not %s\n%s" % (
                what, self.rect(), expected, self.describe())) from None

    def describe(self):
        with open(self.tool_log, encoding="utf-8", errors="replace") as f:
            return "tool:\n%s\nsway:\n%s" % (f.read(), self.compositor.log()[-3000:])

    def test_title_bar_moves_the_window_and_a_box_comes_up_with_the_keyboard(self):
        self.start_tool()
        x, y, width, height = self.rect()
        self.assertEqual((width, height), (700, 450), self.describe())

        at, (x, y, width, height) = self.pointer.grab(
            (x + CAPTION_POINT[0], y + CAPTION_POINT[1]), self.rect)
        self.pointer.drag_on(at, (150, 90))
        self.wait_rect("moved by (150, 90)", (x + 150, y + 90, width, height))

        # The key page before the first PIN change: the tool says so in a message box,
        # which comes up on top of the main window (sway lists the floating windows
        # bottom to top) with the keyboard. Where it goes is the compositor's choice.
        x, y, width, height = self.rect()
        self.pointer.send("move %d %d" % (x + KEY_TAB[0], y + KEY_TAB[1]))
        self.pointer.send("press")
        self.pointer.send("release")
        main, box = wait_for("the message box", lambda: (
            lambda found: found if len(found) == 2 and found[1]["rect"]["width"] > 0 else None)(
            self.compositor.windows(self.tool.pid)))
        self.assertEqual((main["name"], box["name"]), ("Management tool - Tarnic", "MsgInfo"))
        self.assertTrue(box["focused"], self.describe())
        self.assertFalse(main["focused"])


if __name__ == "__main__":
    BIN = sys.argv[1]
    POINTER = sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
