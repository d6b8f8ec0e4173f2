#!/usr/bin/python3
"""Prints what assistive technology sees of a program over AT-SPI: one line per object of its windows,
indented by depth, with its role, name, value (current, minimum, maximum), text and relations (each as
KIND=ROLE:NAME of the object related).
Waits up to TIMEOUT seconds for the program NAME to show an object of ROLE; exits 1 if it never does.

    atspi-tree.py NAME ROLE TIMEOUT
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def describe(obj, depth, out):
    fields = [f"role={obj.get_role_name()}", f"name={obj.get_name()}"]
    interfaces = obj.get_interfaces()
    if "Value" in interfaces:
        fields += [f"value={Atspi.Value.get_current_value(obj):g}", f"min={Atspi.Value.get_minimum_value(obj):g}",
                   f"max={Atspi.Value.get_maximum_value(obj):g}"]
    if "Text" in interfaces:
        fields.append(f"text={Atspi.Text.get_text(obj, 0, Atspi.Text.get_character_count(obj))}")
    for relation in obj.get_relation_set():
        kind = relation.get_relation_type().value_nick
        for i in range(relation.get_n_targets()):
            target = relation.get_target(i)
            fields.append(f"{kind}={target.get_role_name()}:{target.get_name()}")
    out.append("  " * depth + " ".join(fields))
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            describe(child, depth + 1, out)


def find_app(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def main():
    name, role, timeout = sys.argv[1], sys.argv[2], float(sys.argv[3])
    deadline = time.monotonic() + timeout
    while True:
        lines = []
        try:
            app = find_app(name)
            if app is not None:
                describe(app, 0, lines)
        except gi.repository.GLib.Error:
            lines = []  # the program is still registering its objects
        if any(f"role={role} " in line for line in lines) or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    print("\n".join(lines))
    return 0 if any(f"role={role} " in line for line in lines) else 1


if __name__ == "__main__":
    sys.exit(main())
