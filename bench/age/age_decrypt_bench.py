"""Decrypting through age-plugin-morvane against age's own X25519 identity.

Prints, for a 100 MB file (MB = 2**20 bytes), the median time of `age -d` through the
plugin with a bound finger already resting on the sensor and of `age -d` with an
X25519 identity, their ratio (goal: at most 1.05), the plugin's own time from its
start to the file key, driven through identity-v1 as age drives it (goal: below
10 ms), and the time of `age-plugin-morvane --list` (goal: below 10 ms). A missed goal
is named in the last line and makes the exit status 1. A real vkeyd on a temporary
socket serves the key.

The processors of a virtual machine can differ much in speed, and one decryption
follows the processor it lands on. So the runs go on one processor at a time, every
processor in turn with RUNS rounds (9), each round one decryption of each kind in
alternating order, and the ratio is the median of the ratios within a round.

Run as: python3 bench/age/age_decrypt_bench.py build/bin [SIZE_MB] [RUNS]
"""
import os
import statistics
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "harness"))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "age"))
import morvane_harness  # noqa: E402
import age_plugin_test as harness  # noqa: E402


def timed(w, *args):
    start = time.perf_counter()
    r = w.run(*args, timeout=600)
    elapsed = time.perf_counter() - start
    if r.returncode != 0:
        raise SystemExit("failed: %s: %s" % (args, r.stderr.decode()))
    return elapsed


def plugin_time_to_file_key(w, identity, cipher):
    """From the plugin's start to the file key it sends, with the finger in place."""
    args, body = harness.our_stanza(cipher)
    start = time.perf_counter()
    plugin = harness.PluginSession(w)
    plugin.send(["add-identity", identity])
    plugin.send(["recipient-stanza", "0", "morvane-sm2"] + args, body)
    plugin.send(["done"])
    while True:
        command, _ = plugin.read()
        if command[0] == "file-key":
            elapsed = time.perf_counter() - start
            plugin.send(["ok"])
            break
        if command[0] in ("error", "done"):
            raise SystemExit("the plugin sent no file key: %s" % command)
        plugin.send(["ok"])  # the message asking for a touch
    plugin.read()
    plugin.proc.wait(20)
    for stream in (plugin.proc.stdin, plugin.proc.stdout, plugin.proc.stderr):
        stream.close()
    return elapsed


RATIO_GOAL = 1.05
FILE_KEY_GOAL_MS = 10.0
LIST_GOAL_MS = 10.0


def plugin_list_time(w):
    """From the start of `age-plugin-morvane --list` to its end."""
    start = time.perf_counter()
    r = w.plugin("--list")
    elapsed = time.perf_counter() - start
    if r[0] != 0:
        raise SystemExit("age-plugin-morvane --list failed: %s" % r[2])
    return elapsed


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    size_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    morvane_harness.BIN = harness.BIN = bin_dir
    w = harness.World()
    try:
        harness.prepare_key(w)
        (identity,), (recipient,) = harness.names(w)
        ids = harness.write_identity(w, "id.txt", identity)
        x25519 = w.path("x25519.key")
        w.run("age-keygen", "-o", x25519)
        r_x = w.run("age-keygen", "-y", x25519).stdout.decode().strip()

        plain = w.path("plain")
        with open(plain, "wb") as f:
            for _ in range(size_mb):
                f.write(os.urandom(1 << 20))
        ours, theirs = w.path("ours.age"), w.path("x25519.age")
        w.run("age", "-r", recipient, "-o", ours, plain)
        w.run("age", "-r", r_x, "-o", theirs, plain)

        # A placement serves one match: the finger is placed afresh before each timed run,
        # outside the time, so that the key finds it already resting.
        def place():
            w.vkey("lift")
            w.vkey("touch", "thumb")

        def through_plugin():
            place()
            return timed(w, "age", "-d", "-i", ids, "-o", os.devnull, ours)

        def with_x25519():
            return timed(w, "age", "-d", "-i", x25519, "-o", os.devnull, theirs)

        plugin_runs, x25519_runs, ratios, key_runs, list_runs = [], [], [], [], []
        processors = sorted(os.sched_getaffinity(0))
        for processor in processors:
            # The programs started from here on run on this processor; the daemon, started
            # before, runs where the system puts it.
            os.sched_setaffinity(0, {processor})
            for round_index in range(runs):
                if round_index % 2 == 0:
                    plugin_s, x25519_s = through_plugin(), with_x25519()
                else:
                    x25519_s = with_x25519()
                    plugin_s = through_plugin()
                plugin_runs.append(plugin_s)
                x25519_runs.append(x25519_s)
                ratios.append(plugin_s / x25519_s)
                place()
                key_runs.append(plugin_time_to_file_key(w, identity, ours))
                list_runs.append(plugin_list_time(w))
        os.sched_setaffinity(0, set(processors))
        w.vkey("lift")
        plugin_s = statistics.median(plugin_runs)
        x25519_s = statistics.median(x25519_runs)
        key_ms = statistics.median(key_runs) * 1000
        list_ms = statistics.median(list_runs) * 1000
        ratio = statistics.median(ratios)
        print("file: %d MB, %d rounds on each of %d processors, medians, load %.2f %.2f %.2f" %
              ((size_mb, runs, len(processors)) + os.getloadavg()))
        print("age -d through age-plugin-morvane (finger resting): %.3f s" % plugin_s)
        print("age -d with an X25519 identity:                     %.3f s" % x25519_s)
        print("ratio (median within a round): %.3f (goal <= %.2f)" % (ratio, RATIO_GOAL))
        print("plugin, start to file key: %.1f ms (goal < %.0f ms)" % (key_ms, FILE_KEY_GOAL_MS))
        print("plugin --list: %.1f ms (goal < %.0f ms)" % (list_ms, LIST_GOAL_MS))
        missed = []
        if ratio > RATIO_GOAL:
            missed.append("ratio %.3f > %.2f" % (ratio, RATIO_GOAL))
        if key_ms >= FILE_KEY_GOAL_MS:
            missed.append("start to file key %.1f ms >= %.0f ms" % (key_ms, FILE_KEY_GOAL_MS))
        if list_ms >= LIST_GOAL_MS:
            missed.append("--list %.1f ms >= %.0f ms" % (list_ms, LIST_GOAL_MS))
        if missed:
            print("FAILED: goal missed: " + "; ".join(missed))
            return 1
        print("ok: every figure within its goal")
        return 0
    finally:
        w.stop()


if __name__ == "__main__":
    sys.exit(main())
