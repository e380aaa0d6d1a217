#!/usr/bin/python3
"""A screen reader's view of a program through AT-SPI: waits until the application of the given
name shows a control of each given name and role, and prints "found <role>: <name>" for each,
or "missing ..." for those that did not appear in time (exit status 1).

usage: atspi_client.py APPLICATION SECONDS NAME=ROLE...   (role as AT-SPI names it: "push button")
"""
import sys
import time

import pyatspi


def controls(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from controls(child, depth + 1)


def main():
    application, seconds, wanted = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    pairs = [tuple(w.split("=", 1)) for w in wanted]
    deadline = time.monotonic() + seconds
    found = set()
    seen_all = set()
    while time.monotonic() < deadline and len(found) < len(pairs):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None or app.name != application:
                continue
            for node in controls(app):
                try:
                    seen = (node.name, node.getRoleName())
                except Exception:
                    continue
                seen_all.add(seen)
                if seen in pairs:
                    found.add(seen)
        if len(found) < len(pairs):
            # The accessibility bus is asked again until the controls show or the time is up.
            time.sleep(0.1)
    for name, role in pairs:
        print(("found " if (name, role) in found else "missing ") + role + ": " + name)
    if len(found) < len(pairs):
        for name, role in sorted(seen_all, key=lambda s: (str(s[1]), str(s[0]))):
            print("seen " + str(role) + ": " + str(name))
    return 0 if len(found) == len(pairs) else 1


if __name__ == "__main__":
    sys.exit(main())
