"""A world whose tool is read by assistive technology: the accessibility bus of that
world's session (at-spi-bus-launcher; the registry daemon comes by activation on it),
an event listener registered before the tool starts, and the tool with its AT-SPI
bridge on. The tree and the events are read by atspi_probe.py in the world's
environment; a failing step prints both."""

import json
import os
import subprocess
import sys

from e2e_support import STEP_TIMEOUT, World, run, stop_process

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_probe.py")
APP_NAME = "MorvaneToolForWBF"
# The listener outlives any journey (ctest ends one after 300 s); the world ends it
# earlier on close.
LISTEN_SECONDS = 300


def walk(node, parents=()):
    """Every node of a tree with the nodes above it."""
    if node is None:
        return
    yield node, parents
    for child in node["children"]:
        yield from walk(child, parents + (node,))


def render(node, depth=0):
    if node is None:
        return "(no tree)"
    states = ",".join(node["states"])
    lines = [f"{'  ' * depth}{node['role']} '{node['name']}' [{states}]"]
    lines += [render(child, depth + 1) for child in node["children"]]
    return "\n".join(lines)


class AccessibleWorld(World):
    def __init__(self, language):
        self.bus_launcher = self.listener = None
        self.last_tree = None
        self.last_apps = []
        super().__init__(language=language, start_tool=False)
        self.events_file = os.path.join(self.root, "atspi-events.jsonl")
        try:
            self._start_accessibility_bus()
            self._start_listener()
            self.start_tool()
        except BaseException:
            self.close()
            raise

    def env(self):
        env = super().env()
        # The bridge otherwise asks the session whether a screen reader is on.
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        return env

    def _start_accessibility_bus(self):
        self.bus_launcher = subprocess.Popen(
            [BUS_LAUNCHER, "--launch-immediately"], env=self.env(),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ask = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
               "org.a11y.Bus.GetAddress"]
        self.wait(lambda: "unix:" in run(ask, env=self.env(), check=False, timeout=10).stdout,
                  "the accessibility bus")

    def _start_listener(self):
        self.listener = subprocess.Popen(
            [sys.executable, PROBE, "listen", self.events_file, str(LISTEN_SECONDS)],
            env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait(lambda: any(e.get("ready") for e in self.events()), "the AT-SPI listener registered")

    def close(self):
        # The tool first, while the buses it talks to are still there.
        if self.tool is not None and self.tool.poll() is None:
            self.stop_tool()
        for proc in (self.listener, self.bus_launcher):
            stop_process(proc)
        super().close()

    # ---- reading ---------------------------------------------------------------

    def events(self):
        try:
            with open(self.events_file, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except (OSError, AttributeError):
            return []

    def tree(self):
        """The tool's tree, or None while the tool is not on the accessibility bus."""
        out = run([sys.executable, PROBE, "tree", APP_NAME], env=self.env(), check=False, timeout=60)
        if out.returncode != 0:
            return None
        answer = json.loads(out.stdout)
        self.last_apps, self.last_tree = answer["apps"], answer["tree"]
        return self.last_tree

    def wait_tree(self, condition, what, timeout=STEP_TIMEOUT):
        """Reads the tree until `condition(tree)` holds, and returns that tree."""
        def met():
            tree = self.tree()
            return tree if tree is not None and condition(tree) else None
        return self.wait(met, what, timeout)

    def report(self, why):
        print(f"=== applications on the accessibility bus: {self.last_apps}")
        print(f"=== accessibility tree last read:\n{render(self.last_tree)}")
        print("=== accessibility events:")
        for event in self.events()[-60:]:
            print(f"  {event}")
        return super().report(why)


def windows(tree, role=None, name=None):
    """The top-level windows of the application, by role and title."""
    return [w for w in (tree or {"children": []})["children"]
            if (role is None or w["role"] == role) and (name is None or w["name"] == name)]
