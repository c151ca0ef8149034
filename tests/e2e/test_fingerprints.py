"""Encryption fingerprints: enrol "thumb" with four taps (authentication by PIN, then
the name dialog), see the record on the key, unbind and bind it again with its check
box, then delete it; each action authenticated by the PIN."""

import unittest

from e2e_steps import NEW_PIN, change_factory_pin, enrol_crypto_finger, generate_key_pair, records
from e2e_support import Journey

FP_ATTR_CRYPTO = 0x1


class Fingerprints(Journey):
    def test_enrol_bind_delete(self):
        world = self.open_world()
        window = change_factory_pin(world)
        generate_key_pair(world, window)
        record = enrol_crypto_finger(world, window, "thumb", "thumb")
        self.assertTrue(record["attr"] & FP_ATTR_CRYPTO, record)
        self.assertFalse(world.key()["registering"]["running"])

        # The row's check box toggles the binding; each toggle asks who is there.
        world.click_row(window, "fpCryptoList", "fpItemCryptCheckBox")
        world.authenticate_with_pin(NEW_PIN)
        world.wait(lambda: not records(world)[0]["attr"] & FP_ATTR_CRYPTO, "the record unbound")
        world.click_row(window, "fpCryptoList", "fpItemCryptCheckBox")
        world.authenticate_with_pin(NEW_PIN)
        world.wait(lambda: records(world)[0]["attr"] & FP_ATTR_CRYPTO, "the record bound again")

        world.click_row(window, "fpCryptoList", "fpItemDeleteBtn")
        world.authenticate_with_pin(NEW_PIN)
        world.wait(lambda: records(world) == [], "the record deleted from the key")


# The English window places its controls and rows after its own layouts.
class FingerprintsInEnglish(Fingerprints):
    language = "en"


if __name__ == "__main__":
    unittest.main()
