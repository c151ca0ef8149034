"""The bash completion of morvane and vkey, driven by bash itself: the file is sourced,
`complete -p` shows what it registered, and its function fills COMPREPLY for a command
line as bash would hand it over. Serials and record ids come from a real vkeyd.

Run as: completion_test.py BIN_DIR SOURCE_DIR [unittest names...]
"""
import os
import shlex
import subprocess
import sys
import unittest

from morvane_test import CliCase  # also puts tests/harness on the path
import morvane_harness as harness  # noqa: E402
from morvane_harness import PIN  # noqa: E402

SOURCE = None


def complete(d, program, line):
    """The words bash's completion offers for `line` (the cursor at its end)."""
    words = shlex.split(line) + ([""] if line.endswith(" ") or not line else [])
    script = os.path.join(SOURCE, "packaging", "completion", program + ".bash")
    shell = ("source %s && complete -p %s && COMP_WORDS=(%s) && COMP_CWORD=%d && _%s && "
             'printf "%%s\\n" "${COMPREPLY[@]}"'
             % (shlex.quote(script), program, " ".join(shlex.quote(w) for w in [program] + words),
                len(words), program))
    env = dict(d.env, PATH=harness.BIN + os.pathsep + d.env["PATH"])
    r = subprocess.run(["bash", "--norc", "--noprofile", "-c", shell], env=env,
                       capture_output=True, text=True, timeout=60 * harness.TIME_FACTOR)
    if r.returncode != 0:
        raise AssertionError("bash: %s%s" % (r.stdout, r.stderr))
    registered, *offered = r.stdout.splitlines()
    if registered != "complete -F _%s %s" % (program, program):
        raise AssertionError(registered)
    return sorted(w for w in offered if w)


class Completion(CliCase):
    def test_morvane_and_vkey_complete_commands_serials_and_ids(self):
        self.first_use()
        self.enrol("thumb")
        self.enrol("index")
        first = self.d.key()["serial"]
        second = self.d.vkey("new").strip()
        for line, expected in [
            ("", ["fingers", "keypair", "keys", "login-fingers", "pin", "status"]),
            ("key", ["keypair", "keys"]),
            ("fingers ", ["bind", "delete", "enrol", "list", "unbind"]),
            ("login-fingers ", ["clear", "enrol", "list", "register"]),
            ("login-fingers register --user roo", ["root"]),
            ("status --", ["--help", "--json", "--serial"]),
            ("status --serial ", sorted([first, second])),
            ("fingers delete --serial %s " % first, ["0", "1"]),
            ("fingers --serial %s unbind " % first, ["0", "1"]),
            ("fingers bind --serial %s " % second, []),
        ]:
            with self.subTest(line=line):
                self.assertEqual(complete(self.d, "morvane", line), expected)
        # with a choice in the environment, as morvane itself takes it
        self.d.env["MORVANE_SERIAL"] = first
        self.assertEqual(complete(self.d, "morvane", "fingers delete "), ["0", "1"])
        del self.d.env["MORVANE_SERIAL"]

        self.d.vkey("unplug", second)
        for line, expected in [
            ("", ["help", "lift", "new", "plug", "reset", "status", "tap", "touch", "unplug"]),
            ("plug ", [second]),
            ("unplug ", [first]),
            ("reset ", sorted([first, second])),
            ("touch --serial ", [first]),
            ("tap th", ["thumb"]),
            ("new --", ["--captures", "--enroll-count", "--help", "--json", "--vid"]),
        ]:
            with self.subTest(line=line):
                self.assertEqual(complete(self.d, "vkey", line), expected)


if __name__ == "__main__":
    harness.BIN = sys.argv[1]
    SOURCE = sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
