"""First use: the tool opens on the PIN page with the factory PIN filled in and
locked; a new PIN typed through the keyboard replaces it and the window moves on
to the key-pair page."""

import unittest

from e2e_steps import NEW_PIN, change_factory_pin
from e2e_support import Journey


class FirstUse(Journey):
    def test_new_pin_then_key_page(self):
        for language in ("zh", "en"):
            with self.subTest(language=language):
                self.first_use(language)

    def first_use(self, language):
        world = self.open_world(language=language)
        window = change_factory_pin(world)
        key = world.key()
        self.assertFalse(key["pinDefault"])
        self.assertEqual(key["pinRetriesLeft"], key["pinMaxRetries"])
        # Only the key-pair page has a button at this spot: the authentication window
        # that opens proves the window moved there.
        world.click_control(window, "keyCreateBtn")
        world.authenticate_with_pin(NEW_PIN)
        world.wait(lambda: world.key()["hasKeyPair"], "the key pair made with the new PIN")


if __name__ == "__main__":
    unittest.main()
