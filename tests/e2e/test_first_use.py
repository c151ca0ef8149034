"""First use: the tool opens on the PIN page with the factory PIN filled in and
locked; a new PIN typed through the keyboard replaces it and the window moves on
to the key-pair page."""

import unittest

from e2e_support import AUTH_TITLE, LOGON_SIZE, Journey

NEW_PIN = "abc12345"


def change_factory_pin(world, new_pin=NEW_PIN):
    window = world.main_window()
    world.check(world.key()["pinDefault"], "a fresh key has the factory PIN")
    # The old PIN field is filled and disabled: a click there must not take typing.
    world.click_control(window, "pinOldEdit")
    world.type_text(window, "zz")
    world.click_control(window, "pinNewEdit")
    world.type_text(window, new_pin)
    world.click_control(window, "pinConfirmEdit")
    world.type_text(window, new_pin)
    world.click_control(window, "pinChangeMyBtn")
    world.confirm_info("the box saying the PIN changed")
    world.wait(lambda: not world.key()["pinDefault"], "the key's PIN is no longer the default")
    return window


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
        logon = world.wait_window(AUTH_TITLE[language], LOGON_SIZE, "authentication for Generate Key Pair")
        world.type_text(logon, NEW_PIN)
        world.key_press(logon, "Return")
        world.wait(lambda: world.key()["hasKeyPair"], "the key pair made with the new PIN")


if __name__ == "__main__":
    unittest.main()
