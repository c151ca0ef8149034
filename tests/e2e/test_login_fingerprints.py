"""Login fingerprints: enrol one through the system-login page with taps; the record
on the key is a login record owned by this user; the clear button removes them all."""

import os
import unittest

from e2e_steps import NEW_PIN, change_factory_pin, generate_key_pair, records, tap_enrolment
from e2e_support import Journey

FP_ATTR_WBF = 0x4


def user_sid_forms():
    """This user's identity as the key may print it: the SID S-1-22-1-uid, as text or
    as the hex of its bytes."""
    uid = os.getuid()
    raw = bytes([1, 2, 0, 0, 0, 0, 0, 22, 1, 0, 0, 0]) + uid.to_bytes(4, "little")
    return {f"S-1-22-1-{uid}", raw.hex(), raw.hex().upper()}


class LoginFingerprints(Journey):
    def test_enrol_then_clear_all(self):
        world = self.open_world()
        window = change_factory_pin(world)
        generate_key_pair(world, window)
        world.click_control(window, "fpWBFOption")
        world.click_control(window, "fpWbfAddBtn")
        world.authenticate_with_pin(NEW_PIN)
        tap_enrolment(world, "capturing", "index")
        world.wait(lambda: records(world), "the login record on the key")
        (record,) = records(world)
        self.assertTrue(record["attr"] & FP_ATTR_WBF, record)
        self.assertIn(record["owner"], user_sid_forms(), record)

        world.click_control(window, "fpWbfClearBtn")
        world.authenticate_with_pin(NEW_PIN)
        world.wait(lambda: records(world) == [], "every login record cleared")


# The English window places its controls and rows after its own layouts.
class LoginFingerprintsInEnglish(LoginFingerprints):
    language = "en"


if __name__ == "__main__":
    unittest.main()
