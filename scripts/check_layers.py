#!/usr/bin/env python3
"""Checks that every include in the product's code stays inside its layer.

Run as: check_layers.py [SOURCE_ROOT]

Each folder below may include its own headers and those of the folders it is allowed
to use, nothing else: an include that runs from a lower layer up to a higher one, or
sideways to a folder not listed, fails the check with the file, the line and the two
folders. Qt may be included only where the table allows it. The README's "Layout of
the source" shows the same table; a folder that is not in it fails too, so that a new
folder is placed in the layers when it is made, and so does a table that is not layered.
"""
import os
import re
import sys

SECRETS = ("common/Secrets",)
BASE = ("platform/base",) + SECRETS
DEVICE = ("common/Dev", "common/SkfAbi") + BASE

# folder -> the folders it may include from (besides itself)
ALLOWED = {
    "common/Secrets": (),
    "common/Crypto": (),
    "common/SkfAbi": (),
    "common/Threads": (),
    "platform/base": SECRETS,
    "vkey/protocol": SECRETS,
    "vkey/core": ("vkey/protocol", "common/SkfAbi", "common/Crypto") + SECRETS,
    "vkey/client": ("vkey/protocol",),
    "vkey/daemon": ("vkey/core", "vkey/protocol") + SECRETS,
    "vkey/skf": ("vkey/client", "vkey/protocol", "common/SkfAbi") + SECRETS,
    "vkey/cli": ("vkey/client", "vkey/protocol", "common/SkfAbi"),
    "vkey/panel": ("vkey/client", "vkey/protocol", "common/SkfAbi", "common/Threads"),
    "vkey/harness": ("vkey/client", "vkey/protocol"),
    "platform/system": ("platform/base", "vkey/client", "vkey/protocol"),
    "platform/winbio": ("platform/base", "platform/system", "vkey/client", "vkey/protocol"),
    "platform/toolkit": ("platform/system", "common/Threads") + BASE,
    "common/Dev": ("common/SkfAbi",) + BASE,
    "MorvaneToolForWBF/texts": ("common/Dev",) + BASE,
    "MorvaneToolForWBF/core": ("MorvaneToolForWBF/texts", "platform/winbio") + DEVICE,
    "MorvaneToolForWBF/wbf": ("MorvaneToolForWBF/texts", "platform/system", "platform/winbio",
                              "vkey/client", "vkey/protocol") + BASE,
    "MorvaneToolForWBF/pam": ("vkey/client", "vkey/protocol", "common/SkfAbi", "common/Crypto"),
    "MorvaneToolForWBF/cli": ("MorvaneToolForWBF/core", "MorvaneToolForWBF/texts",
                              "MorvaneToolForWBF/wbf", "MorvaneToolForWBF/pam",
                              "platform/system", "platform/winbio") + DEVICE,
    "MorvaneToolForWBF/age": ("MorvaneToolForWBF/core", "MorvaneToolForWBF/texts",
                              "common/Crypto") + DEVICE,
    "MorvaneToolForWBF/ui": ("MorvaneToolForWBF/core", "MorvaneToolForWBF/texts",
                             "platform/toolkit", "platform/system", "common/Threads") + DEVICE,
    "MorvaneToolForWBF/logon": ("MorvaneToolForWBF/core", "MorvaneToolForWBF/texts",
                                "MorvaneToolForWBF/ui", "platform/toolkit", "platform/system",
                                "platform/winbio", "common/Threads") + DEVICE,
    # The management window is one class over MorvaneToolForWBF/MorvaneWin.* and manage/:
    # the two folders include each other, and nothing else includes either.
    "MorvaneToolForWBF/manage": ("MorvaneToolForWBF", "MorvaneToolForWBF/core",
                                 "MorvaneToolForWBF/texts", "MorvaneToolForWBF/ui",
                                 "MorvaneToolForWBF/wbf", "platform/toolkit", "platform/system",
                                 "platform/winbio", "common/Threads") + DEVICE,
    "MorvaneToolForWBF": ("MorvaneToolForWBF/manage", "MorvaneToolForWBF/core",
                          "MorvaneToolForWBF/texts", "MorvaneToolForWBF/ui",
                          "MorvaneToolForWBF/wbf", "platform/toolkit", "platform/system",
                          "platform/winbio", "common/Threads") + DEVICE,
    "MorvaneToolForWBF/startup": ("MorvaneToolForWBF", "MorvaneToolForWBF/core",
                                  "MorvaneToolForWBF/texts", "MorvaneToolForWBF/logon",
                                  "MorvaneToolForWBF/ui", "MorvaneToolForWBF/wbf",
                                  "platform/toolkit", "platform/system", "platform/winbio",
                                  "common/Threads") + DEVICE,
}

# Folders that are one unit: the window class spans them, so each includes the other.
SPANS = {("MorvaneToolForWBF/manage", "MorvaneToolForWBF")}

# The folders whose code may include Qt (the rest of the product builds without it).
QT_ALLOWED = {"platform/toolkit", "vkey/panel", "MorvaneToolForWBF", "MorvaneToolForWBF/ui",
              "MorvaneToolForWBF/logon", "MorvaneToolForWBF/manage", "MorvaneToolForWBF/startup"}

# Folders that hold no code of their own.
SKIPPED = {"MorvaneToolForWBF/res"}
CODE_ROOTS = ("MorvaneToolForWBF", "common", "platform", "vkey")
SUFFIXES = (".h", ".hpp", ".c", ".cpp")
INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Qt[A-Za-z]*/|Q[A-Z][A-Za-z]*$)")


def owning_folder(path):
    """The longest folder of the table that holds path, or None."""
    best = None
    for folder in ALLOWED:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def table_cycles():
    """Folders of the table that reach themselves again: the table must be layered."""
    def reaches(start, goal, seen):
        for used in ALLOWED[start]:
            if (start, used) in SPANS or used in seen:
                continue
            if used == goal:
                return True
            seen.add(used)
            if reaches(used, goal, seen):
                return True
        return False
    return [folder for folder in ALLOWED if reaches(folder, folder, set())]


def check(root):
    faults = [f"the layer table lets {folder} reach itself" for folder in table_cycles()]
    faults += [f"{folder} may use {used}, which is not in the layer table"
               for folder, uses in ALLOWED.items() for used in uses if used not in ALLOWED]
    for top in CODE_ROOTS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            here = os.path.relpath(dirpath, root)
            if here in SKIPPED or any(here.startswith(s + "/") for s in SKIPPED):
                continue
            for name in sorted(filenames):
                if not name.endswith(SUFFIXES):
                    continue
                source = os.path.join(here, name)
                folder = owning_folder(here)
                if folder != here:
                    faults.append(f"{source}: folder {here} is not in the layer table")
                    continue
                with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        kind, target = m.groups()
                        if kind == "<":
                            if QT_HEADER.match(target) and folder not in QT_ALLOWED:
                                faults.append(f"{source}:{number}: Qt ({target}) in {folder}, "
                                              "which builds without Qt")
                            continue
                        if "/" not in target:
                            continue  # beside the including file
                        if target.startswith("."):
                            faults.append(f"{source}:{number}: relative include {target}; "
                                          "spell it from the source root")
                            continue
                        used = owning_folder(os.path.dirname(target))
                        if used is None:
                            faults.append(f"{source}:{number}: {target} is in no folder of "
                                          "the layer table")
                        elif used != folder and used not in ALLOWED[folder]:
                            faults.append(f"{source}:{number}: {folder} may not include "
                                          f"{used} ({target})")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} includes outside their layer", file=sys.stderr)
        return 1
    print("check_layers: every include stays inside its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
