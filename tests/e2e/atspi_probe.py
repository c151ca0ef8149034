"""Reads the tool's accessibility tree over AT-SPI, run as its own process in a world's
environment (its display and session bus) so that libatspi finds that world's
accessibility bus.

  atspi_probe.py tree APP            prints APP's tree as JSON
  atspi_probe.py listen FILE SECONDS appends the events of every application to FILE,
                                     one JSON object a line, for at most SECONDS

The listener writes {"ready": true} once its listeners are registered."""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# What a person meets: property changes (names), announcements, focus and windows.
EVENTS = (
    "object:property-change:accessible-name",
    "object:announcement",
    "object:state-changed:focused",
    "window:activate",
)
STATES = ("focusable", "focused", "enabled", "showing", "visible", "checked", "editable")


def node(accessible, depth=0):
    """The accessible and its children; a child that vanishes while being read is left
    out instead of failing the whole walk."""
    state_set = accessible.get_state_set()
    entry = {
        "role": accessible.get_role_name(),
        "name": accessible.get_name() or "",
        "states": [s for s in STATES if state_set.contains(getattr(Atspi.StateType, s.upper()))],
        "children": [],
    }
    if depth < 40:
        for index in range(accessible.get_child_count()):
            try:
                child = accessible.get_child_at_index(index)
                if child is not None:
                    entry["children"].append(node(child, depth + 1))
            except GLib.Error:
                continue
    return entry


def tree(app_name):
    desktop = Atspi.get_desktop(0)
    apps = []
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is None:
            continue
        try:
            name = app.get_name()
        except GLib.Error:
            continue
        apps.append(name)
        if name == app_name:
            print(json.dumps({"apps": apps, "tree": node(app)}, ensure_ascii=False))
            return 0
    print(json.dumps({"apps": apps, "tree": None}, ensure_ascii=False))
    return 0


def listen(path, seconds):
    out = open(path, "a", encoding="utf-8", buffering=1)

    def on_event(event):
        try:
            source = event.source
            record = {
                "type": event.type,
                "detail1": event.detail1,
                "role": source.get_role_name() if source else "",
                "name": (source.get_name() if source else "") or "",
                "value": event.any_data if isinstance(event.any_data, str) else None,
            }
        except GLib.Error as error:
            record = {"type": event.type, "error": str(error)}
        out.write(json.dumps(record, ensure_ascii=False) + "\n")

    listener = Atspi.EventListener.new(on_event)
    for event_type in EVENTS:
        listener.register(event_type)
    out.write(json.dumps({"ready": True}) + "\n")
    GLib.timeout_add_seconds(int(seconds), lambda: Atspi.event_quit() or False)
    Atspi.event_main()
    out.close()
    return 0


def main(argv):
    Atspi.init()
    if len(argv) == 3 and argv[1] == "tree":
        return tree(argv[2])
    if len(argv) == 4 and argv[1] == "listen":
        return listen(argv[2], float(argv[3]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
