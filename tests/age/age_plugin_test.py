"""age-plugin-morvane with the real age binary against a real vkeyd on a temporary
socket, touches from vkey.

Run as: age_plugin_test.py BIN_DIR [unittest names...]
"""
import base64
import ctypes
import fcntl
import json
import os
import pty
import select
import shutil
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
import morvane_test  # noqa: E402  (the vkeyd harness the command-line tests use)
from morvane_test import FACTORY_PIN, PIN, wait_for_sensor_waiter  # noqa: E402

BIN = None


class World(morvane_test.Daemon):
    """A daemon, the plugin on the PATH, and a working folder for the files."""

    def __init__(self):
        super().__init__()
        self.env["PATH"] = BIN + os.pathsep + self.env.get("PATH", "")
        self.files = os.path.join(self.root.name, "files")
        os.makedirs(self.files)

    def path(self, name):
        return os.path.join(self.files, name)

    def run(self, *args, stdin=b"", timeout=120):
        return subprocess.run(list(args), input=stdin, env=self.env, capture_output=True,
                              timeout=timeout)

    def plugin(self, *args):
        r = self.run(os.path.join(BIN, "age-plugin-morvane"), *args)
        return r.returncode, r.stdout.decode(), r.stderr.decode()

    def start_age(self, *args):
        p = subprocess.Popen(["age", *args], env=self.env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.children.append(p)
        return p


def prepare_key(w, finger="thumb"):
    """PIN changed, a key pair (its words returned), one finger bound for encryption."""
    rc, _, err = w.morvane("pin", "change", "--pin-stdin",
                           stdin="%s\n%s\n%s\n" % (FACTORY_PIN, PIN, PIN))
    assert rc == 0, err
    rc, words, err = w.morvane("keypair", "generate", "--yes", "--pin-stdin", stdin=PIN + "\n")
    assert rc == 0, err
    if finger:
        p = w.start("fingers", "enrol", finger, "--pin-stdin", stdin=PIN + "\n")
        morvane_test.wait_for_line(p, "Please press your finger")
        morvane_test.give_touches(w, p, finger, 4)
        _, err = morvane_test.finish(p, 30)
        assert p.returncode == 0, err
    return words.strip()


def names(w, pin_first=False):
    """The plugged keys' identities and recipients, in order."""
    args = ["--identity"] + (["--pin-first"] if pin_first else [])
    rc, out, err = w.plugin(*args)
    assert rc == 0, err
    lines = out.splitlines()
    identities = [l for l in lines if l.startswith("AGE-PLUGIN-MORVANE-1")]
    recipients = [l.split(": ")[1] for l in lines if l.startswith("# recipient: ")]
    return identities, recipients


def write_identity(w, name, *identities):
    path = w.path(name)
    with open(path, "w") as f:
        f.write("\n".join(identities) + "\n")
    return path


def encrypt(w, data, *recipients, armor=False):
    src = w.path("plain")
    with open(src, "wb") as f:
        f.write(data)
    out = w.path("cipher.age")
    args = ["age", "-o", out] + (["-a"] if armor else [])
    for r in recipients:
        args += ["-r", r]
    r = w.run(*args, src)
    assert r.returncode == 0, r.stderr
    return out


def decrypt_with_finger(w, identity_file, cipher, finger="thumb"):
    """age -d waiting for a touch; the finger is tapped once the key waits for it."""
    out = w.path("decrypted")
    p = w.start_age("-d", "-i", identity_file, "-o", out, cipher)
    wait_for_sensor_waiter(w)
    w.vkey("tap", finger)
    _, err = p.communicate(timeout=60)
    data = open(out, "rb").read() if p.returncode == 0 else None
    return p.returncode, data, err.decode()


class AgeOnTerminal:
    """age -d on a pseudo-terminal of its own, so that its secret prompt reads from it."""

    def __init__(self, w, *args):
        self.master, slave = pty.openpty()

        def own_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen(["age", *args], env=w.env, stdin=slave, stdout=slave,
                                     stderr=slave, start_new_session=True,
                                     preexec_fn=own_terminal)
        w.children.append(self.proc)
        os.close(slave)
        self.seen = b""

    def expect(self, text, limit=30):
        deadline = time.monotonic() + limit
        while text.encode() not in self.seen and time.monotonic() < deadline:
            if select.select([self.master], [], [], 0.3)[0]:
                try:
                    self.seen += os.read(self.master, 4096)
                except OSError:
                    break
        if text.encode() not in self.seen:
            raise AssertionError("no %r in %r" % (text, self.seen))

    def type(self, line):
        os.write(self.master, line.encode() + b"\n")

    def finish(self):
        self.proc.wait(60)
        try:
            while select.select([self.master], [], [], 0.2)[0]:
                self.seen += os.read(self.master, 4096)
        except OSError:
            pass
        os.close(self.master)
        return self.proc.returncode, self.seen.decode(errors="replace")


def decrypt_with_pin(w, identity_file, cipher, pin, prompt="Enter the PIN of the key"):
    out = w.path("decrypted")
    t = AgeOnTerminal(w, "-d", "-i", identity_file, "-o", out, cipher)
    t.expect(prompt)
    t.type(pin)
    rc, seen = t.finish()
    data = open(out, "rb").read() if rc == 0 else None
    return rc, data, seen


def our_stanza(cipher):
    """The args and body of the morvane-sm2 stanza in an age file's header."""
    with open(cipher, "rb") as f:
        lines = f.read().split(b"\n")
    for i, line in enumerate(lines):
        if line.startswith(b"-> morvane-sm2 "):
            body = b""
            for b in lines[i + 1:]:
                body += base64.b64decode(b + b"=" * (-len(b) % 4))
                if len(b) < 64:
                    return line.decode().split(" ")[2:], body
    raise AssertionError("no morvane-sm2 stanza")


def bech32(hrp, data):
    """Bech32 of `data` under `hrp`, written here apart from the plugin's own."""
    charset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l"

    def polymod(values):
        check = 1
        for v in values:
            top = check >> 25
            check = ((check & 0x1ffffff) << 5) ^ v
            for i, g in enumerate([0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3]):
                if (top >> i) & 1:
                    check ^= g
        return check

    acc, bits, words = 0, 0, []
    for byte in data:
        acc, bits = (acc << 8) | byte, bits + 8
        while bits >= 5:
            bits -= 5
            words.append((acc >> bits) & 31)
    if bits:
        words.append((acc << (5 - bits)) & 31)
    expanded = [ord(c) >> 5 for c in hrp] + [0] + [ord(c) & 31 for c in hrp]
    check = polymod(expanded + words + [0] * 6) ^ 1
    return hrp + "1" + "".join(charset[w] for w in words) + "".join(
        charset[(check >> 5 * (5 - i)) & 31] for i in range(6))


def off_curve_x():
    """An X coordinate with no point on the SM2 curve (its right side is no square)."""
    p = 0xFFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFF
    b = 0x28E9FA9E9D9F5E344D5A9E4BCF6509A7F39789F515AB8F92DDBCBD414D940E93
    x = 1
    while pow((x ** 3 - 3 * x + b) % p, (p - 1) // 2, p) == 1:
        x += 1
    return x.to_bytes(32, "big")


class Case(unittest.TestCase):
    def setUp(self):
        self.w = World()

    def tearDown(self):
        self.w.stop()


class Names(Case):
    def test_identity_list_and_status_agree(self):
        w = self.w
        rc, _, err = w.plugin("--list")
        self.assertEqual(rc, 1)
        self.assertIn("has no key pair", err)
        prepare_key(w, finger=None)
        identities, recipients = names(w)
        pin_first, _ = names(w, pin_first=True)
        self.assertEqual(len(identities), 1)
        self.assertNotEqual(identities, pin_first)
        status = json.loads(w.morvane("status", "--json")[1])
        self.assertEqual(recipients, [status["ageRecipient"]])
        rc, out, _ = w.plugin("--list")
        self.assertEqual((rc, [l for l in out.splitlines() if not l.startswith("#")]),
                         (0, recipients))

        # a second key with its own key pair is listed too; unplugged keys are not
        serial = w.vkey("new").strip()
        w.vkey("unplug", w.key()["serial"])
        prepare_key(w, finger=None)
        rc, out, _ = w.plugin("--list")
        self.assertEqual(rc, 0)
        self.assertIn("# serial: " + serial, out)
        self.assertNotIn(recipients[0], out)
        for key in json.loads(w.vkey("--json", "status"))["keys"]:
            w.vkey("unplug", key["serial"])
        rc, _, err = w.plugin("--identity")
        self.assertEqual(rc, 1)
        self.assertIn("no key is plugged in", err)

    def test_usage(self):
        for args, code, text in [(["--help"], 0, "--identity"), ([], 2, "an option is needed"),
                                 (["--bogus"], 2, "unknown option"),
                                 (["--pin-first"], 2, "goes with --identity"),
                                 (["--age-plugin=other-v9"], 1, "unknown state machine")]:
            with self.subTest(args=args):
                rc, out, err = self.w.plugin(*args)
                self.assertEqual(rc, code, out + err)
                self.assertIn(text, out + err)


class Encrypt(Case):
    def test_age_wraps_to_the_key_and_to_others(self):
        w = self.w
        prepare_key(w, finger=None)
        _, (recipient,) = names(w)
        x25519 = w.path("x25519.key")
        w.run("age-keygen", "-o", x25519)
        other = w.run("age-keygen", "-y", x25519).stdout.decode().strip()

        cipher = encrypt(w, b"several", recipient, other)
        args, body = our_stanza(cipher)
        self.assertEqual(len(base64.b64decode(args[0] + "==")), 4)
        self.assertEqual(body[16], 0x30)  # the DER ciphertext follows the wrapped key
        r = w.run("age", "-d", "-i", x25519, cipher)
        self.assertEqual((r.returncode, r.stdout), (0, b"several"), r.stderr)

        armored = encrypt(w, b"x", recipient, armor=True)
        with open(armored) as f:
            self.assertTrue(f.read().startswith("-----BEGIN AGE ENCRYPTED FILE-----"))

        # recipients that are not ours are refused by age or by the plugin, never wrapped
        for bad, message in [
                (recipient[:-1] + ("q" if recipient[-1] != "q" else "p"), "invalid checksum"),
                (bech32("age1morvane", b"\x02" + off_curve_x()),
                 "not a valid recipient of this plugin"),
                (bech32("age1morvane", b"\x04" + bytes(32)), "not a valid recipient")]:
            with self.subTest(bad=bad):
                r = w.run("age", "-r", bad, stdin=b"x")
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(message, r.stderr.decode())
                self.assertEqual(r.stdout, b"")


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv[1])
    morvane_test.BIN = BIN
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
