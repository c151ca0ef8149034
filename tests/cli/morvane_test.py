"""The morvane command against a real vkeyd on a temporary socket, touches from vkey.

Run as: morvane_test.py BIN_DIR [unittest names...]
"""
import json
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import morvane_harness  # noqa: E402
from morvane_harness import (FACTORY_PIN, PIN, Daemon, Terminal, finish,  # noqa: E402
                             give_touches, wait_for_line, wait_for_sensor_waiter)


class CliCase(unittest.TestCase):
    def setUp(self):
        self.d = Daemon()

    def tearDown(self):
        self.d.stop()

    def first_use(self):
        rc, _, err = self.d.morvane("pin", "change", "--pin-stdin",
                                    stdin="%s\n%s\n%s\n" % (FACTORY_PIN, PIN, PIN))
        self.assertEqual(rc, 0, err)

    def enrol(self, name):
        p = self.d.start("fingers", "enrol", name, "--pin-stdin", stdin=PIN + "\n")
        wait_for_line(p, "Please press your finger")
        give_touches(self.d, p, name, 4)
        out, err = finish(p, 20)
        self.assertEqual(p.returncode, 0, err)
        return int(out.strip())


class Status(CliCase):
    def test_json_reads_back_the_key(self):
        rc, out, _ = self.d.morvane("status", "--json")
        self.assertEqual(rc, 0)
        serial = self.d.key()["serial"]
        self.assertEqual(json.loads(out), {"keys": [
            {"serial": serial, "key": True, "pinDefault": True, "pinRetriesLeft": 10,
             "pinMaxRetries": 10, "keyPair": False, "publicKey": None, "ageRecipient": None,
             "records": []}]})
        self.first_use()
        rc, out, _ = self.d.morvane("keypair", "generate", "--pin-stdin", stdin=PIN + "\n")
        self.assertEqual(rc, 0)
        self.enrol("thumb")
        state = self.d.status()
        self.assertFalse(state["pinDefault"])
        self.assertTrue(state["keyPair"])
        self.assertEqual(len(state["publicKey"]), 16)
        self.assertTrue(state["ageRecipient"].startswith("age1morvane1"))
        rc, out, _ = self.d.morvane("status")
        self.assertIn("age recipient: " + state["ageRecipient"] + "\n", out)
        self.assertEqual(self.d.key()["hasKeyPair"], True)
        self.assertEqual(state["records"],
                         [{"id": 0, "name": "thumb", "crypto": True, "login": False}])

    def test_no_key_exits_3_with_the_connection_text(self):
        self.d.vkey("unplug", self.d.key()["serial"])
        rc, out, err = self.d.morvane("status", "--json")
        self.assertEqual(rc, 3)
        state = json.loads(out)
        self.assertEqual(state["keys"], [])
        self.assertIn("Connect to device fail", state["error"])
        self.assertIn("Connect to device fail", err)
        rc, _, _ = self.d.morvane("fingers", "list")
        self.assertEqual(rc, 3)


class Usage(CliCase):
    def test_usage_errors_exit_2_and_help_exits_0(self):
        for args, stdin, code in [
            (["bogus"], "", 2),
            ([], "", 2),
            (["status", "extra"], "", 2),
            (["pin", "change", "--frobnicate"], "", 2),
            # a PIN given as an argument is refused, never used
            (["pin", "change", FACTORY_PIN, PIN, PIN], "", 2),
            # without a terminal the PIN needs --pin-stdin
            (["pin", "change"], "", 2),
            (["fingers", "bind"], "", 2),
            (["fingers", "enrol", "--timeout", "0", "x"], "", 2),
            (["status", "--pin-stdin", "--finger"], "", 2),
            (["--help"], "", 0),
            (["fingers", "--help"], "", 0),
        ]:
            with self.subTest(args=args):
                rc, out, err = self.d.morvane(*args, stdin=stdin)
                self.assertEqual(rc, code, out + err)
        self.assertTrue(self.d.key()["pinDefault"])
        self.assertEqual(self.d.key()["pinRetriesLeft"], 10)
        rc, out, _ = self.d.morvane("--help")
        for command in ["status", "pin change", "keypair generate", "fingers enrol",
                        "login-fingers clear", "Exit status"]:
            self.assertIn(command, out)

    def test_an_overlong_line_is_refused_with_exit_2(self):
        long_line = "7" * 1025
        for args, stdin in [
            (["pin", "change", "--pin-stdin"], long_line + "\n"),
            (["pin", "change", "--pin-stdin"], "%s\n%s\n" % (FACTORY_PIN, "a" * (8 << 20))),
            (["keypair", "recover", "--yes", "--pin-stdin"], "abc " * 300 + "\n"),
            (["keypair", "generate", "--pin-stdin"], long_line),  # no line break at all
        ]:
            with self.subTest(args=args, length=len(stdin)):
                rc, out, err = self.d.morvane(*args, stdin=stdin)
                self.assertEqual((rc, out), (2, ""), err)
                self.assertIn("longer than 1024 bytes", err)
        # 1024 bytes, and 1024 before a carriage return, are read; the PIN rules refuse them
        for ending in ["\n", "\r\n"]:
            rc, _, err = self.d.morvane("pin", "change", "--pin-stdin",
                                        stdin=FACTORY_PIN + "\n" + ("b" * 1024 + ending) * 2)
            self.assertEqual(rc, 1, err)
            self.assertIn("6-16", err)

        # typed on a terminal: refused, and the rest of the line never reaches a shell
        t = Terminal(self.d, "pin", "change")
        t.expect("Old PIN: ")
        t.type("x" * 1500)
        rc, seen = t.finish()
        self.assertEqual(rc, 2, seen)
        self.assertIn("longer than 1024 bytes", seen)
        self.assertTrue(self.d.key()["pinDefault"])
        self.assertEqual(self.d.key()["pinRetriesLeft"], 10)


