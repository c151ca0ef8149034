"""age-plugin-morvane with the real age binary against a real vkeyd on a temporary
socket, touches from vkey.

Run as: age_plugin_test.py BIN_DIR [unittest names...]
"""
import base64
import ctypes
import hashlib
import json
import os
import subprocess
import sys
import time
import unittest

_here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(_here, "..", "harness"))
import morvane_harness  # noqa: E402  (the command-line tests' world: vkeyd, vkey, morvane)
from morvane_harness import FACTORY_PIN, PIN, wait_for_sensor_waiter  # noqa: E402
from vkeyd_harness import TIME_FACTOR  # noqa: E402

BIN = None


class World(morvane_harness.Daemon):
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
                              timeout=timeout * TIME_FACTOR)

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
        morvane_harness.wait_for_line(p, "Please press your finger")
        morvane_harness.give_touches(w, p, finger, 4)
        _, err = morvane_harness.finish(p, 30)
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


def read_output(path):
    """What age wrote; age creates no file for an empty plaintext."""
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def decrypt_with_finger(w, identity_file, cipher, finger="thumb"):
    """age -d waiting for a touch; the finger is tapped once the key waits for it."""
    out = w.path("decrypted")
    p = w.start_age("-d", "-i", identity_file, "-o", out, cipher)
    wait_for_sensor_waiter(w)
    w.vkey("tap", finger)
    _, err = p.communicate(timeout=60 * TIME_FACTOR)
    return p.returncode, read_output(out) if p.returncode == 0 else None, err.decode()


def age_on_terminal(w, *args):
    """age -d on a pseudo-terminal of its own, so that its secret prompt reads from it."""
    return morvane_harness.Terminal(w, *args, argv0="age", controlling=True, expect_limit=30,
                                 finish_limit=60)


def decrypt_with_pin(w, identity_file, cipher, pin, prompt="Enter the PIN of the key"):
    out = w.path("decrypted")
    t = age_on_terminal(w, "-d", "-i", identity_file, "-o", out, cipher)
    t.expect(prompt)
    t.type(pin)
    rc, seen = t.finish()
    return rc, read_output(out) if rc == 0 else None, seen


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
        status = json.loads(w.morvane("status", "--json")[1])["keys"][0]
        self.assertEqual(recipients, [status["ageRecipient"]])
        rc, out, _ = w.plugin("--list")
        self.assertEqual((rc, [l for l in out.splitlines() if not l.startswith("#")]),
                         (0, recipients))

        # a second key with its own key pair is listed too; unplugged keys are not
        first = w.key()["serial"]
        serial = w.vkey("new").strip()
        w.vkey("unplug", first)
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


def wait_for_waiter_on(w, serial, limit=30):
    """Waits until a call waits for a touch on the key with `serial`."""
    deadline = time.monotonic() + limit * TIME_FACTOR
    while True:
        keys = json.loads(w.vkey("--json", "status"))["keys"]
        if any(k["serial"] == serial and k["sensorWaiters"] > 0 for k in keys):
            return
        if time.monotonic() > deadline:
            raise AssertionError("nothing waits for a touch on " + serial)
        time.sleep(0.02)


