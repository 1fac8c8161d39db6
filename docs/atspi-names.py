# Prints what a screen reader learns of the program's controls over AT-SPI:
# each control's role, accessible name and the labels that name it.
# Run by docs/check-accessibility.sh.
import sys, time
import pyatspi

def find_app(name, tries=50):
    for _ in range(tries):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None

def walk(node, depth=0):
    try:
        role = node.getRoleName()
        name = node.name
    except Exception:
        return
    labels = []
    try:
        for rel in node.getRelationSet():
            if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                labels += [rel.getTarget(i).name for i in range(rel.getNTargets())]
    except Exception:
        pass
    if role in ("text", "password text", "push button", "check box", "list", "list box", "table", "progress bar"):
        print(f"{role:14} {name!r:40} labelled by {labels}")
    for child in node:
        if child is not None:
            walk(child, depth + 1)

app = find_app(sys.argv[1] if len(sys.argv) > 1 else "Zarn")
if app is None:
    sys.exit("the program did not appear on the accessibility bus")
walk(app)
