"""Starting a vkeyd of one's own for a test or a benchmark: on a private socket and
state folder, waited for until its socket is in place, stopped (or killed) and waited
for at the end, its output discarded or kept in a log file.

Every deadline here and in the harnesses that import it is scaled by TIME_FACTOR: a
sanitizer build runs several times slower, and the build passes the factor in
MORVANE_TIME_FACTOR.
"""
import os
import signal
import stat
import subprocess
import time

TIME_FACTOR = float(os.environ.get("MORVANE_TIME_FACTOR", "1") or "1")


def stop_process(proc, limit=10):
    """Ends a process started by a test: politely, then by force."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=limit * TIME_FACTOR)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout=limit * TIME_FACTOR)


def stop_daemons_of(socket):
    """Stops every vkeyd serving `socket`, also one that the device library started by
    itself while the test's own daemon was down."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if os.path.basename(argv[0]) == b"vkeyd" and socket.encode() in argv:
            try:
                os.kill(int(entry), signal.SIGTERM)
            except OSError:
                pass


class Vkeyd:
    """One vkeyd child process. Output goes to `log_path` (appended) or nowhere."""

    def __init__(self, bin_dir, socket, state_dir, env, log_path=None):
        self.socket = socket
        self.log_path = log_path
        out = open(log_path, "a", encoding="utf-8") if log_path else subprocess.DEVNULL
        try:
            self.proc = subprocess.Popen(
                [os.path.join(bin_dir, "vkeyd"), "--socket", socket, "--state-dir", state_dir],
                env=env, stdout=out, stderr=out)
        finally:
            if log_path:
                out.close()

    @property
    def pid(self):
        return self.proc.pid

    def serving(self):
        """Whether its socket is in place."""
        try:
            return stat.S_ISSOCK(os.stat(self.socket).st_mode)
        except OSError:
            return False

    def wait_serving(self, limit=10):
        """Waits until its socket is in place; raises RuntimeError when it ended or did
        not get there in time."""
        deadline = time.monotonic() + limit * TIME_FACTOR
        while not self.serving():
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("vkeyd did not start")
            time.sleep(0.02)

    def stop(self, limit=10):
        stop_process(self.proc, limit)

    def kill(self, limit=20):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=limit * TIME_FACTOR)

    def log(self):
        """What it wrote to its log file so far; empty without one."""
        if not self.log_path or not os.path.exists(self.log_path):
            return ""
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()


def start_vkeyd(bin_dir, socket, state_dir, env, log_path=None, limit=10):
    """A vkeyd that serves on `socket`; stopped again if it does not get there."""
    daemon = Vkeyd(bin_dir, socket, state_dir, env, log_path)
    try:
        daemon.wait_serving(limit)
    except BaseException:
        daemon.kill()
        raise
    return daemon
