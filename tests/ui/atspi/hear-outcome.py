# Listens on AT-SPI as a screen reader does, presses the dialog's "Perform"
# button through AT-SPI, and exits 0 once a notification shows the outcome.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib

expected, ready = sys.argv[1], sys.argv[2]
result = {"code": 1}
heard = []


def on_event(event):
    try:
        role, name = event.source.get_role_name(), event.source.get_name()
    except GLib.Error:
        return
    heard.append("%s %s %r" % (event.type, role, name))
    if event.detail1 == 1 and role == "notification" and name == expected:
        result["code"] = 0
        Atspi.event_quit()


def find(node, wanted, depth=0):
    if node is None or depth > 12:
        return None
    try:
        if wanted(node):
            return node
        for i in range(node.get_child_count()):
            found = find(node.get_child_at_index(i), wanted, depth + 1)
            if found:
                return found
    except GLib.Error:
        pass
    return None


def press():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or (app.get_name() or "").lower() != "zarn":
            continue
        button = find(app, lambda n: n.get_role_name() == "push button" and n.get_name() == "Perform")
        if button is None:
            return True
        button.get_action_iface().do_action(0)
        return False
    return True


def give_up():
    print("no notification %r; heard:\n  %s" % (expected, "\n  ".join(heard)))
    Atspi.event_quit()
    return False


listener = Atspi.EventListener.new(on_event)
for kind in ("object:state-changed:showing", "object:property-change:accessible-name", "focus:"):
    listener.register(kind)
# The dialog starts once the registry knows of the listener.
open(ready, "w").close()
GLib.timeout_add(500, press)
GLib.timeout_add(20000, give_up)
Atspi.event_main()
sys.exit(result["code"])
