"""The tool and morvane hold PINs and mnemonic words: neither may leave a core file.

A process that made itself non-dumpable writes no core when it is killed by SIGQUIT,
while an ordinary one does. A control process shows first that this machine writes
cores at all; where it does not (or where non-dumpable processes dump anyway), the
test is skipped.

Run as: not_dumpable_test.py BIN_DIR
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from vkeyd_harness import start_vkeyd  # noqa: E402

BIN = None


def unlimited_cores():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def wait_until(check, what, limit=20):
    deadline = time.monotonic() + limit
    while not check():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def proc_text(pid, name):
    try:
        with open("/proc/%d/%s" % (pid, name)) as f:
            return f.read()
    except OSError:
        return ""


def threads(pid):
    for line in proc_text(pid, "status").splitlines():
        if line.startswith("Threads:"):
            return int(line.split()[1])
    return 0


class NotDumpable(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory(prefix="morvane-dump-")
        root = self.root.name
        self.env = dict(os.environ, VKEY_SOCKET=os.path.join(root, "run", "s.sock"),
                        VKEY_STATE_DIR=os.path.join(root, "state"),
                        MORVANE_CONFIG_DIR=os.path.join(root, "cfg"),
                        QT_QPA_PLATFORM="offscreen")
        os.makedirs(self.env["MORVANE_CONFIG_DIR"])
        self.daemon = start_vkeyd(BIN, self.env["VKEY_SOCKET"], self.env["VKEY_STATE_DIR"],
                                  self.env, limit=20)

    def tearDown(self):
        self.daemon.stop()
        self.root.cleanup()

    def dumps_core(self, argv, ready):
        """Starts argv, waits until ready(pid), kills it with SIGQUIT; whether it dumped."""
        folder = tempfile.mkdtemp(dir=self.root.name)
        p = subprocess.Popen(argv, env=self.env, cwd=folder, stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             preexec_fn=unlimited_cores)
        try:
            wait_until(lambda: ready(p.pid), "%s to be ready" % argv[0])
        except AssertionError:
            p.kill()
            p.wait()
            raise
        os.kill(p.pid, signal.SIGQUIT)
        _, status = os.waitpid(p.pid, 0)
        p.returncode = -signal.SIGQUIT
        p.stdin.close()
        self.assertTrue(os.WIFSIGNALED(status))
        return os.WCOREDUMP(status)

    def test_neither_program_leaves_a_core(self):
        with open("/proc/sys/fs/suid_dumpable") as f:
            if f.read().strip() != "0":
                self.skipTest("non-dumpable processes dump on this machine")
        if not self.dumps_core(["sleep", "30"], lambda pid: True):
            self.skipTest("this machine writes no core files")
        # morvane waiting for a PIN: its signal watcher thread runs by then
        self.assertFalse(self.dumps_core(
            [os.path.join(BIN, "morvane"), "pin", "change", "--pin-stdin"],
            lambda pid: threads(pid) >= 2))
        # the window, once it has loaded the device library
        self.assertFalse(self.dumps_core(
            [os.path.join(BIN, "MorvaneToolForWBF")],
            lambda pid: "libSKF.so" in proc_text(pid, "maps")))


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]])
