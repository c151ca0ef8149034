"""Authentication by a bound fingerprint: Ctrl+Shift+F as the window opens and a tap of
the enrolled finger prove the user, first for generating a key pair again, then for deleting the
fingerprint's row."""

import unittest

from e2e_steps import change_factory_pin, enrol_crypto_finger, generate_key_pair, records
from e2e_support import QUESTION_TITLE, Journey


class FingerprintAuthentication(Journey):
    def test_finger_proves_the_user(self):
        world = self.open_world()
        window = change_factory_pin(world)
        generate_key_pair(world, window)
        first_key = world.key()["publicKeyFingerprint"]
        enrol_crypto_finger(world, window, "thumb", "thumb")

        world.click_control(window, "keyOption")
        world.click_control(window, "keyCreateBtn")
        question = world.wait_window(QUESTION_TITLE, what="the question before replacing the key pair")
        world.key_press(question, "Return")
        world.wait_gone(question, "the question closes")
        world.authenticate_with_finger("thumb")
        world.wait(lambda: world.key()["publicKeyFingerprint"] not in ("", first_key),
                   "a new key pair after the finger")

        world.click_control(window, "fpCryptoOption")
        world.click_row(window, "fpCryptoList", "fpItemDeleteBtn")
        world.authenticate_with_finger("thumb")
        world.wait(lambda: records(world) == [], "the record deleted after the finger")


if __name__ == "__main__":
    unittest.main()
