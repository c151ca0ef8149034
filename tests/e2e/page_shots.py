#!/usr/bin/env python3
"""Screenshots of every page and dialog a person sees, in both languages, and a pixel
comparison of two such sets. A developer tool, not a test: a refactoring that must not
change what the windows show is checked by shooting the build before it and the build
after it, then comparing the two folders.

    page_shots.py shoot BUILD_DIR OUT_DIR [--language zh|en]...
    page_shots.py compare BEFORE_DIR AFTER_DIR [--diff-dir DIR]

`shoot` runs the tool of BUILD_DIR/bin (MorvaneToolForWBF, vkeyd, vkey, libSKF.so) in a
private world (Xvfb, session bus, vkeyd on its own socket and state folder) and writes
one PNG per state, named LANGUAGE-NN-state.png, of the tool's window alone. `compare`
counts the differing pixels of each pair (ImageMagick `compare -metric AE`), prints a
table and exits 1 when any pair differs or is missing on one side.

Two runs of the same build give the same pixels:
- vkeyd runs with a small preloaded library whose RAND_bytes returns a fixed pattern, so
  the key's serial, its salts and a generated mnemonic are the same in every run;
- the pointer is parked outside the windows before each shot, so no control is hot and
  no tooltip shows;
- a caret blinks and the fingerprint animation cycles: each shot samples the window
  until no new image has appeared for a while and keeps, of the images seen in that
  last stretch, the one whose pixel hash sorts first. The animation's shots wait until
  every frame was seen.

Clicks land where this tree's layout files (MorvaneToolForWBF/res) place the controls,
so an older build is shot correctly only while its layouts are the same. Both languages
take about three minutes, and the result means something only against a reference set,
hence no CTest entry.

Needs Xvfb, xdotool, xclip, dbus-daemon, ImageMagick and a C compiler (for the library).
"""

import argparse
import hashlib
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_support  # noqa: E402
from vkeyd_harness import Vkeyd  # noqa: E402
from e2e_steps import NEW_PIN, mnemonic_words, records  # noqa: E402
from e2e_support import (AUTH_TITLE, INFO_TITLE, LOGON_SIZE, NAME_DIALOG_SIZE,  # noqa: E402
                         QUESTION_TITLE, World, run)

WRONG_PIN = "wrong999"
# The fingerprint animation of the authentication window has this many frames.
ANIMATION_FRAMES = 8
# Longer than one blink of a caret, so that both of its looks are seen.
QUIET_SECONDS = 1.3
SAMPLE_LIMIT_SECONDS = 15.0
# A spot of the 1280x800 screen that no window covers.
POINTER_PARK = (1279, 799)

FIXED_RANDOM_SOURCE = r"""
/* Fixed "random" bytes for a key whose every run must look the same. */
int RAND_bytes(unsigned char *buf, int num) {
  for (int i = 0; i < num; ++i) buf[i] = (unsigned char)(0x3C + 29 * i);
  return 1;
}
int RAND_priv_bytes(unsigned char *buf, int num) { return RAND_bytes(buf, num); }
"""
# The serial that vkeyd makes from those bytes ("VK" and the first five as hex).
FIXED_SERIAL = "VK" + "".join(f"{(0x3C + 29 * i) & 0xFF:02X}" for i in range(5))


def build_fixed_random(folder):
    source = os.path.join(folder, "fixed_random.c")
    library = os.path.join(folder, "libfixed_random.so")
    with open(source, "w", encoding="utf-8") as f:
        f.write(FIXED_RANDOM_SOURCE)
    run(["cc", "-shared", "-fPIC", "-O1", "-o", library, source])
    return library


