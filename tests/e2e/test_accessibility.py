"""What a screen reader meets, read over AT-SPI from the running tool: the application
and its frame; every page's inputs and buttons with a role and a name in the window's
language, the image buttons included; Tab from input to input on the PIN page; the
boxes and dialogs named by their captions; a message whose text changes, told as it
changes; and an enrolment's name dialog and the row of the record it makes."""

import re
import unittest

from e2e_accessibility import AccessibleWorld, walk, windows
from e2e_steps import NEW_PIN, tap_enrolment
from e2e_support import AUTH_TITLE, INFO_TITLE, LOGON_SIZE, MAIN_TITLE, NAME_DIALOG_SIZE

OPERABLE_ROLES = {"push button", "radio button", "check box", "password text", "text", "entry"}
CJK = re.compile(r"[\u2e80-\u9fff\uff00-\uffef]")

# Controls of the main window, one per kind and page, and the role each must have. The
# image buttons have no text: their names come from the skin.
MAIN_CONTROLS = {
    "zh": {
        "最小化": "push button", "关闭": "push button",
        "系统指纹": "radio button", "加解密指纹": "radio button",
        "密码管理": "radio button", "密钥管理": "radio button",
        "注册系统登陆指纹": "push button", "删除所有指纹": "push button",
        "注册加解密指纹": "push button",
        "旧密码": "password text", "新密码": "password text", "确认密码": "password text",
        "修改密码": "push button",
        "产生加密密钥对": "push button", "恢复加密密钥对": "push button", "助记词": "text",
    },
    "en": {
        "Minimize": "push button", "Close": "push button",
        "WBF Fingerprint": "radio button", "Crypto Fingerprint": "radio button",
        "Password Management": "radio button", "Key Management": "radio button",
        "Enroll system login fingerprint": "push button",
        "Delete all system login fingerprints": "push button",
        "Add Fingerprint": "push button",
        "Old password": "password text", "New password": "password text",
        "Confirm password": "password text", "Change": "push button",
        "Generate Key Pair": "push button", "Recover Key Pair": "push button",
        "Mnemonic words": "text",
    },
}

BOX_CAPTION = {"zh": "提示", "en": "Info"}
# The PIN page's Tab stops after the disabled old PIN.
PIN_FIELDS = {"zh": ("新密码", "确认密码", "修改密码"),
              "en": ("New password", "Confirm password", "Change")}


def operable(window):
    return [node for node, _ in walk(window) if node["role"] in OPERABLE_ROLES]


def focused_since(world, mark):
    """The controls that took the focus after event number `mark`; the window taking
    it back when it is activated is no control."""
    return [e["name"] for e in world.events()[mark:]
            if e.get("type") == "object:state-changed:focused" and e.get("detail1") == 1
            and e.get("role") not in ("frame", "dialog")]


