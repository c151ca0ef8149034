"""pam_morvane.so under the real libpam: pam_wrapper points PAM at this test's service
folder and the unmodified pamtester authenticates a user against a machine-wide vkeyd
started as the account nobody in a test folder. Needs root (to start that daemon and to
name the users being logged in, as sudo and login do).

Run as: pam_module_test.py BIN_DIR PAM_WRAPPER_LIBRARY [unittest names...]
"""
import os
import pwd
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

_here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(_here, "..", "harness"))
from vkeyd_harness import TIME_FACTOR, stop_process  # noqa: E402
import vkey_protocol as vp  # noqa: E402

BIN = None
PAM_WRAPPER = None
PIN = "740352"  # the factory PIN: a key need not be prepared further for login records
USER, OTHER = "daemon", "bin"  # accounts every Debian system has

# What pamtester prints for each result (pam_strerror's texts).
SUCCESS = "pamtester: successfully authenticated"
AUTH_ERR = "Authentication failure"
MAXTRIES = "Have exhausted maximum number of retries for service"
UNAVAIL = "Authentication service cannot retrieve authentication info"


def sid(user):
    return "S-1-22-1-%d" % pwd.getpwnam(user).pw_uid


def sanitizer_preload(module):
    """A module built with a sanitizer needs its runtime loaded first, before pam_wrapper."""
    ldd = subprocess.run(["ldd", module], capture_output=True, text=True).stdout
    return [line.split()[2] for line in ldd.splitlines()
            if any(n in line for n in ("libasan.so", "libtsan.so", "libubsan.so"))]