class Pin(CliCase):
    def test_prompts_on_a_terminal_do_not_echo(self):
        t = Terminal(self.d, "pin", "change")
        for prompt, pin in [("Old PIN: ", FACTORY_PIN), ("New PIN: ", PIN),
                            ("New PIN again: ", PIN)]:
            t.expect(prompt)
            t.type(pin)
        rc, seen = t.finish()
        self.assertEqual(rc, 0, seen)
        self.assertIn("Password has been updated", seen)
        self.assertNotIn(FACTORY_PIN, seen)
        self.assertNotIn(PIN, seen)

        # the key-pair question is asked on a terminal; "n" leaves the key pair
        self.d.morvane("keypair", "generate", "--pin-stdin", stdin=PIN + "\n")
        before = self.d.key()["publicKeyFingerprint"]
        t = Terminal(self.d, "keypair", "generate")
        t.expect("[y/N]")
        t.type("n")
        rc, seen = t.finish()
        self.assertEqual(rc, 1, seen)
        self.assertEqual(self.d.key()["publicKeyFingerprint"], before)

    def test_refusals_and_change(self):
        for lines, code, message in [
            ([FACTORY_PIN, PIN, "Abc124"], 1, "do not match"),
            ([FACTORY_PIN, FACTORY_PIN, FACTORY_PIN], 1, "can not be the same"),
            ([FACTORY_PIN, "abc-12", "abc-12"], 1, "only be letters and numbers."),
            ([FACTORY_PIN, "a" * 17, "a" * 17], 1, "6-16"),
            (["000000", PIN, PIN], 1, "Incorrect password,9 chances"),
            ([FACTORY_PIN, PIN], 2, "three PINs"),
            ([FACTORY_PIN, PIN, PIN], 0, "Password has been updated"),
            ([FACTORY_PIN, "Xyz789", "Xyz789"], 1, "Incorrect password,9 chances"),
        ]:
            with self.subTest(lines=lines):
                rc, out, err = self.d.morvane("pin", "change", "--pin-stdin",
                                              stdin="\n".join(lines) + "\n")
                self.assertEqual((rc, out), (code, ""), err)
                self.assertIn(message, err)
        self.assertFalse(self.d.key()["pinDefault"])

    def test_locked_pin(self):
        for _ in range(10):
            self.d.morvane("pin", "change", "--pin-stdin", stdin="000000\n%s\n%s\n" % (PIN, PIN))
        rc, _, err = self.d.morvane("pin", "change", "--pin-stdin",
                                    stdin="%s\n%s\n%s\n" % (FACTORY_PIN, PIN, PIN))
        self.assertEqual(rc, 1)
        self.assertIn("locked", err)

    def test_unblock_with_the_administrator_pin(self):
        self.first_use()
        self.d.morvane("keypair", "generate", "--pin-stdin", stdin=PIN + "\n")
        before = self.d.key()["publicKeyFingerprint"]
        for _ in range(10):
            self.d.morvane("pin", "change", "--pin-stdin", stdin="000000\n%s\n%s\n" % (PIN, PIN))
        self.assertEqual(self.d.key()["pinRetriesLeft"], 0)
        for lines, code, message in [
            (["87654321", "Xyz789", "Xyz789"], 1, "Incorrect administrator password,9 chances"),
            (["12345678", "Xyz789", "Xyz788"], 1, "do not match"),
            (["12345678", "Xyz789"], 2, "three PINs"),
            (["12345678", "Xyz789", "Xyz789"], 0, "unblocked"),
        ]:
            with self.subTest(lines=lines):
                rc, out, err = self.d.morvane("pin", "unblock", "--pin-stdin",
                                              stdin="\n".join(lines) + "\n")
                self.assertEqual((rc, out), (code, ""), err)
                self.assertIn(message, err)
        key = self.d.key()
        self.assertEqual((key["pinRetriesLeft"], key["adminPinRetriesLeft"]), (10, 10))
        self.assertEqual(key["publicKeyFingerprint"], before)
        self.assertIn("admin PIN: factory default, 10 of 10 tries left", self.d.vkey("status"))
        rc, _, err = self.d.morvane("pin", "change", "--pin-stdin",
                                    stdin="Xyz789\n%s\n%s\n" % (PIN, PIN))
        self.assertEqual(rc, 0, err)

    def test_chinese_messages_follow_the_setting(self):
        os.remove(os.path.join(self.d.config, "registry.ini"))
        rc, _, err = self.d.morvane("pin", "change", "--pin-stdin",
                                    stdin="%s\n%s\nx\n" % (FACTORY_PIN, PIN))
        self.assertEqual(rc, 1)
        self.assertIn("新密码和确认密码不一致！", err)