class PluginSession:
    """The plugin driven directly through identity-v1, as age would drive it."""

    def __init__(self, w):
        self.proc = subprocess.Popen([os.path.join(BIN, "age-plugin-morvane"),
                                      "--age-plugin=identity-v1"], env=w.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        w.children.append(self.proc)

    def send(self, args, body=b""):
        text = base64.b64encode(body).decode().rstrip("=")
        lines = ["-> " + " ".join(args)]
        while len(text) >= 64:
            lines.append(text[:64])
            text = text[64:]
        lines.append(text)
        self.proc.stdin.write(("\n".join(lines) + "\n").encode())
        self.proc.stdin.flush()

    def read(self):
        args = self.proc.stdout.readline().decode().strip().split(" ")[1:]
        body = b""
        while True:
            line = self.proc.stdout.readline().rstrip(b"\n")
            body += base64.b64decode(line + b"=" * (-len(line) % 4))
            if len(line) < 64:
                return args, body


def der_to_cipher_blob(der):
    """The standard's ECCCIPHERBLOB of an SM2 DER ciphertext (short lengths only)."""
    assert der[0] == 0x30 and der[1] < 0x80
    pos, fields = 2, []
    while pos < len(der):
        length = der[pos + 1]
        fields.append(der[pos + 2:pos + 2 + length])
        pos += 2 + length
    x, y, digest, cipher = fields
    x, y = x.lstrip(b"\0"), y.lstrip(b"\0")
    return (bytes(64 - len(x)) + x + bytes(64 - len(y)) + y + digest +
            len(cipher).to_bytes(4, "little") + cipher)


def spki_pem(point):
    """An SM2 public key in the PEM form that openssl reads, from a compressed point."""
    algorithm = bytes.fromhex("301306072a8648ce3d020106082a811ccf5501822d")
    bits = b"\x03" + bytes([len(point) + 1]) + b"\0" + point
    body = algorithm + bits
    der = b"\x30" + bytes([len(body)]) + body
    return ("-----BEGIN PUBLIC KEY-----\n" + base64.b64encode(der).decode() +
            "\n-----END PUBLIC KEY-----\n")


def recipient_point(recipient):
    charset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l"
    words = [charset.index(c) for c in recipient[recipient.rindex("1") + 1:-6]]
    acc, bits, out = 0, 0, bytearray()
    for v in words:
        acc, bits = (acc << 5) | v, bits + 5
        if bits >= 8:
            bits -= 8
            out.append((acc >> bits) & 0xff)
    return bytes(out)


class Decrypt(Case):
    def test_round_trips_by_finger_and_by_pin(self):
        w = self.w
        prepare_key(w)
        (finger_first,), (recipient,) = names(w)
        (pin_first,), _ = names(w, pin_first=True)
        by_finger = write_identity(w, "finger.txt", finger_first)
        by_pin = write_identity(w, "pin.txt", pin_first)
        for size in [0, 1, 1 << 20]:
            with self.subTest(size=size):
                data = os.urandom(size)
                cipher = encrypt(w, data, recipient)
                rc, out, err = decrypt_with_finger(w, by_finger, cipher)
                self.assertEqual((rc, out), (0, data), err)
                self.assertIn("touch the key's sensor", err)
        cipher = encrypt(w, b"armored", recipient, armor=True)
        rc, out, seen = decrypt_with_pin(w, by_pin, cipher, PIN)
        self.assertEqual((rc, out), (0, b"armored"), seen)
        self.assertEqual(w.key()["pinRetriesLeft"], 10)

    def test_several_recipients_each_identity_alone(self):
        w = self.w
        first = w.key()["serial"]
        prepare_key(w)
        (id_a,), (r_a,) = names(w)
        second = w.vkey("new").strip()
        w.vkey("unplug", first)
        prepare_key(w, finger=None)
        (id_b,), (r_b,) = names(w, pin_first=True)
        w.vkey("plug", first)
        x25519 = w.path("x25519.key")
        w.run("age-keygen", "-o", x25519)
        r_x = w.run("age-keygen", "-y", x25519).stdout.decode().strip()
        cipher = encrypt(w, b"for three", r_a, r_b, r_x)

        out = w.path("decrypted")
        p = w.start_age("-d", "-i", write_identity(w, "a.txt", id_a), "-o", out, cipher)
        wait_for_waiter_on(w, first)
        w.vkey("tap", "thumb", "--serial", first)
        _, err = p.communicate(timeout=60 * TIME_FACTOR)
        self.assertEqual(p.returncode, 0, err)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"for three")
        rc, data, seen = decrypt_with_pin(w, write_identity(w, "b.txt", id_b), cipher, PIN)
        self.assertEqual((rc, data), (0, b"for three"), seen)
        self.assertIn(second, seen)
        r = w.run("age", "-d", "-i", x25519, cipher)
        self.assertEqual((r.returncode, r.stdout), (0, b"for three"), r.stderr)

    def test_recovery_from_the_words_and_a_fresh_key_pair(self):
        w = self.w
        words = prepare_key(w, finger=None)
        (identity,), (recipient,) = names(w, pin_first=True)
        ids = write_identity(w, "id.txt", identity)
        cipher = encrypt(w, b"old file", recipient)

        # the key is reset (PIN, key pair, fingers gone) and its key pair recovered
        w.vkey("reset", w.key()["serial"])
        rc, _, err = w.morvane("pin", "change", "--pin-stdin",
                               stdin="%s\n%s\n%s\n" % (FACTORY_PIN, PIN, PIN))
        self.assertEqual(rc, 0, err)
        rc, _, err = w.morvane("keypair", "recover", "--yes", "--pin-stdin",
                               stdin=words + "\n" + PIN + "\n")
        self.assertEqual(rc, 0, err)
        rc, data, seen = decrypt_with_pin(w, ids, cipher, PIN)
        self.assertEqual((rc, data), (0, b"old file"), seen)

        # a key pair generated afresh cannot, and says why before asking for anything
        rc, _, err = w.morvane("keypair", "generate", "--yes", "--pin-stdin", stdin=PIN + "\n")
        self.assertEqual(rc, 0, err)
        r = w.run("age", "-d", "-i", ids, cipher)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("holds another key pair than the one this file was encrypted to",
                      r.stderr.decode())
        self.assertEqual(r.stdout, b"")

    def test_openssl_wrapping_is_unwrapped_on_the_key(self):
        w = self.w
        prepare_key(w, finger=None)
        (identity,), (recipient,) = names(w, pin_first=True)
        point = recipient_point(recipient)
        with open(w.path("pub.pem"), "w") as f:
            f.write(spki_pem(point))
        session_key, file_key = os.urandom(16), os.urandom(16)
        with open(w.path("sm4.key"), "wb") as f:
            f.write(session_key)
        with open(w.path("file.key"), "wb") as f:
            f.write(file_key)
        r = w.run("openssl", "pkeyutl", "-encrypt", "-pubin", "-inkey", w.path("pub.pem"),
                  "-in", w.path("sm4.key"), "-out", w.path("ct.der"))
        self.assertEqual(r.returncode, 0, r.stderr)
        r = w.run("openssl", "enc", "-sm4-ecb", "-nopad", "-K", session_key.hex(),
                  "-in", w.path("file.key"))
        self.assertEqual((r.returncode, len(r.stdout)), (0, 16), r.stderr)
        with open(w.path("ct.der"), "rb") as f:
            der = f.read()
        tag = base64.b64encode(hashlib.sha256(point).digest()[:4]).decode().rstrip("=")

        plugin = PluginSession(w)
        plugin.send(["add-identity", identity])
        plugin.send(["recipient-stanza", "0", "morvane-sm2", tag], r.stdout + der)
        plugin.send(["done"])
        args, prompt = plugin.read()
        self.assertEqual(args, ["request-secret"])
        self.assertIn(b"Enter the PIN of the key", prompt)
        plugin.send(["ok"], PIN.encode())
        self.assertEqual(plugin.read(), (["file-key", "0"], file_key))
        plugin.send(["ok"])
        self.assertEqual(plugin.read(), (["done"], b""))
        plugin.proc.wait(20 * TIME_FACTOR)
        self.assertEqual(plugin.proc.returncode, 0)
        plugin.proc.stdout.close()
        plugin.proc.stderr.close()
        plugin.proc.stdin.close()