class World:
    """A machine-wide vkeyd as nobody with one key: USER's login finger "thumb", OTHER's
    "index", an encryption finger "ring"; USER registered for it in a root-owned file."""

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="pam-morvane-")
        self.root = self.tmp.name
        os.chmod(self.root, 0o755)  # nobody must reach its program and folders
        bin_dir = os.path.join(self.root, "bin")
        os.mkdir(bin_dir)
        os.chmod(bin_dir, 0o755)
        shutil.copy(os.path.join(BIN, "vkeyd"), bin_dir)
        self.socket = os.path.join(self.root, "run", "vkeyd.sock")
        self.log_path = os.path.join(self.root, "vkeyd.log")
        log = open(self.log_path, "w")
        self.daemon = subprocess.Popen(
            [os.path.join(bin_dir, "vkeyd"), "--system", "--socket", self.socket,
             "--state-dir", os.path.join(self.root, "state"), "--service-user", "nobody",
             "--users-group", "4242001", "--admin-group", "4242002"],
            stdout=log, stderr=log)
        log.close()
        deadline = time.monotonic() + 10 * TIME_FACTOR
        while not os.path.exists(self.socket):
            if time.monotonic() > deadline or self.daemon.poll() is not None:
                raise RuntimeError("vkeyd did not start: " + open(self.log_path).read())
            time.sleep(0.02)
        self.env = dict(os.environ, VKEY_SOCKET=self.socket)
        self.env.pop("LD_PRELOAD", None)
        self.serial = self.first_serial()
        self.token = vp.Connection(self.socket)
        self.control = vp.Connection(self.socket.replace(".sock", "-control.sock"))
        vp.enrol_login_finger(self.token, self.control, self.serial, PIN, sid(USER), 1, "thumb")
        vp.enrol_login_finger(self.token, self.control, self.serial, PIN, sid(OTHER), 2, "index")
        vp.enrol_crypto_finger(self.token, self.control, self.serial, PIN, 2, "ring", "ring")
        self.authfile = os.path.join(self.root, "etc", "login-keys")
        self.pam_log = os.path.join(self.root, "pam.log")
        self.services = os.path.join(self.root, "pam.d")
        os.mkdir(self.services)
        self.register(USER)

    def stop(self):
        self.token.close()
        self.control.close()
        stop_process(self.daemon)
        self.tmp.cleanup()

    def first_serial(self):
        conn = vp.Connection(self.socket)
        code, body = conn.call("ListKeys")
        conn.close()
        assert code == 0
        (length,) = struct.unpack("<H", body[4:6])
        return body[6:6 + length].decode()

    def vkey(self, *args):
        r = subprocess.run([os.path.join(BIN, "vkey"), *args], env=self.env,
                           capture_output=True, text=True, timeout=20 * TIME_FACTOR)
        assert r.returncode == 0, r.stdout + r.stderr
        return r.stdout

    def register(self, user, authfile=None):
        """`morvane login-fingers register --user` as root: the real command adds the line."""
        env = dict(self.env, VKEY_MACHINE_SOCKET=self.socket)
        env.pop("VKEY_SOCKET")
        r = subprocess.run([os.path.join(BIN, "morvane"), "login-fingers", "register", "--user",
                            user, "--file", authfile or self.authfile],
                           env=env, capture_output=True, text=True, timeout=30 * TIME_FACTOR)
        assert r.returncode == 0, r.stderr
        return r

    def sensor_waiters(self):
        import json
        return json.loads(self.vkey("--json", "status"))["keys"][0]["sensorWaiters"]

    def wait_for_waiter(self):
        deadline = time.monotonic() + 20 * TIME_FACTOR
        while self.sensor_waiters() < 1:
            assert time.monotonic() < deadline, "nothing waits for a touch"
            time.sleep(0.02)

    def service(self, **options):
        """A service file naming the built module by its path, with these options."""
        settings = dict(socket=self.socket, authfile=self.authfile, service_user="nobody",
                        timeout="5", debug_file=self.pam_log)
        settings.update(options)
        module = os.path.join(BIN, "pam_morvane.so")
        line = "auth required %s %s\n" % (module, " ".join(
            "%s=%s" % (k, v) for k, v in settings.items() if v is not None))
        with open(os.path.join(self.services, "morvane-test"), "w") as f:
            f.write(line + "account required pam_permit.so\n")

    def pamtester(self, user=USER, items=(), lang="C.UTF-8"):
        """Starts pamtester authenticating user; the caller waits for it."""
        module = os.path.join(BIN, "pam_morvane.so")
        preload = sanitizer_preload(module) + [PAM_WRAPPER]
        run_env = dict(os.environ, LD_PRELOAD=":".join(preload), PAM_WRAPPER="1",
                       PAM_WRAPPER_SERVICE_DIR=self.services, LANG=lang)
        run_env.pop("LC_ALL", None)
        run_env.pop("LC_MESSAGES", None)
        run_env["ASAN_OPTIONS"] = run_env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        # pam_wrapper opens libpam with RTLD_DEEPBIND, which no sanitizer runtime
        # allows; it leaves that out by itself only for AddressSanitizer. (The
        # variable's name is the one pam_wrapper reads.)
        if preload[:-1]:
            run_env["UID_WRAPPER_DISABLE_DEEPBIND"] = "1"
        args = ["pamtester", "-v"]
        for item in items:
            args += ["-I", item]
        return subprocess.Popen(args + ["morvane-test", user, "authenticate"], env=run_env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def authenticate(self, user=USER, items=(), while_waiting=None, limit=30):
        """pamtester's output and how long it took; while_waiting runs once a touch is
        waited for."""
        start = time.monotonic()
        p = self.pamtester(user, items)
        try:
            if while_waiting:
                self.wait_for_waiter()
                while_waiting(p)
            out, _ = p.communicate(timeout=limit * TIME_FACTOR)
        finally:
            stop_process(p)
        return out, time.monotonic() - start

    def log(self):
        if not os.path.exists(self.pam_log):
            return ""
        with open(self.pam_log) as f:
            return f.read()


class Tapper:
    """Places a finger again and again (each placement is one sample) while it runs."""

    def __init__(self, world, finger):
        self.world, self.finger, self.done = world, finger, threading.Event()
        self.thread = threading.Thread(target=self.run)

    def run(self):
        while not self.done.is_set():
            self.world.vkey("touch", self.finger)
            self.done.wait(0.3)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()
        self.world.vkey("lift")


class PamCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("starting vkeyd --system as nobody needs root")
        cls.w = World()

    @classmethod
    def tearDownClass(cls):
        cls.w.stop()

    def setUp(self):
        self.w.service()
        # Every case starts with the key's run of failed matches ended.
        vp.verify_pin(self.w.token, self.w.serial, PIN)

    def assertResult(self, out, expected):
        self.assertIn(expected, out)
        if expected != SUCCESS:
            self.assertNotIn(SUCCESS, out)


class LoginFinger(PamCase):
    def test_the_users_login_finger_logs_in(self):
        self.w.vkey("touch", "thumb")
        out, _ = self.w.authenticate()
        self.w.vkey("lift")
        self.assertResult(out, SUCCESS)
        self.assertIn("Touch the fingerprint key %s to log in" % self.w.serial, out)

    def test_a_finger_that_is_not_the_users_login_finger_fails(self):
        # An encryption finger, another user's login finger, an unknown finger: one miss
        # each, then the wait ends (failure); misses up to max_tries (PAM_MAXTRIES).
        for finger in ("ring", "index", "pinky"):
            with self.subTest(finger=finger):
                self.w.service(timeout="2")
                self.w.vkey("touch", finger)
                out, _ = self.w.authenticate()
                self.w.vkey("lift")
                self.assertResult(out, AUTH_ERR)
                self.assertIn("The finger was not recognised (1 of 3)", out)
                with Tapper(self.w, finger):
                    out, _ = self.w.authenticate(limit=30)
                self.assertResult(out, MAXTRIES)
                vp.verify_pin(self.w.token, self.w.serial, PIN)
        # The misses count in the key's own limit: five in a row lock its matching,
        # and then even the right finger is refused until the PIN is used.
        self.w.service(max_tries="10")
        with Tapper(self.w, "pinky"):
            out, _ = self.w.authenticate()
        self.assertResult(out, MAXTRIES)
        self.w.vkey("touch", "thumb")
        out, _ = self.w.authenticate()
        self.w.vkey("lift")
        self.assertResult(out, UNAVAIL)
        self.assertIn("refuses fingers after repeated misses", self.w.log())

    def test_chinese_prompt_after_the_locale(self):
        self.w.vkey("touch", "thumb")
        p = self.w.pamtester(lang="zh_CN.UTF-8")
        out, _ = p.communicate(timeout=30 * TIME_FACTOR)
        self.w.vkey("lift")
        # pamtester chooses no locale: the module follows the environment's.
        self.assertIn("请在指纹设备 %s 上按手指登录" % self.w.serial, out)
        self.assertIn(SUCCESS, out)


class Unavailable(PamCase):
    """Each falls through to the password quickly: PAM_AUTHINFO_UNAVAIL."""

    def check(self, out, took, log_line, limit=3):
        self.assertResult(out, UNAVAIL)
        self.assertLess(took, limit * TIME_FACTOR, out)
        self.assertIn(log_line, self.w.log())

    def test_no_key_no_daemon_no_registration(self):
        self.w.vkey("unplug", self.w.serial)
        try:
            out, took = self.w.authenticate()
        finally:
            self.w.vkey("plug", self.w.serial)
        self.check(out, took, "no registered key with a login fingerprint is plugged in")

        self.w.service(socket=os.path.join(self.w.root, "none", "vkeyd.sock"))
        out, took = self.w.authenticate()
        self.check(out, took, "no key daemon at")

        # OTHER has a login finger but no registration; nobody (uid of the daemon) has
        # neither.
        out, took = self.w.authenticate(user=OTHER)
        self.check(out, took, "no key is registered")

    def test_registration_file_must_be_roots_alone_and_no_link(self):
        os.chmod(self.w.authfile, 0o666)
        try:
            out, took = self.w.authenticate()
        finally:
            os.chmod(self.w.authfile, 0o644)
        self.check(out, took, "not a regular file owned by root and writable by root alone")
        link = os.path.join(self.w.root, "link-keys")
        os.symlink(self.w.authfile, link)
        self.w.service(authfile=link)
        out, took = self.w.authenticate()
        self.check(out, took, "is a symbolic link")

    def test_key_pulled_out_wait_over_interrupt(self):
        out, took = self.w.authenticate(
            while_waiting=lambda p: self.w.vkey("unplug", self.w.serial))
        self.w.vkey("plug", self.w.serial)
        self.check(out, took, "was pulled out", limit=10)

        self.w.service(timeout="1")
        out, took = self.w.authenticate()
        self.check(out, took, "no finger touched the key before the wait ended")

        self.w.service(timeout="30")
        out, took = self.w.authenticate(while_waiting=lambda p: p.send_signal(signal.SIGINT))
        self.check(out, took, "interrupted while waiting", limit=10)

    def test_remote_session(self):
        self.w.vkey("touch", "thumb")
        out, took = self.w.authenticate(items=["rhost=remote.example"])
        self.w.vkey("lift")
        self.check(out, took, "the request comes from the host remote.example")

    def test_server_that_is_not_the_keys_account(self):
        # The daemon runs as nobody; an administrator who named another account for it
        # finds the server refused.
        self.w.service(service_user="daemon")
        self.w.vkey("touch", "thumb")
        out, took = self.w.authenticate()
        self.w.vkey("lift")
        self.check(out, took, "neither root nor the key's account daemon")


class FakeDaemon:
    """A server in root's place that lists the key, gives its registered login key and
    answers every proof with a signature that does not verify."""

    def __init__(self, folder, serial, login_key_xy):
        os.makedirs(folder, mode=0o755)
        self.path = os.path.join(folder, "vkeyd.sock")
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(4)
        self.serial, self.key, self.proofs = serial, login_key_xy, 0
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def answer(self, op, body):
        if op == vp.OP["ListKeys"]:
            info = (vp.s16(self.serial) + struct.pack("<HHB", 0x2FD0, 1, 1) + vp.s16("x")
                    + vp.s16("y"))
            return struct.pack("<II", 0, 1) + info
        if op == vp.OP["LoginPublicKey"]:
            return struct.pack("<I", 0) + self.key
        if op == vp.OP["EnumEnrollments"]:
            return struct.pack("<IIB", 0, 1, 1)
        if op == vp.OP["LoginProof"]:
            self.proofs += 1
            return struct.pack("<II", 0, 0) + os.urandom(64)
        return struct.pack("<I", 0x0A000001)

    def serve(self):
        try:
            conn, _ = self.server.accept()
            with conn:
                while True:
                    op, body = vp.read_frame(conn)
                    conn.sendall(vp.frame(op, self.answer(op, body)))
        except (OSError, ConnectionError):
            pass

    def stop(self):
        self.server.close()


class Refusals(PamCase):
    def test_forged_answer_is_refused(self):
        _, key = self.w.token.call("LoginPublicKey", vp.s16(self.w.serial))
        fake = FakeDaemon(os.path.join(self.w.root, "fake"), self.w.serial, key)
        try:
            self.w.service(socket=fake.path)
            out, _ = self.w.authenticate()
        finally:
            fake.stop()
        self.assertResult(out, AUTH_ERR)
        self.assertEqual(fake.proofs, 1)
        self.assertIn("does not verify against the login key", self.w.log())

    def test_reset_key_no_longer_matches_its_registration(self):
        # Last in this class: the key loses its records and its login key.
        self.w.vkey("reset", self.w.serial)
        self.w.vkey("touch", "thumb")
        out, _ = self.w.authenticate()
        self.w.vkey("lift")
        self.assertResult(out, UNAVAIL)
        self.assertIn("is not the one registered for %s" % USER, self.w.log())
        self.assertIn("the key was reset", self.w.log())


class Registration(unittest.TestCase):
    """`morvane login-fingers register`: the line printed and the file written by root."""

    def test_register_adds_and_replaces_lines_atomically(self):
        if os.geteuid() != 0:
            self.skipTest("needs root")
        w = World()
        try:
            with open(w.authfile) as f:
                first = f.read()
            self.assertRegex(first, r"^daemon %s 04[0-9a-f]{128}\n$" % w.serial)
            self.assertEqual(stat.S_IMODE(os.stat(w.authfile).st_mode), 0o644)
            w.register(OTHER)
            w.register(USER)  # again: replaces its line rather than adding one
            with open(w.authfile) as f:
                lines = f.read().splitlines()
            self.assertEqual(sorted(l.split()[0] for l in lines), [OTHER, USER])
            self.assertEqual(os.listdir(os.path.dirname(w.authfile)), ["login-keys"])
            # The line printed for the current user (root here) has the same key.
            env = dict(w.env)
            r = subprocess.run([os.path.join(BIN, "morvane"), "login-fingers", "register"],
                               env=env, capture_output=True, text=True, timeout=30)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.split()[1:], first.split()[1:])
            # The setting's language (Chinese, by default) for the note of a missing finger.
            self.assertIn("注意：设备 %s 上还没有 root 的系统登录指纹" % w.serial, r.stderr)
        finally:
            w.stop()


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv[1])
    PAM_WRAPPER = sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