class KeyPair(CliCase):
    def test_generate_recover_and_secrets_stay_out_of_files(self):
        self.first_use()
        rc, out, err = self.d.morvane("keypair", "generate", "--pin-stdin", stdin=PIN + "\n")
        self.assertEqual(rc, 0, err)
        words = out.strip()
        self.assertEqual(len(words.split()), 12)
        self.assertNotIn(words.split()[0] + " " + words.split()[1], err)
        first_key = self.d.status()["publicKey"]

        # present key pair: refused without --yes off a terminal, nothing changed
        rc, out, err = self.d.morvane("keypair", "generate", "--pin-stdin", stdin=PIN + "\n")
        self.assertEqual((rc, out), (1, ""))
        self.assertIn("already exists", err)

        rc, out, err = self.d.morvane("keypair", "generate", "--yes", "--pin-stdin",
                                      stdin=PIN + "\n")
        self.assertEqual(rc, 0, err)
        self.assertNotEqual(self.d.status()["publicKey"],
                            first_key)

        for stdin, message in [("\n" + PIN + "\n", "please enter the mnemonic"),
                               ("abc1 def ghi jkl\n" + PIN + "\n", "incorrectly formatted"),
                               (words + "\nwrong1\n", "Incorrect,")]:
            with self.subTest(stdin=stdin):
                rc, _, err = self.d.morvane("keypair", "recover", "--yes", "--pin-stdin",
                                            stdin=stdin)
                self.assertEqual(rc, 1)
                self.assertIn(message, err)
        rc, out, err = self.d.morvane("keypair", "recover", "--yes", "--pin-stdin",
                                      stdin=words + "\n" + PIN + "\n")
        self.assertEqual((rc, out), (0, ""), err)
        self.assertIn("recovered successfully", err)
        self.assertEqual(self.d.status()["publicKey"],
                         first_key)

        # neither the words nor the PIN reached any file of the run
        for folder, _, files in os.walk(self.d.root.name):
            for name in files:
                path = os.path.join(folder, name)
                try:
                    with open(path, "rb") as f:
                        data = f.read()
                except OSError:
                    continue
                self.assertNotIn(words.encode(), data, path)
                self.assertNotIn(words.split()[0].encode() + b" " + words.split()[1].encode(),
                                 data, path)
                self.assertNotIn(PIN.encode(), data, path)


