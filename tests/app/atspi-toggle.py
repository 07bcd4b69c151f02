#!/usr/bin/python3
# Drives a check box of a running program over the accessibility bus (AT-SPI), as a screen
# reader or an automation tool does: finds the program by its process id and the box by its
# name, runs the box's Toggle action, and waits until the bus tells the state asked for.
#
# Usage: atspi-toggle.py PID NAME checked|unchecked SECONDS
# Exit status: 0 done; 2 the program, 3 the box, 4 its Toggle action not found; 5 the state
# did not come; each with the reason on stderr.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Parts of a window that hold rows, not controls: their cells are not searched.
SKIPPED = {Atspi.Role.TABLE, Atspi.Role.TREE_TABLE, Atspi.Role.TREE, Atspi.Role.LIST,
           Atspi.Role.TABLE_CELL, Atspi.Role.LIST_ITEM, Atspi.Role.TEXT,
           Atspi.Role.DOCUMENT_TEXT}


def fail(status, reason):
    print(reason, file=sys.stderr)
    sys.exit(status)


def find_program(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        program = desktop.get_child_at_index(i)
        try:
            if program is not None and program.get_process_id() == pid:
                return program
        except GLib.Error:
            continue
    return None


def find_box(node, name, depth=0):
    if node is None or depth > 40:
        return None
    try:
        role = node.get_role()
        if role == Atspi.Role.CHECK_BOX and node.get_name() == name:
            return node
        if role in SKIPPED:
            return None
        count = node.get_child_count()
    except GLib.Error:
        return None
    for i in range(count):
        try:
            found = find_box(node.get_child_at_index(i), name, depth + 1)
        except GLib.Error:
            continue
        if found is not None:
            return found
    return None


def main():
    pid, name, wanted, seconds = int(sys.argv[1]), sys.argv[2], sys.argv[3], float(sys.argv[4])
    deadline = time.monotonic() + seconds
    # The program answers on its window thread, which may be busy with the pass it starts.
    Atspi.set_timeout(int(seconds * 1000), int(seconds * 1000))

    box = None
    while box is None and time.monotonic() < deadline:
        program = find_program(pid)
        box = find_box(program, name) if program is not None else None
        if box is None:
            time.sleep(0.1)
    if box is None:
        if find_program(pid) is None:
            fail(2, "no program with process id %d on the accessibility bus" % pid)
        fail(3, "no check box named %r in the program" % name)

    action = box.get_action_iface()
    names = [action.get_action_name(i) for i in range(action.get_n_actions())] if action else []
    toggle = [i for i, n in enumerate(names) if n.lower() == "toggle"]
    if not toggle:
        fail(4, "the check box has no Toggle action, only %r" % names)
    action.do_action(toggle[0])

    want = wanted == "checked"
    while time.monotonic() < deadline:
        box.clear_cache()
        if box.get_state_set().contains(Atspi.StateType.CHECKED) == want:
            print(wanted)
            return
        time.sleep(0.05)
    fail(5, "the check box did not become %s" % wanted)


main()
