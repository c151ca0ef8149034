"""morvane with two keys plugged in: every command with and without --serial (and
MORVANE_SERIAL), the JSON of the data it prints, and its texts in both languages.

Run as: morvane_keys_test.py BIN_DIR [unittest names...]
"""
import json
import os
import subprocess
import sys
import time
import unittest

from morvane_test import CliCase  # also puts tests/harness on the path
import morvane_harness as harness  # noqa: E402
from morvane_harness import FACTORY_PIN, PIN, Terminal, finish, wait_for_line  # noqa: E402


class TwoKeys(CliCase):
    """A daemon with its first key and a second one made by `vkey new`."""

    def setUp(self):
        super().setUp()
        self.d.vkey("new")
        self.first, self.second = [k["serial"] for k in
                                   json.loads(self.d.vkey("--json", "status"))["keys"]]
        # the order the device library lists them in is the order morvane names them
        rc, out, _ = self.d.morvane("keys")
        self.assertEqual((rc, out), (0, "%s\n%s\n" % (self.first, self.second)))

    def key(self, serial):
        return next(k for k in json.loads(self.d.vkey("--json", "status"))["keys"]
                    if k["serial"] == serial)

    def on_second(self, *args, stdin=""):
        return self.d.morvane(*args, "--serial", self.second, stdin=stdin)

    def wait_for_waiter(self, serial):
        """Waits until a call waits for a touch on the key `serial`."""
        deadline = time.monotonic() + 20 * harness.TIME_FACTOR
        while self.key(serial)["sensorWaiters"] < 1:
            self.assertLess(time.monotonic(), deadline, "nothing waits for a touch")
            time.sleep(0.02)

    def enrol_on(self, serial, progress, *args):
        """Enrols with four touches on the key `serial`, each taken once the command shows
        `progress` % step; answers the command's output."""
        p = self.d.start(*args, "--serial", serial, "--pin-stdin", stdin=PIN + "\n")
        wait_for_line(p, "Please press your finger")
        for step in range(1, 5):
            self.wait_for_waiter(serial)
            self.d.vkey("touch", "thumb", "--serial", serial)
            if step < 4 or "touch" in progress:
                wait_for_line(p, progress % step)
            self.d.vkey("lift", "--serial", serial)
        out, err = finish(p, 30)
        self.assertEqual(p.returncode, 0, err)
        return out

    def change_pin_of_second(self):
        rc, _, err = self.on_second("pin", "change", "--pin-stdin",
                                    stdin="%s\n%s\n%s\n" % (FACTORY_PIN, PIN, PIN))
        self.assertEqual(rc, 0, err)


