"""Faults a person meets: no key at the start, the key pulled out while the
authentication window waits, a wrong PIN until the key locks, and the daemon killed
during an enrolment."""

import time
import unittest

from e2e_steps import (NEW_PIN, change_factory_pin, enrol_crypto_finger, generate_key_pair,
                       records)
from e2e_support import AUTH_TITLE, INFO_TITLE, LOGON_SIZE, NAME_DIALOG_SIZE, TIME_FACTOR, Journey

WRONG_PIN = "wrong999"


def open_authentication(journey):
    """A first-used key, and the authentication window that creating a key pair opens."""
    world = journey.open_world()
    window = change_factory_pin(world)
    world.click_control(window, "keyCreateBtn")
    return world, world.wait_window(AUTH_TITLE[world.language], LOGON_SIZE, "the authentication window")


class NoKey(Journey):
    def test_connect_fail_box_once(self):
        world = self.open_world(start_tool=False)
        world.vkey("unplug", world.key()["serial"])
        world.start_tool()
        world.confirm_info("the box saying the connection to the key failed")
        # The box must not come back: watch a while for a second one.
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            world.check(not world.window_ids(INFO_TITLE), "a second connection-failure box")
            time.sleep(0.1)


class KeyPulledOut(Journey):
    def test_authentication_window_closes(self):
        world, logon = open_authentication(self)
        world.vkey("unplug", world.key()["serial"])
        world.wait_gone(logon, "the authentication window closes when the key is pulled out")
        self.assertFalse(world.key()["hasKeyPair"])


class WrongPin(Journey):
    def test_wrong_pin_until_locked(self):
        world, logon = open_authentication(self)
        tries = world.key()["pinRetriesLeft"]
        while tries > 0:
            world.type_text(logon, WRONG_PIN)
            world.key_press(logon, "Return")
            world.wait(lambda: world.key()["pinRetriesLeft"] == tries - 1, f"{tries - 1} tries left")
            tries -= 1
        key = world.key()
        self.assertEqual(key["pinRetriesLeft"], 0)
        self.assertFalse(key["hasKeyPair"])


class DaemonKilled(Journey):
    def test_tool_goes_on_after_restart(self):
        world = self.open_world()
        window = change_factory_pin(world)
        generate_key_pair(world, window)
        enrol_crypto_finger(world, window, "thumb", "thumb")
        before = world.key()

        world.click_control(window, "fpCryptoAddBtn")
        world.authenticate_with_pin(NEW_PIN)
        dialog = world.wait_window(AUTH_TITLE[world.language], NAME_DIALOG_SIZE, "the name dialog")
        world.click(dialog, world.at("checkFPNameEdit", "UICheckFPName"))
        world.type_text(dialog, "index")
        world.click(dialog, world.at("checkFPNameConfirmBtn", "UICheckFPName"))
        world.wait(lambda: world.key()["registering"]["running"] and world.key()["sensorWaiters"] > 0,
                   "the enrolment waits for a touch")
        world.tap("index")
        world.wait(lambda: world.key()["registering"]["accepted"] == 1, "the first touch taken")
        world.kill_daemon()
        world.start_daemon()

        # Nothing on the key is lost...
        after = world.key()
        self.assertEqual([r["name"] for r in after["records"]], ["thumb"])
        self.assertFalse(after["pinDefault"])
        self.assertEqual(after["publicKeyFingerprint"], before["publicKeyFingerprint"])
        # ...but the restart ended the user state the tool proved for this enrolment, as
        # pulling the key out would: the new daemon takes none of its touches, and the
        # tool ends the enrolment instead of ending as if it had succeeded...
        time.sleep(3.0 * TIME_FACTOR)
        after = world.key()
        self.assertFalse(after["registering"]["running"])
        self.assertEqual(after["sensorWaiters"], 0)
        self.assertEqual([r["name"] for r in records(world)], ["thumb"])
        self.assertFalse(world.window_ids(INFO_TITLE))
        # ...and a new enrolment through the page, with a new authentication, stores the
        # finger.
        enrol_crypto_finger(world, window, "index", "index")
        self.assertEqual(sorted(r["name"] for r in records(world)), ["index", "thumb"])


# The English window has its own layouts and titles; the daemon restart is left to the
# Chinese run, as its English steps are those of the fingerprint journey.
class NoKeyInEnglish(NoKey):
    language = "en"


class KeyPulledOutInEnglish(KeyPulledOut):
    language = "en"


class WrongPinInEnglish(WrongPin):
    language = "en"


if __name__ == "__main__":
    unittest.main()