class Fingers(CliCase):
    def test_enrol_bind_unbind_delete(self):
        self.first_use()
        self.assertEqual(self.enrol("thumb"), 0)
        self.assertEqual(self.enrol("index"), 1)
        rc, out, _ = self.d.morvane("fingers", "list")
        self.assertEqual(rc, 0)
        self.assertEqual(out.splitlines(), ["0\tthumb\tBound", "1\tindex\tBound"])

        for args, stdin, code, message in [
            (["enrol", "THUMB"], PIN + "\n", 1, "already exists"),
            (["enrol", "x" * 31], PIN + "\n", 1, "too long"),
            (["bind", "7"], PIN + "\n", 1, "No corresponding fingerprint"),
            (["delete", "x"], PIN + "\n", 1, "FID is invalid"),
            (["unbind", "0"], "wrong1\n", 1, "Incorrect,9 chances"),
            (["unbind", "0"], "12\n", 1, "not in require"),
            (["unbind", "0"], PIN + "\n", 0, ""),
            (["delete", "1"], PIN + "\n", 0, ""),
        ]:
            with self.subTest(args=args, stdin=stdin):
                rc, _, err = self.d.morvane("fingers", *args, "--pin-stdin", stdin=stdin)
                self.assertEqual(rc, code, err)
                self.assertIn(message, err)
        records = self.d.key()["records"]
        self.assertEqual([(r["id"], r["name"]) for r in records], [(0, "thumb")])
        self.assertEqual(self.d.status()["records"][0]["crypto"],
                         False)
        rc, _, err = self.d.morvane("fingers", "bind", "0", "--pin-stdin", stdin=PIN + "\n")
        self.assertEqual(rc, 0, err)
        self.assertTrue(self.d.status()["records"][0]["crypto"])

    def test_names_with_control_characters_are_printed_escaped(self):
        self.first_use()
        name = "\x1b]0;owned\x07\u009b2J\\\x7f"  # a title change, a C1 CSI, a backslash, DEL
        p = self.d.start("fingers", "enrol", name, "--pin-stdin", stdin=PIN + "\n")
        wait_for_line(p, "Please press your finger")
        give_touches(self.d, p, "thumb", 4)
        out, err = finish(p, 20)
        self.assertEqual(p.returncode, 0, err)
        shown = "\\x1b]0;owned\\x07\\u009b2J\\\\\\x7f"
        rc, out, _ = self.d.morvane("fingers", "list")
        self.assertEqual((rc, out), (0, "0\t%s\tBound\n" % shown))
        rc, out, _ = self.d.morvane("status")
        self.assertIn("\n0\t%s\tBound\n" % shown, out)
        rc, out, _ = self.d.morvane("status", "--json")
        self.assertEqual(json.loads(out)["keys"][0]["records"][0]["name"], name)
        vkey_out = self.d.vkey("status")
        self.assertIn('"%s"' % shown, vkey_out)
        for text in [self.d.morvane("fingers", "list")[1], self.d.morvane("status")[1], out,
                     vkey_out]:
            self.assertFalse([c for c in text if c not in "\t\n" and
                              (ord(c) < 0x20 or 0x7f <= ord(c) <= 0x9f)], text)

    def test_finger_authentication(self):
        self.first_use()
        self.enrol("thumb")
        p = self.d.start("fingers", "unbind", "0", "--finger")
        wait_for_line(p, "Please verify your fingerprint!")
        wait_for_sensor_waiter(self.d)
        self.d.vkey("tap", "pinky")
        out, err = finish(p, 20)
        self.assertEqual(p.returncode, 1)
        self.assertIn("Fingerprints do not match!", err)

        p = self.d.start("fingers", "unbind", "0", "--finger")
        wait_for_line(p, "Please verify your fingerprint!")
        wait_for_sensor_waiter(self.d)
        self.d.vkey("tap", "thumb")
        out, err = finish(p, 20)
        self.assertEqual(p.returncode, 0, err)
        self.assertFalse(self.d.status()["records"][0]["crypto"])

    def test_delete_the_key_refuses_exits_1_with_the_reason(self):
        self.first_use()
        self.enrol("thumb")
        # A folder where the key writes its new state: it cannot save and refuses the
        # delete. A matched finger saves nothing, so the authentication still passes.
        blocker = os.path.join(self.d.state, self.d.key()["serial"] + ".vkey.tmp")
        os.mkdir(blocker)
        p = self.d.start("fingers", "delete", "0", "--finger")
        wait_for_line(p, "Please verify your fingerprint!")
        wait_for_sensor_waiter(self.d)
        self.d.vkey("tap", "thumb")
        out, err = finish(p, 20)
        os.rmdir(blocker)
        self.assertEqual((p.returncode, out), (1, ""), err)
        self.assertIn("Failed to delete fingerprint:0x6581", err)
        self.assertEqual([r["name"] for r in self.d.key()["records"]], ["thumb"])

    def enrolment_after_one_touch(self):
        """Starts enrolling "thumb" on a first-used key and waits until one touch counted."""
        self.first_use()
        p = self.d.start("fingers", "enrol", "thumb", "--pin-stdin", stdin=PIN + "\n")
        wait_for_line(p, "Please press your finger")
        wait_for_sensor_waiter(self.d)
        self.d.vkey("touch", "thumb")
        wait_for_line(p, "touch 1 of 4")
        return p

    def test_ctrl_c_stops_the_key_enrolment_and_the_next_one_runs(self):
        p = self.enrolment_after_one_touch()
        self.d.vkey("lift")
        p.send_signal(signal.SIGINT)
        out, err = finish(p, 20)
        self.assertEqual((p.returncode, out), (1, ""), err)
        self.assertFalse(self.d.key()["registering"]["running"])
        self.assertEqual(self.d.key()["records"], [])
        self.assertEqual(self.enrol("thumb"), 0)

    def test_touches_the_key_lost_are_not_a_success(self):
        p = self.enrolment_after_one_touch()
        # The thumb still rests. A second enrolment's register call starts the key's
        # enrolment over, and its Ctrl+C stops it: the touch taken is lost on the key.
        other = self.d.start("fingers", "enrol", "index", "--pin-stdin", stdin=PIN + "\n")
        wait_for_line(other, "Please press your finger")
        wait_for_sensor_waiter(self.d)
        other.send_signal(signal.SIGINT)
        self.assertEqual(finish(other, 20)[0], "")
        self.d.vkey("lift")
        for step in range(2, 5):
            wait_for_sensor_waiter(self.d)
            self.d.vkey("touch", "thumb")
            wait_for_line(p, "touch %d of 4" % step)
            self.d.vkey("lift")
        out, err = finish(p, 20)
        self.assertEqual((p.returncode, out), (1, ""), err)
        self.assertIn("Registration failed, please re-register!", err)
        key = self.d.key()
        self.assertEqual(key["records"], [])
        self.assertFalse(key["registering"]["running"])

    def test_a_key_pulled_out_ends_the_enrolment(self):
        p = self.enrolment_after_one_touch()
        self.d.vkey("unplug", self.d.key()["serial"])
        out, err = finish(p, 20)
        self.assertEqual((p.returncode, out), (1, ""), err)

    def test_enrolment_times_out(self):
        self.first_use()
        rc, out, err = self.d.morvane("fingers", "enrol", "thumb", "--timeout", "1",
                                      "--pin-stdin", stdin=PIN + "\n")
        self.assertEqual((rc, out), (1, ""))
        self.assertIn("Registration timed out, please re-register!", err)
        self.assertFalse(self.d.key()["registering"]["running"])

    def test_a_finger_left_on_the_sensor_still_times_out(self):
        self.first_use()
        p = self.d.start("fingers", "enrol", "thumb", "--timeout", "2", "--pin-stdin",
                         stdin=PIN + "\n")
        wait_for_line(p, "Please press your finger")
        wait_for_sensor_waiter(self.d)
        self.d.vkey("touch", "thumb")  # and never lifted
        wait_for_line(p, "touch 1 of 4")
        out, err = finish(p, 20)
        self.assertEqual((p.returncode, out), (1, ""), err)
        self.assertIn("Registration timed out, please re-register!", err)
        self.assertFalse(self.d.key()["registering"]["running"])