class Refusals(Case):
    def setUp(self):
        super().setUp()
        prepare_key(self.w)
        (self.finger_first,), (self.recipient,) = names(self.w)
        (self.pin_first,), _ = names(self.w, pin_first=True)
        self.serial = self.w.key()["serial"]
        self.cipher = encrypt(self.w, b"secret", self.recipient)

    def test_wrong_pin_costs_a_try_and_a_locked_pin_is_named(self):
        w = self.w
        ids = write_identity(w, "pin.txt", self.pin_first)
        rc, data, seen = decrypt_with_pin(w, ids, self.cipher, "Wrong1")
        self.assertNotEqual(rc, 0)
        self.assertIn("wrong PIN for the key %s: 9 tries left" % self.serial, seen)
        self.assertEqual(w.key()["pinRetriesLeft"], 9)
        rc, data, seen = decrypt_with_pin(w, ids, self.cipher, "12")
        self.assertIn("a PIN has 6 to 16 characters", seen)
        self.assertEqual(w.key()["pinRetriesLeft"], 9)
        for _ in range(9):
            w.morvane("pin", "change", "--pin-stdin", stdin="Wrong1\nXyz789\nXyz789\n")
        self.assertEqual(w.key()["pinRetriesLeft"], 0)
        rc, data, seen = decrypt_with_pin(w, ids, self.cipher, PIN)
        self.assertNotEqual(rc, 0)
        self.assertIn("the PIN of the key %s is locked" % self.serial, seen)

    def test_unbound_finger_then_the_pin(self):
        w = self.w
        out = w.path("decrypted")
        t = age_on_terminal(w, "-d", "-i", write_identity(w, "f.txt", self.finger_first), "-o",
                          out, self.cipher)
        t.expect("touch the key's sensor")
        wait_for_sensor_waiter(w)
        w.vkey("tap", "pinky")
        t.expect("The finger matched no fingerprint bound for encryption. Enter the PIN")
        t.type(PIN)
        rc, seen = t.finish()
        self.assertEqual(rc, 0, seen)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"secret")

    def test_key_pulled_out_while_waiting_for_the_finger(self):
        w = self.w
        p = w.start_age("-d", "-i", write_identity(w, "f.txt", self.finger_first), self.cipher)
        wait_for_sensor_waiter(w)
        w.vkey("unplug", self.serial)
        out, err = p.communicate(timeout=60 * TIME_FACTOR)
        self.assertNotEqual(p.returncode, 0)
        self.assertEqual(out, b"")
        self.assertIn("the key %s was pulled out" % self.serial, err.decode())

    def test_no_key_lets_age_try_the_next_identity(self):
        w = self.w
        x25519 = w.path("x25519.key")
        w.run("age-keygen", "-o", x25519)
        r_x = w.run("age-keygen", "-y", x25519).stdout.decode().strip()
        cipher = encrypt(w, b"both", self.recipient, r_x)
        w.vkey("unplug", self.serial)
        ours = write_identity(w, "f.txt", self.finger_first)
        with open(x25519) as f:
            both = write_identity(w, "both.txt", self.finger_first, f.read())
        r = w.run("age", "-d", "-i", both, cipher)
        self.assertEqual((r.returncode, r.stdout), (0, b"both"), r.stderr)
        self.assertIn("the key %s is not plugged in" % self.serial, r.stderr.decode())
        r = w.run("age", "-d", "-i", ours, cipher)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("the key %s is not plugged in" % self.serial, r.stderr.decode())
        self.assertIn("no identity matched", r.stderr.decode())

    def test_another_keys_identity_and_a_malformed_stanza(self):
        w = self.w
        other = w.vkey("new").strip()
        w.vkey("unplug", self.serial)
        prepare_key(w, finger=None)
        (other_identity,), _ = names(w, pin_first=True)
        w.vkey("plug", self.serial)
        r = w.run("age", "-d", "-i", write_identity(w, "o.txt", other_identity), self.cipher)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("no identity matched", r.stderr.decode())
        keys = {k["serial"]: k for k in json.loads(w.vkey("--json", "status"))["keys"]}
        self.assertEqual(keys[other]["pinRetriesLeft"], 10)

        # the DER ciphertext no longer starts with a SEQUENCE
        with open(self.cipher, "rb") as f:
            lines = f.read().split(b"\n")
        at = next(i for i, l in enumerate(lines) if l.startswith(b"-> morvane-sm2 ")) + 1
        body = base64.b64decode(lines[at] + b"=" * (-len(lines[at]) % 4))
        body = body[:16] + b"\x31" + body[17:]
        lines[at] = base64.b64encode(body).rstrip(b"=")
        broken = w.path("broken.age")
        with open(broken, "wb") as f:
            f.write(b"\n".join(lines))
        r = w.run("age", "-d", "-i", write_identity(w, "p.txt", self.pin_first), broken)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("malformed morvane-sm2 stanza", r.stderr.decode())

    def test_unwrap_without_authentication_through_the_library(self):
        w = self.w
        _, body = our_stanza(self.cipher)
        script = """
import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
size = ctypes.c_uint32(4096)
names = ctypes.create_string_buffer(4096)
assert lib.SKF_EnumDev(1, names, ctypes.byref(size)) == 0
dev, app, con, key = (ctypes.c_void_p() for _ in range(4))
assert lib.SKF_ConnectDev(names.value, ctypes.byref(dev)) == 0
assert lib.SKF_OpenApplication(dev, b"DEFAULT", ctypes.byref(app)) == 0
assert lib.SKF_OpenContainer(app, b"DEFAULT", ctypes.byref(con)) == 0
blob = bytes.fromhex(sys.argv[2])
rc = lib.SKF_ImportSessionKey(con, 0x401, blob, len(blob), ctypes.byref(key))
print("%08X" % (rc & 0xffffffff))
"""
        lib = os.path.join(BIN, "libSKF.so")
        # A library built with a sanitizer needs its runtime loaded before anything else,
        # which an ordinary Python cannot do by itself; Python's own objects left at exit
        # are no leak of ours.
        ldd = subprocess.run(["ldd", lib], capture_output=True, text=True).stdout
        runtime = [line.split()[2] for line in ldd.splitlines()
                   if any(n in line for n in ("libasan.so", "libtsan.so", "libubsan.so"))]
        env = dict(w.env)
        if runtime:
            env["LD_PRELOAD"] = ":".join(runtime + [env.get("LD_PRELOAD", "")]).rstrip(":")
            env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        r = subprocess.run([sys.executable, "-c", script, lib, der_to_cipher_blob(body[16:]).hex()],
                           env=env, capture_output=True, timeout=60 * TIME_FACTOR)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.decode().strip(), "0A00002D")


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv[1])
    morvane_harness.BIN = BIN
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
