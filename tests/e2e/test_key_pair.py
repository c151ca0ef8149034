"""Key pair: generate it, read the mnemonic from the clipboard, then recover it through
the recover button on a second key while the first is pulled out; both keys end with
the same public key."""

import unittest

from e2e_steps import FACTORY_PIN, change_factory_pin, generate_key_pair
from e2e_support import QUESTION_TITLE, Journey


class KeyPair(Journey):
    def test_generate_then_recover_on_second_key(self):
        world = self.open_world()
        window = change_factory_pin(world)
        first = world.key()["serial"]
        words = generate_key_pair(world, window)
        first_public = world.key(first)["publicKeyFingerprint"]
        self.assertTrue(first_public)

        second = world.vkey("new").stdout.strip()
        self.assertNotEqual(second, first)
        world.vkey("unplug", first)
        self.assertFalse(world.key(second)["hasKeyPair"])

        world.clear_text_box(window, "keyMnemonicRichEdit")
        world.type_text(window, " ".join(words))
        world.click_control(window, "keyRecoverBtn")
        # The window knows a key pair was there: it asks before replacing it.
        question = world.wait_window(QUESTION_TITLE, what="the question before recovering")
        world.key_press(question, "Return")
        world.wait_gone(question, "the question closes")
        world.authenticate_with_pin(FACTORY_PIN)
        world.confirm_info("the box saying the key pair was recovered")
        world.wait(lambda: world.key(second)["hasKeyPair"], "the key pair on the second key")
        self.assertEqual(world.key(second)["publicKeyFingerprint"], first_public)


# The English window places its controls and rows after its own layouts.
class KeyPairInEnglish(KeyPair):
    language = "en"


if __name__ == "__main__":
    unittest.main()