class LoginFingers(CliCase):
    def test_ctrl_c_cancels_the_capture_and_the_next_enrolment_runs(self):
        self.first_use()
        p = self.d.start("login-fingers", "enrol", "--pin-stdin", stdin=PIN + "\n")
        wait_for_line(p, "Please press your finger")
        wait_for_sensor_waiter(self.d)
        p.send_signal(signal.SIGINT)
        out, err = finish(p, 20)
        self.assertEqual((p.returncode, out), (1, ""), err)
        self.assertFalse(self.d.key()["capturing"]["running"])
        self.assertEqual(self.d.key()["records"], [])
        self.test_enrol_and_clear(first_use=False)

    def test_enrol_and_clear(self, first_use=True):
        if first_use:
            self.first_use()
        p = self.d.start("login-fingers", "enrol", "--pin-stdin", stdin=PIN + "\n")
        wait_for_line(p, "Please press your finger")
        for step in range(4):
            wait_for_sensor_waiter(self.d)
            self.d.vkey("tap", "thumb")
            if step < 3:
                wait_for_line(p, "(%d / 4)" % (step + 1))
        out, err = finish(p, 30)
        self.assertEqual((p.returncode, out), (0, ""), err)
        records = self.d.status()["records"]
        self.assertEqual([r["login"] for r in records], [True])
        rc, _, err = self.d.morvane("login-fingers", "clear", "--pin-stdin", stdin="wrong1\n")
        self.assertEqual(rc, 1)
        self.assertEqual(len(self.d.key()["records"]), 1)
        rc, out, err = self.d.morvane("login-fingers", "clear", "--pin-stdin", stdin=PIN + "\n")
        self.assertEqual((rc, out), (0, ""), err)
        self.assertEqual(self.d.key()["records"], [])


if __name__ == "__main__":
    morvane_harness.BIN = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
