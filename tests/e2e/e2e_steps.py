"""Steps that several journeys take on the way to what they prove."""

from e2e_support import AUTH_TITLE, NAME_DIALOG_SIZE

NEW_PIN = "abc12345"
FACTORY_PIN = "740352"


def records(world, serial=None):
    return world.key(serial)["records"]


def change_factory_pin(world, new_pin=NEW_PIN):
    window = world.main_window()
    world.check(world.key()["pinDefault"], "a fresh key has the factory PIN")
    # The old PIN field is filled and disabled: what is typed there after a click must
    # not reach it, or the change below would fail on a wrong old PIN.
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


def generate_key_pair(world, window, pin=NEW_PIN):
    """Generates from the key page; returns the words the tool put on the clipboard."""
    world.click_control(window, "keyOption")
    world.click_control(window, "keyCreateBtn")
    world.authenticate_with_pin(pin)
    world.wait(lambda: world.key()["hasKeyPair"], "the key pair on the key")
    return world.wait(lambda: mnemonic_words(world.clipboard()), "twelve mnemonic words on the clipboard")


def mnemonic_words(text):
    words = text.split()
    if len(words) == 12 and all(w.isascii() and w.isalpha() and w.islower() for w in words):
        return words
    return None


def enrol_crypto_finger(world, window, name, finger, pin=NEW_PIN):
    world.click_control(window, "fpCryptoOption")
    world.click_control(window, "fpCryptoAddBtn")
    world.authenticate_with_pin(pin)
    dialog = world.wait_window(AUTH_TITLE[world.language], NAME_DIALOG_SIZE, "the name dialog")
    world.click(dialog, world.at("checkFPNameEdit", "UICheckFPName"))
    world.key_press(dialog, "ctrl+a")
    world.type_text(dialog, name)
    world.click(dialog, world.at("checkFPNameConfirmBtn", "UICheckFPName"))
    world.wait_gone(dialog, "the name dialog closes")
    tap_enrolment(world, "registering", finger)
    world.wait(lambda: any(r["name"] == name for r in records(world)), f"the record '{name}' on the key")
    return next(r for r in records(world) if r["name"] == name)


def tap_enrolment(world, kind, finger):
    """One tap per touch the key asks for, each after the key took the one before.
    `kind` is the status field of the enrolment: "registering" for an encryption
    fingerprint, "capturing" for a login one."""
    count = world.key()["enrollCount" if kind == "registering" else "captureCount"]
    for touch in range(count):
        def waits_for_this_touch():
            key = world.key()
            return key[kind]["running"] and key[kind]["accepted"] == touch and key["sensorWaiters"] > 0
        world.wait(waits_for_this_touch, f"the enrolment waits for touch {touch + 1}")
        world.tap(finger)