class AccessibleTool:
    """The checks, run by one class per language so that ctest runs them side by side."""

    language = "zh"

    def in_language(self, text):
        return bool(CJK.search(text)) == (self.language == "zh")

    def check_names(self, world, window):
        """Every control a person operates has a name, in the window's language."""
        nodes = operable(window)
        world.check(nodes, "no operable controls in the window")
        for node in nodes:
            name = node["name"].strip()
            world.check(name and self.in_language(name),
                        f"{node['role']} named '{node['name']}' in a {self.language} window")

    def test_tree_focus_and_messages(self):
        world = AccessibleWorld(self.language)
        self.addCleanup(world.close)
        title = MAIN_TITLE[self.language]

        tree = world.wait_tree(lambda t: windows(t, "frame", title), "the main window as a frame")
        (frame,) = windows(tree, "frame", title)
        self.check_names(world, frame)
        roles = {node["name"]: node["role"] for node in operable(frame)}
        for name, role in MAIN_CONTROLS[self.language].items():
            world.check(roles.get(name) == role, f"'{name}' is a {role}; the tree has {roles.get(name)}")

        # The PIN page opens first; its old PIN field is disabled, so Tab goes from the
        # new PIN to its confirmation and on to the button.
        main = world.main_window()
        new_pin, confirm, change = PIN_FIELDS[self.language]
        mark = len(world.events())
        world.click_control(main, "pinNewEdit")
        world.wait(lambda: focused_since(world, mark)[:1] == [new_pin], f"focus on '{new_pin}'")
        world.type_text(main, NEW_PIN)
        mark = len(world.events())
        world.key_press(main, "Tab")
        world.wait(lambda: focused_since(world, mark)[:1] == [confirm],
                   f"Tab moves the focus to '{confirm}'")
        world.type_text(main, NEW_PIN)
        # The button is drawn by the window, not a native widget: its focus is told too.
        mark = len(world.events())
        world.key_press(main, "Tab")
        world.wait(lambda: focused_since(world, mark)[:1] == [change],
                   f"Tab moves the focus to '{change}'")

        # The box that says the PIN changed is a dialog named by its caption, with its
        # message and button named.
        world.click_control(main, "pinChangeMyBtn")
        info = world.wait_window(INFO_TITLE, what="the box saying the PIN changed")
        caption = BOX_CAPTION[self.language]
        tree = world.wait_tree(lambda t: windows(t, "dialog", caption), f"the box as a dialog '{caption}'")
        (box,) = windows(tree, "dialog", caption)
        self.check_names(world, box)
        labels = [n["name"] for n, _ in walk(box) if n["role"] == "label" and n["name"]]
        world.check(labels and all(self.in_language(t) for t in labels), f"the box's texts {labels}")
        world.key_press(info, "Return")
        world.wait_gone(info, "the box closes")
        world.wait(lambda: not world.key()["pinDefault"], "the new PIN on the key")

        # A wrong PIN in the authentication window changes its message, which is told.
        world.click_control(main, "keyOption")
        world.click_control(main, "keyCreateBtn")
        logon = world.wait_window(AUTH_TITLE[self.language], LOGON_SIZE, "the authentication window")
        tree = world.wait_tree(lambda t: windows(t, "dialog", AUTH_TITLE[self.language]),
                               "the authentication window as a dialog")
        (dialog,) = windows(tree, "dialog", AUTH_TITLE[self.language])
        self.check_names(world, dialog)
        before = {n["name"] for n, _ in walk(dialog) if n["role"] == "label"}
        seen = len(world.events())
        tries = world.key()["pinRetriesLeft"]
        world.type_text(logon, "wrong999")
        world.key_press(logon, "Return")
        world.wait(lambda: world.key()["pinRetriesLeft"] == tries - 1, "the wrong PIN counted")

        def told():
            for event in world.events()[seen:]:
                if event.get("type") == "object:property-change:accessible-name" and \
                        event.get("role") == "label" and event.get("name") not in before:
                    return event["name"]
            return None
        message = world.wait(told, "a changed message named in an event")
        world.check(str(tries - 1) in message, f"the message '{message}' tells the tries left")
        world.wait_tree(lambda t: any(n["name"] == message and n["role"] == "label" for n, _ in walk(t)),
                        "the changed message in the tree")

        world.key_press(logon, "ctrl+a")
        world.authenticate_with_pin(NEW_PIN)
        world.wait(lambda: world.key()["hasKeyPair"], "the key pair on the key")
        self.check_enrolment(world, main)

    def check_enrolment(self, world, main):
        """The name dialog of an enrolment, and the row of the record it makes."""
        world.click_control(main, "fpCryptoOption")
        world.click_control(main, "fpCryptoAddBtn")
        world.authenticate_with_pin(NEW_PIN)
        dialog = world.wait_window(AUTH_TITLE[self.language], NAME_DIALOG_SIZE, "the name dialog")
        tree = world.wait_tree(lambda t: any(operable(w) for w in windows(t, "dialog")),
                               "the name dialog in the tree")
        (named,) = [w for w in windows(tree, "dialog") if operable(w)]
        world.check(named["name"] and self.in_language(named["name"]),
                    f"the name dialog is named '{named['name']}'")
        self.check_names(world, named)
        world.click(dialog, world.at("checkFPNameEdit", "UICheckFPName"))
        world.key_press(dialog, "ctrl+a")
        world.type_text(dialog, "thumb")
        world.click(dialog, world.at("checkFPNameConfirmBtn", "UICheckFPName"))
        world.wait_gone(dialog, "the name dialog closes")
        tap_enrolment(world, "registering", "thumb")
        world.wait(lambda: world.key()["records"], "the record on the key")

        # The row holds the finger's name as the person gave it; its other controls
        # are named in the window's language.
        def row_in(tree):
            rows = [n for n, _ in walk(tree) if n["role"] == "list item" and "thumb" in n["name"]]
            return rows[0] if rows else None
        row = row_in(world.wait_tree(row_in, "the record's row"))
        controls = [n for n in operable(row) if n["name"] != "thumb"]
        world.check({"check box", "push button"} <= {n["role"] for n in controls},
                    f"the row's controls {[(n['role'], n['name']) for n in controls]}")
        self.check_names(world, {"children": controls, "role": "", "name": "", "states": []})


class InChinese(AccessibleTool, unittest.TestCase):
    language = "zh"


class InEnglish(AccessibleTool, unittest.TestCase):
    language = "en"


if __name__ == "__main__":
    unittest.main()
