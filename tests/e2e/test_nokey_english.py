"""The "-nokey" option in the English tool: with a key pair already on the key, the
tool started with -nokey generates a new one without asking first."""

import unittest

from e2e_steps import NEW_PIN, change_factory_pin, generate_key_pair
from e2e_support import AUTH_TITLE, LOGON_SIZE, QUESTION_TITLE, Journey


class NoKeyOptionInEnglish(Journey):
    language = "en"

    def test_generate_without_question(self):
        world = self.open_world()
        window = change_factory_pin(world)
        generate_key_pair(world, window)
        first_public = world.key()["publicKeyFingerprint"]
        world.stop_tool()

        world.start_tool("-nokey")
        window = world.main_window()
        world.click_control(window, "keyOption")
        world.click_control(window, "keyCreateBtn")
        # Told there is no key pair, the window goes straight to authentication.
        world.wait(lambda: world.window_ids(QUESTION_TITLE) or
                   any(world.window_size(w) == LOGON_SIZE for w in world.window_ids(AUTH_TITLE["en"])),
                   "a window after Generate Key Pair")
        world.check(not world.window_ids(QUESTION_TITLE), "no question with -nokey")
        world.authenticate_with_pin(NEW_PIN)
        world.wait(lambda: world.key()["publicKeyFingerprint"] not in ("", first_public),
                   "a new key pair")


if __name__ == "__main__":
    unittest.main()