class ShotWorld(World):
    """The e2e world whose daemon draws its random bytes from the fixed library."""

    def __init__(self, language, fixed_random, out_dir, taken, **kwargs):
        self.fixed_random = fixed_random
        self.out_dir = out_dir
        # Names of the shots of this language so far, shared by its worlds.
        self.taken = taken
        super().__init__(language=language, **kwargs)

    def start_daemon(self):
        env = self.env()
        env["LD_PRELOAD"] = self.fixed_random
        self.daemon = Vkeyd(e2e_support.BIN_DIR, self.socket, self.state, env, self.daemon_log)
        self.wait(lambda: os.path.exists(self.socket) and self.vkey("status", check=False).returncode == 0,
                  "vkeyd answers on its socket")
        serial = self.key()["serial"]
        self.check(serial == FIXED_SERIAL, f"the key's serial {serial} is not the fixed {FIXED_SERIAL}")

    # ---- shots -------------------------------------------------------------------

    def park_pointer(self):
        run(["xdotool", "mousemove", str(POINTER_PARK[0]), str(POINTER_PARK[1])], env=self.env())
        self.pointer = None

    def grab(self, window):
        """The window's pixels as a PPM image (no dates or names inside)."""
        result = subprocess.run(["import", "-window", window, "ppm:-"], env=self.env(),
                                capture_output=True, timeout=30 * e2e_support.TIME_FACTOR)
        if result.returncode != 0 or not result.stdout:
            raise self.report(f"import of window {window} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout

    def settled_image(self, window, frames):
        """Samples the window until no new image appeared for QUIET_SECONDS (and, for an
        animation, until all its frames were seen lately); returns, of the images seen
        lately and more than once (a look caught mid-repaint is seen once), the one
        whose hash sorts first."""
        images, seen, last_seen = {}, {}, {}
        first_new = started = time.monotonic()
        lately = QUIET_SECONDS * max(1, frames // 2)
        while True:
            image = self.grab(window)
            now = time.monotonic()
            digest = hashlib.sha256(image).hexdigest()
            if digest not in images:
                images[digest] = image
                first_new = now
            seen[digest] = seen.get(digest, 0) + 1
            last_seen[digest] = now
            looks = [d for d, t in last_seen.items() if now - t <= lately and seen[d] > 1]
            if now - first_new >= QUIET_SECONDS and len(looks) >= frames:
                return images[min(looks)], len(looks)
            if now - started > SAMPLE_LIMIT_SECONDS * e2e_support.TIME_FACTOR:
                raise self.report(f"window {window} did not settle: {len(looks)} looks of {frames}")
            time.sleep(0.05)

    def shoot(self, window, name, frames=1):
        self.park_pointer()
        time.sleep(0.3)
        image, looks = self.settled_image(window, frames)
        path = os.path.join(self.out_dir, f"{self.language}-{len(self.taken) + 1:02d}-{name}.png")
        # No date or time chunks, so that equal pixels give equal files.
        subprocess.run(["convert", "ppm:-", "-define", "png:exclude-chunks=date,time", path],
                       input=image, check=True, env=self.env())
        self.taken.append(os.path.basename(path))
        print(f"  {os.path.basename(path)}  ({looks} look{'s' if looks != 1 else ''})", flush=True)

    def shoot_main(self, name):
        self.shoot(self.main_window(), name)

    def info_box(self, what):
        return self.wait_window(INFO_TITLE, what=what)

    def dismiss(self, box, key, what):
        self.key_press(box, key)
        self.wait_gone(box, f"{what} closes")


def logon_window(world):
    return world.wait_window(AUTH_TITLE[world.language], LOGON_SIZE, "the authentication window")


def type_pin_and_verify(world, logon, pin):
    world.focus(logon)
    world.key_press(logon, "ctrl+a")
    world.type_text(logon, pin)
    world.key_press(logon, "Return")
    world.wait_gone(logon, "the authentication window accepts the PIN")


def shoot_without_key(world):
    world.vkey("unplug", world.key()["serial"])
    world.start_tool()
    box = world.info_box("the box saying the connection failed")
    world.shoot(box, "no-key-box")
    world.dismiss(box, "Return", "the connection box")
    world.shoot_main("no-key-window")


def shoot_first_use_and_key_pair(world):
    window = world.main_window()
    world.wait(lambda: world.key()["pinDefault"], "a key with the factory PIN")
    world.shoot(window, "first-use-pin-page")
    world.click_control(window, "pinNewEdit")
    world.type_text(window, NEW_PIN)
    world.click_control(window, "pinConfirmEdit")
    world.type_text(window, NEW_PIN)
    world.shoot(window, "first-use-pin-typed")
    world.click_control(window, "pinChangeMyBtn")
    box = world.info_box("the box saying the PIN changed")
    world.shoot(box, "pin-changed-box")
    world.dismiss(box, "Return", "the PIN box")
    world.wait(lambda: not world.key()["pinDefault"], "the PIN changed on the key")
    world.shoot(window, "key-page-first-time")

    # Generate: authentication in both modes on the way.
    world.click_control(window, "keyCreateBtn")
    logon = logon_window(world)
    world.shoot(logon, "auth-pin")
    world.type_text(logon, WRONG_PIN)
    world.key_press(logon, "Return")
    world.wait(lambda: world.key()["pinRetriesLeft"] == world.key()["pinMaxRetries"] - 1, "one try used")
    world.shoot(logon, "auth-pin-wrong")
    world.key_press(logon, "ctrl+shift+f")
    world.wait(lambda: world.key()["sensorWaiters"] > 0, "the match waits on the sensor")
    world.shoot(logon, "auth-fingerprint", frames=ANIMATION_FRAMES)
    world.key_press(logon, "ctrl+shift+f")
    world.wait(lambda: world.key()["sensorWaiters"] == 0, "the match stopped")
    world.shoot(logon, "auth-pin-after-fingerprint")
    type_pin_and_verify(world, logon, NEW_PIN)
    world.wait(lambda: world.key()["hasKeyPair"], "the key pair on the key")
    words = world.wait(lambda: mnemonic_words(world.clipboard()), "twelve words on the clipboard")
    world.shoot(window, "key-page-generated")

    # A second generation is asked about first; the answer here is no.
    world.click_control(window, "keyCreateBtn")
    question = world.wait_window(QUESTION_TITLE, what="the question before generating again")
    world.shoot(question, "generate-again-question")
    world.dismiss(question, "Escape", "the question")

    # Recover from the words just made: the same key pair again.
    world.clear_text_box(window, "keyMnemonicRichEdit")
    world.type_text(window, " ".join(words))
    world.shoot(window, "key-page-recover-typed")
    world.click_control(window, "keyRecoverBtn")
    question = world.wait_window(QUESTION_TITLE, what="the question before recovering")
    world.shoot(question, "recover-question")
    world.dismiss(question, "Return", "the question")
    type_pin_and_verify(world, logon_window(world), NEW_PIN)
    box = world.info_box("the box saying the key pair was recovered")
    world.shoot(box, "recovered-box")
    world.dismiss(box, "Return", "the recovered box")
    world.shoot(window, "key-page-after-recover")

    world.click_control(window, "pinOption")
    world.shoot(window, "pin-page")
    return window


def enrol_taps(world, kind, finger, shots=None):
    """Taps the finger once per touch the key asks for, shooting the window before the
    touches named in `shots` (touch number: shot name). `kind` is "registering" for an
    encryption fingerprint, "capturing" for a login one."""
    shots = shots or {}
    count = world.key()["enrollCount" if kind == "registering" else "captureCount"]
    for touch in range(count):
        def waits_for_this_touch():
            key = world.key()
            return key[kind]["running"] and key[kind]["accepted"] == touch and key["sensorWaiters"] > 0
        world.wait(waits_for_this_touch, f"the enrolment waits for touch {touch + 1}")
        if touch in shots:
            world.shoot(world.main_window(), shots[touch])
        world.tap(finger)
    world.wait(lambda: not world.key()[kind]["running"], "the enrolment ended")


def enrol_crypto(world, window, name, finger, shoot_progress):
    world.click_control(window, "fpCryptoAddBtn")
    type_pin_and_verify(world, logon_window(world), NEW_PIN)
    dialog = world.wait_window(AUTH_TITLE[world.language], NAME_DIALOG_SIZE, "the name dialog")
    if shoot_progress:
        world.shoot(dialog, "name-dialog")
    world.click(dialog, world.at("checkFPNameEdit", "UICheckFPName"))
    world.key_press(dialog, "ctrl+a")
    world.type_text(dialog, name)
    if shoot_progress:
        world.shoot(dialog, "name-dialog-typed")
    world.click(dialog, world.at("checkFPNameConfirmBtn", "UICheckFPName"))
    world.wait_gone(dialog, "the name dialog closes")
    shots = {0: "crypto-enrol-first-touch", 1: "crypto-enrol-second-touch"} if shoot_progress else None
    enrol_taps(world, "registering", finger, shots)
    world.wait(lambda: any(r["name"] == name for r in records(world)), f"the record '{name}' on the key")


def shoot_fingerprints(world, window):
    world.click_control(window, "fpCryptoOption")
    world.shoot(window, "crypto-page-empty")
    enrol_crypto(world, window, "thumb", "thumb", shoot_progress=True)
    world.shoot(window, "crypto-page-one")
    enrol_crypto(world, window, "index", "index", shoot_progress=False)
    world.shoot(window, "crypto-page-two")

    world.click_control(window, "fpWBFOption")
    world.shoot(window, "login-page-before")
    world.click_control(window, "fpWbfAddBtn")
    type_pin_and_verify(world, logon_window(world), NEW_PIN)
    enrol_taps(world, "capturing", "ring", {0: "login-enrol-first-touch", 1: "login-enrol-second-touch"})
    world.wait(lambda: len(records(world)) == 3, "the login record on the key")
    world.shoot(window, "login-page-one")

    # The login box of a row refuses every click with a message.
    world.click_row(window, "fpWBFList", "fpItemWBFCheckBox", row=0)
    box = world.info_box("the box refusing the login setting")
    world.shoot(box, "login-box-refused")
    world.dismiss(box, "Return", "the refusal box")
    world.shoot(window, "login-page-after-refusal")
    world.click_control(window, "fpCryptoOption")
    world.shoot(window, "crypto-page-three")


def shoot_language(language, out_dir, fixed_random):
    print(f"{language}:", flush=True)
    taken = []
    world = ShotWorld(language, fixed_random, out_dir, taken, start_tool=False)
    try:
        shoot_without_key(world)
    finally:
        world.close()
    world = ShotWorld(language, fixed_random, out_dir, taken, start_tool=True)
    try:
        window = shoot_first_use_and_key_pair(world)
        shoot_fingerprints(world, window)
    finally:
        world.close()


def shoot(args):
    bin_dir = os.path.join(os.path.abspath(args.build_dir), "bin")
    for program in ("MorvaneToolForWBF", "vkeyd", "vkey", "libSKF.so"):
        if not os.path.exists(os.path.join(bin_dir, program)):
            sys.exit(f"{bin_dir} has no {program}")
    e2e_support.BIN_DIR = bin_dir
    os.makedirs(args.out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="page-shots-") as scratch:
        fixed_random = build_fixed_random(scratch)
        for language in args.language or ["zh", "en"]:
            shoot_language(language, os.path.abspath(args.out_dir), fixed_random)
    return 0


def image_size(path):
    return subprocess.run(["identify", "-format", "%wx%h", path], capture_output=True, text=True,
                          check=True).stdout.strip()


def pixels_differing(first, second, diff_path):
    # compare looks for a smaller image inside a larger one: sizes are told apart first.
    sizes = image_size(first), image_size(second)
    if sizes[0] != sizes[1]:
        return None, f"sizes differ, {sizes[0]} and {sizes[1]}"
    result = subprocess.run(["compare", "-metric", "AE", first, second, diff_path or "null:"],
                            capture_output=True, text=True)
    # compare prints the count on stderr; exit 2 means it could not compare (other sizes).
    if result.returncode == 2:
        return None, result.stderr.strip().splitlines()[-1] if result.stderr.strip() else "error"
    return int(float(result.stderr.split()[0])), ""


def compare(args):
    before = {f for f in os.listdir(args.before) if f.endswith(".png")}
    after = {f for f in os.listdir(args.after) if f.endswith(".png")}
    if args.diff_dir:
        os.makedirs(args.diff_dir, exist_ok=True)
    names = sorted(before | after)
    width = max((len(n) for n in names), default=4)
    print(f"{'shot':<{width}}  pixels differing")
    differing = 0
    for name in names:
        if name not in before or name not in after:
            print(f"{name:<{width}}  missing in {'before' if name not in before else 'after'}")
            differing += 1
            continue
        diff_path = os.path.join(args.diff_dir, name) if args.diff_dir else None
        count, error = pixels_differing(os.path.join(args.before, name), os.path.join(args.after, name),
                                        diff_path)
        if count is None:
            print(f"{name:<{width}}  not comparable: {error}")
            differing += 1
            continue
        print(f"{name:<{width}}  {count}")
        if count:
            differing += 1
        elif diff_path:
            os.remove(diff_path)
    print(f"{len(names)} shots, {differing} differ")
    return 1 if differing or not names else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    shoot_parser = sub.add_parser("shoot", help="shoot every page of BUILD_DIR's tool into OUT_DIR")
    shoot_parser.add_argument("build_dir")
    shoot_parser.add_argument("out_dir")
    shoot_parser.add_argument("--language", action="append", choices=["zh", "en"])
    compare_parser = sub.add_parser("compare", help="count differing pixels of two shot folders")
    compare_parser.add_argument("before")
    compare_parser.add_argument("after")
    compare_parser.add_argument("--diff-dir", help="where to write a difference image of each differing pair")
    args = parser.parse_args()
    return shoot(args) if args.command == "shoot" else compare(args)


if __name__ == "__main__":
    sys.exit(main())
