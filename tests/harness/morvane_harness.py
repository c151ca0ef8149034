"""The command-line tests' world: a vkeyd on a temporary socket and state folder with
vkey and morvane pointed at it, the helpers that read a command's output as it comes,
and a program on a pseudo-terminal. Shared by the command-line and the age plugin tests
(and the age benchmark); set BIN to the folder of the programs first.
"""
import fcntl
import json
import os
import pty
import select
import subprocess
import tempfile
import termios
import time

from vkeyd_harness import TIME_FACTOR, start_vkeyd

BIN = None
FACTORY_PIN = "740352"
PIN = "Abc123"


class Daemon:
    def __init__(self):
        self.root = tempfile.TemporaryDirectory(prefix="morvane-cli-")
        root = self.root.name
        self.state = os.path.join(root, "state")
        self.config = os.path.join(root, "config")
        os.makedirs(self.config)
        self.set_language("en")
        self.env = dict(os.environ)
        self.env.pop("MORVANE_SERIAL", None)
        self.env.update(VKEY_SOCKET=os.path.join(root, "run", "s.sock"),
                        VKEY_STATE_DIR=self.state, MORVANE_CONFIG_DIR=self.config,
                        XDG_CONFIG_HOME=self.config, XDG_STATE_HOME=os.path.join(root, "xdg"))
        self.children = []
        self.daemon = start_vkeyd(BIN, self.env["VKEY_SOCKET"], self.state, self.env)

    def set_language(self, language):
        """English by the setting, or Chinese, the default, without a settings file."""
        path = os.path.join(self.config, "registry.ini")
        if language == "en":
            with open(path, "w") as f:
                f.write("[HKEY_CLASSES_ROOT\\vorthen\\Language]\nLanguage=en\n")
        elif os.path.exists(path):
            os.remove(path)

    def stop(self):
        # A command still running would start a daemon of its own once this one goes.
        for child in self.children:
            if child.poll() is None:
                child.kill()
                child.wait(10 * TIME_FACTOR)
        self.daemon.stop()
        self.root.cleanup()

    def vkey(self, *args):
        r = subprocess.run([os.path.join(BIN, "vkey"), *args], env=self.env,
                           capture_output=True, text=True, timeout=20 * TIME_FACTOR)
        if r.returncode != 0:
            raise AssertionError("vkey %s: %s%s" % (args, r.stdout, r.stderr))
        return r.stdout

    def key(self):
        return json.loads(self.vkey("--json", "status"))["keys"][0]

    def status(self):
        """The first key's object of `morvane status --json`."""
        return json.loads(self.morvane("status", "--json")[1])["keys"][0]

    def morvane(self, *args, stdin=""):
        r = subprocess.run([os.path.join(BIN, "morvane"), *args], input=stdin, env=self.env,
                           capture_output=True, text=True, timeout=60 * TIME_FACTOR)
        return r.returncode, r.stdout, r.stderr

    def start(self, *args, stdin=""):
        p = subprocess.Popen([os.path.join(BIN, "morvane"), *args], env=self.env,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        self.children.append(p)
        p.stdin.write(stdin)
        p.stdin.close()
        return p


def wait_for_line(proc, needle, limit=20):
    """Reads the process's standard error (unbuffered, so that select sees all of it)
    until a line holds `needle`; the lines read stay with the process."""
    deadline = time.monotonic() + limit * TIME_FACTOR
    fd = proc.stderr.fileno()
    if not hasattr(proc, "err_lines"):
        proc.err_lines, proc.err_rest, proc.err_next = [], b"", 0
    while True:
        while proc.err_next < len(proc.err_lines):
            line = proc.err_lines[proc.err_next]
            proc.err_next += 1
            if needle in line:
                return
        if time.monotonic() > deadline:
            raise AssertionError("no %r in %r" % (needle, proc.err_lines))
        if select.select([fd], [], [], 0.5)[0]:
            chunk = os.read(fd, 4096)
            if not chunk:
                raise AssertionError("no %r in %r" % (needle, proc.err_lines))
            *lines, proc.err_rest = (proc.err_rest + chunk).split(b"\n")
            proc.err_lines += [l.decode() for l in lines]


def finish(proc, limit=20):
    """Waits for the process; its standard output and the rest of its standard error."""
    proc.wait(limit)
    with proc.stdout, proc.stderr:
        out = proc.stdout.read()
        rest = b""
        while chunk := os.read(proc.stderr.fileno(), 4096):
            rest += chunk
        earlier = "".join(line + "\n" for line in getattr(proc, "err_lines", []))
        return out, earlier + (getattr(proc, "err_rest", b"") + rest).decode()


def wait_for_sensor_waiter(d, limit=20):
    """Waits until a call of the command waits for a touch: a placement made now is
    taken by the next step, and a lift before it has been seen."""
    deadline = time.monotonic() + limit * TIME_FACTOR
    while d.key()["sensorWaiters"] < 1:
        if time.monotonic() > deadline:
            raise AssertionError("nothing waits for a touch")
        time.sleep(0.02)


def give_touches(d, proc, finger, count):
    """Places and lifts a finger once per step, after the command showed the step."""
    for step in range(1, count + 1):
        wait_for_sensor_waiter(d)
        d.vkey("touch", finger)
        wait_for_line(proc, "touch %d of %d" % (step, count))
        d.vkey("lift")


class Terminal:
    """A program (morvane unless `argv0` says otherwise) on a pseudo-terminal: what it
    writes, and answers typed after prompts. With `controlling`, the terminal becomes the
    program's controlling terminal in a session of its own, for programs that open
    /dev/tty for a secret prompt."""

    def __init__(self, d, *args, argv0=None, controlling=False, expect_limit=20, finish_limit=20):
        self.master, slave = pty.openpty()

        def take_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen([argv0 or os.path.join(BIN, "morvane"), *args], env=d.env,
                                     stdin=slave, stdout=slave, stderr=slave, close_fds=True,
                                     start_new_session=controlling,
                                     preexec_fn=take_terminal if controlling else None)
        d.children.append(self.proc)
        os.close(slave)
        self.seen = b""
        self.expect_limit = expect_limit
        self.finish_limit = finish_limit

    def expect(self, text, limit=None):
        deadline = time.monotonic() + (limit or self.expect_limit) * TIME_FACTOR
        while text.encode() not in self.seen:
            ready, _, _ = select.select([self.master], [], [], 0.5)
            if ready:
                try:
                    self.seen += os.read(self.master, 4096)
                except OSError:
                    break
            if time.monotonic() > deadline:
                break
        if text.encode() not in self.seen:
            raise AssertionError("no %r in %r" % (text, self.seen))

    def type(self, line):
        os.write(self.master, line.encode() + b"\n")

    def finish(self):
        self.proc.wait(self.finish_limit * TIME_FACTOR)
        try:
            while select.select([self.master], [], [], 0.2)[0]:
                self.seen += os.read(self.master, 4096)
        except OSError:
            pass
        os.close(self.master)
        return self.proc.returncode, self.seen.decode(errors="replace")