class SeveralKeys(TwoKeys):
    def test_without_a_choice_nothing_is_done(self):
        refusal = ("morvane: 2 keys are plugged in: %s, %s; choose one with --serial\n"
                   % (self.first, self.second))
        pins = "%s\n%s\n%s\n" % (FACTORY_PIN, PIN, PIN)
        for args, stdin in [
            (["pin", "change", "--pin-stdin"], pins),
            (["keypair", "generate", "--pin-stdin"], PIN + "\n"),
            (["keypair", "recover", "--yes", "--pin-stdin"], "w\n" + PIN + "\n"),
            (["fingers", "list"], ""),
            (["fingers", "enrol", "thumb", "--pin-stdin"], PIN + "\n"),
            (["fingers", "bind", "0", "--pin-stdin"], PIN + "\n"),
            (["fingers", "unbind", "0", "--pin-stdin"], PIN + "\n"),
            (["fingers", "delete", "0", "--pin-stdin"], PIN + "\n"),
            (["login-fingers", "list"], ""),
            (["login-fingers", "enrol", "--pin-stdin"], PIN + "\n"),
            (["login-fingers", "clear", "--pin-stdin"], PIN + "\n"),
        ]:
            with self.subTest(args=args):
                self.assertEqual(self.d.morvane(*args, stdin=stdin), (2, "", refusal))
        # a serial that is not plugged in is named, with or without a second key
        for env_serial, args in [(None, ["--serial", "VKNOPE0001"]), ("VKNOPE0001", [])]:
            env = dict(self.d.env)
            if env_serial:
                env["MORVANE_SERIAL"] = env_serial
            r = subprocess.run([os.path.join(harness.BIN, "morvane"), "pin", "change",
                                     "--pin-stdin", *args], input=pins, env=env,
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual((r.returncode, r.stdout, r.stderr),
                             (3, "", "morvane: no key with the serial VKNOPE0001 is plugged in\n"))
        self.d.vkey("unplug", self.second)
        self.assertEqual(self.on_second("fingers", "list")[0], 3)
        for serial in [self.first, self.second]:
            key = self.key(serial)
            self.assertEqual((key["pinDefault"], key["pinRetriesLeft"], key["records"]),
                             (True, 10, []))

    def test_status_and_keys_show_every_key_or_the_chosen_one(self):
        self.change_pin_of_second()
        rc, out, err = self.d.morvane("status")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, "key: %s\nPIN: factory default, 10 of 10 tries left\n"
                              "key pair: none\nage recipient: none\nfingerprints: 0\n\n"
                              "key: %s\nPIN: changed, 10 of 10 tries left\n"
                              "key pair: none\nage recipient: none\nfingerprints: 0\n"
                         % (self.first, self.second))
        state = json.loads(self.d.morvane("status", "--json")[1])
        self.assertEqual([(k["serial"], k["pinDefault"]) for k in state["keys"]],
                         [(self.first, True), (self.second, False)])
        rc, out, _ = self.on_second("status", "--json")
        self.assertEqual((rc, json.loads(out)), (0, state["keys"][1]))
        rc, out, _ = self.d.morvane("status", "--json", "--serial", "VKNOPE0001")
        self.assertEqual((rc, json.loads(out)),
                         (3, {"serial": "VKNOPE0001", "key": False,
                              "error": "no key with the serial VKNOPE0001 is plugged in"}))
        self.assertEqual(self.d.morvane("keys", "--json")[1],
                         '{"serials":["%s","%s"]}\n' % (self.first, self.second))

        # a key pulled out leaves the other one shown
        self.d.vkey("unplug", self.first)
        rc, out, _ = self.d.morvane("status", "--json")
        self.assertEqual([k["serial"] for k in json.loads(out)["keys"]], [self.second])
        self.assertEqual(self.d.morvane("keys"), (0, self.second + "\n", ""))

    def test_pin_and_key_pair_of_the_chosen_key(self):
        self.change_pin_of_second()
        rc, out, err = self.on_second("keypair", "generate", "--json", "--pin-stdin",
                                      stdin=PIN + "\n")
        self.assertEqual(rc, 0, err)
        words = json.loads(out)["mnemonic"]
        self.assertEqual((len(words.split()), list(json.loads(out))), (12, ["mnemonic"]))
        made = self.key(self.second)["publicKeyFingerprint"]
        env = dict(self.d.env, MORVANE_SERIAL=self.second)
        r = subprocess.run([os.path.join(harness.BIN, "morvane"), "keypair", "recover",
                                 "--yes", "--pin-stdin"], input=words + "\n" + PIN + "\n",
                                env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.key(self.second)["publicKeyFingerprint"], made)
        first = self.key(self.first)
        self.assertEqual((first["pinDefault"], first["hasKeyPair"]), (True, False))

    def test_fingers_of_the_chosen_key(self):
        self.change_pin_of_second()
        self.assertEqual(json.loads(self.enrol_on(self.second, "touch %d of 4", "fingers",
                                                  "enrol", "thumb", "--json")), {"id": 0})
        rc, out, _ = self.on_second("fingers", "list", "--json")
        self.assertEqual((rc, json.loads(out)), (0, {"records": [
            {"id": 0, "name": "thumb", "crypto": True, "login": False}]}))
        self.assertEqual(self.on_second("fingers", "list"), (0, "0\tthumb\tBound\n", ""))
        for action, crypto in [("unbind", False), ("bind", True)]:
            rc, _, err = self.on_second("fingers", action, "0", "--pin-stdin", stdin=PIN + "\n")
            self.assertEqual(rc, 0, err)
            self.assertEqual(self.key(self.second)["records"][0]["attr"] & 1, int(crypto))
        rc, _, err = self.on_second("fingers", "delete", "0", "--pin-stdin", stdin=PIN + "\n")
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.key(self.second)["records"], [])
        self.assertEqual(self.key(self.first)["pinDefault"], True)

    def test_login_fingers_of_the_chosen_key(self):
        self.change_pin_of_second()
        self.assertEqual(self.enrol_on(self.second, "(%d / 4)", "login-fingers", "enrol"), "")
        self.assertEqual(self.key(self.first)["records"], [])
        rc, out, _ = self.on_second("login-fingers", "list", "--json")
        records = json.loads(out)["records"]
        self.assertEqual([(r["crypto"], r["login"]) for r in records], [(False, True)])
        rc, out, _ = self.on_second("login-fingers", "list")
        self.assertEqual(out, "%d\t%s\tUnbound\tWBF\n" % (records[0]["id"], records[0]["name"]))
        rc, _, err = self.on_second("login-fingers", "clear", "--pin-stdin", stdin=PIN + "\n")
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.key(self.second)["records"], [])


