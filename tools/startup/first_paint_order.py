#!/usr/bin/env python3
"""Writes the link order files of the program and of libSKF.so: the functions each runs
from the program's start to its first painted window, so that the linker lays them out
together and the start pages in a few stretches of each file instead of all of it.

    tools/startup/first_paint_order.py BUILD_DIR

Starts the benchmark's key (bench_startup --hold: PIN changed, key pair, ten
fingerprints), runs the tool once under callgrind to its first paint, offscreen, and
writes MorvaneToolForWBF/startup/FirstPaint.order and vkey/skf/FirstPaint.order (mangled
names, sorted). Run it after a change that moves much start-up code; a stale list only
lays the code out less well (the linker skips names it does not find).
"""

import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUTPUTS = {
    "MorvaneToolForWBF": os.path.join(ROOT, "MorvaneToolForWBF/startup/FirstPaint.order"),
    "libSKF.so": os.path.join(ROOT, "vkey/skf/FirstPaint.order"),
}


def executed_functions(profile):
    """(object file, function) of every function with a cost in a callgrind profile."""
    objects, functions, found = {}, {}, set()
    current_object = None
    pattern = re.compile(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$")
    with open(profile, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            match = pattern.match(line.rstrip("\n"))
            if not match:
                continue
            kind, number, name = match.groups()
            if kind.endswith("ob"):
                if name:
                    objects[number] = name
                if kind == "ob":
                    current_object = objects[number]
            else:
                if name:
                    functions[number] = name
                if kind == "fn":
                    found.add((current_object, functions[number]))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bin_dir = os.path.join(os.path.abspath(sys.argv[1]), "bin")
    with tempfile.TemporaryDirectory() as work:
        hold = subprocess.Popen([os.path.join(bin_dir, "bench_startup"), "--hold"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            exports = hold.stdout.readline().split()
            env = dict(os.environ)
            for item in exports[1:]:
                key, _, value = item.partition("=")
                env[key] = value
            env.update(QT_QPA_PLATFORM="offscreen", MORVANE_EXIT_AFTER_FIRST_PAINT="1",
                       DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent/system_bus",
                       DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/session_bus")
            env.setdefault("XDG_RUNTIME_DIR", work)
            profile = os.path.join(work, "callgrind.out")
            subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no",
                            "--callgrind-out-file=" + profile,
                            os.path.join(bin_dir, "MorvaneToolForWBF")],
                           env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            hold.stdin.close()
            hold.wait(timeout=30)
        found = executed_functions(profile)
    for binary, output in OUTPUTS.items():
        names = sorted({name for obj, name in found
                        if obj and os.path.basename(obj) == binary and not name.startswith("0x")
                        and " " not in name and "(" not in name})
        with open(output, "w", encoding="utf-8") as out:
            out.write("\n".join(names) + "\n")
        print(f"{output}: {len(names)} functions")


if __name__ == "__main__":
    main()