class Languages(TwoKeys):
    """The same situations in both languages, against the texts a person reads."""

    def test_usage_errors_prompts_and_labels(self):
        serials = (self.first, self.second)
        cases = [
            # args, stdin, exit, stream, English, Chinese
            (["bogus"], "", 2, "err", "morvane: unknown command bogus\nTry 'morvane --help'.\n",
             "morvane: 未知命令 bogus\n运行 'morvane --help' 查看用法。\n"),
            (["status", "extra"], "", 2, "err",
             "morvane: status takes no arguments\nTry 'morvane --help'.\n",
             "morvane: status 不带参数\n运行 'morvane --help' 查看用法。\n"),
            (["keypair"], "", 2, "err",
             "morvane: keypair needs one of: generate, recover\nTry 'morvane --help'.\n",
             "morvane: keypair 需要以下动作之一：generate, recover\n运行 'morvane --help' 查看用法。\n"),
            (["fingers", "list", "--timeout", "0"], "", 2, "err",
             "morvane: --timeout takes 1 to 3600 seconds\nTry 'morvane --help'.\n",
             "morvane: --timeout 的取值为 1 到 3600 秒\n运行 'morvane --help' 查看用法。\n"),
            (["status", "--frob"], "", 2, "err",
             "morvane: unknown option --frob\nTry 'morvane --help'.\n",
             "morvane: 未知选项 --frob\n运行 'morvane --help' 查看用法。\n"),
            (["fingers", "list"], "", 2, "err",
             "morvane: 2 keys are plugged in: %s, %s; choose one with --serial\n" % serials,
             "morvane: 插入了 2 个设备：%s, %s；请用 --serial 选择其中一个\n" % serials),
            (["fingers", "list", "--serial", "VKNOPE0001"], "", 3, "err",
             "morvane: no key with the serial VKNOPE0001 is plugged in\n",
             "morvane: 序列号为 VKNOPE0001 的设备未插入\n"),
            (["pin", "change", "--serial", self.second], "", 2, "err",
             "morvane: the PIN needs a terminal, or --pin-stdin\n",
             "morvane: 输入PIN码需要终端，或使用 --pin-stdin\n"),
            (["pin", "change", "--serial", self.second, "--pin-stdin"], "a\nb\n", 2, "err",
             "morvane: three PINs are needed: old, new, new again\n",
             "morvane: 需要三个PIN码：旧PIN码、新PIN码、再次输入的新PIN码\n"),
            (["pin", "change", "--serial", self.second, "--pin-stdin"], "7" * 1025 + "\n", 2,
             "err", "morvane: an input line is longer than 1024 bytes; refused\n",
             "morvane: 输入的一行超过 1024 字节，已拒绝\n"),
            (["status", "--serial", self.first], "", 0, "out",
             "key: %s\nPIN: factory default, 10 of 10 tries left\nkey pair: none\n"
             "age recipient: none\nfingerprints: 0\n" % self.first,
             "设备：%s\nPIN码：出厂默认，剩余 10 次重试机会（共 10 次）\n密钥对：无\n"
             "age 接收者：无\n指纹：0 个\n" % self.first),
        ]
        for language in ["en", "zh"]:
            self.d.set_language(language)
            for args, stdin, code, stream, english, chinese in cases:
                with self.subTest(language=language, args=args):
                    rc, out, err = self.d.morvane(*args, stdin=stdin)
                    self.assertEqual(rc, code, out + err)
                    self.assertEqual(out if stream == "out" else err,
                                     english if language == "en" else chinese)
            for command, english, chinese in [
                    ([], "Usage: morvane COMMAND [ACTION] [OPTIONS]\n",
                     "用法：morvane 命令 [动作] [选项]\n"),
                    (["keys"], "Usage: morvane keys [--json]\n", "用法：morvane keys [--json]\n")]:
                rc, out, _ = self.d.morvane(*command, "--help")
                self.assertEqual(out.splitlines(True)[0], english if language == "en" else chinese)

    def test_chinese_session(self):
        self.d.set_language("zh")
        t = Terminal(self.d, "pin", "change", "--serial", self.second)
        for prompt, pin in [("旧PIN码：", FACTORY_PIN), ("新PIN码：", PIN),
                            ("再次输入新PIN码：", PIN)]:
            t.expect(prompt)
            t.type(pin)
        rc, seen = t.finish()
        self.assertEqual(rc, 0, seen)
        self.assertIn("修改密码成功", seen)
        self.assertEqual(self.on_second("status")[1].splitlines()[1],
                         "PIN码：已修改，剩余 10 次重试机会（共 10 次）")

        rc, _, err = self.on_second("keypair", "generate", "--pin-stdin", stdin=PIN + "\n")
        self.assertEqual(rc, 0, err)
        rc, out, err = self.on_second("keypair", "generate", "--pin-stdin", stdin=PIN + "\n")
        self.assertEqual((rc, err.splitlines()[-1]),
                         (1, "morvane: 不在终端上；要替换密钥对，请加 --yes"))
        t = Terminal(self.d, "keypair", "recover", "--serial", self.second)
        t.expect("（y/N）")
        t.type("n")
        self.assertEqual(t.finish()[0], 1)

        p = self.d.start("fingers", "enrol", "thumb", "--serial", self.second, "--pin-stdin",
                         stdin=PIN + "\n")
        wait_for_line(p, "请按手指3秒后抬起！")
        for step in range(1, 5):
            self.wait_for_waiter(self.second)
            self.d.vkey("touch", "thumb", "--serial", self.second)
            wait_for_line(p, "第 %d 次按压，共 4 次" % step)
            self.d.vkey("lift", "--serial", self.second)
        out, err = finish(p, 20)
        self.assertEqual((p.returncode, out), (0, "0\n"), err)
        self.assertEqual(self.on_second("fingers", "list"), (0, "0\tthumb\t已绑定\n", ""))


if __name__ == "__main__":
    harness.BIN = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
