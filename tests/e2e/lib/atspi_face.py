"""The console's face as a screen reader reads it, through the accessibility bus (pyatspi).

  atspi_face.py buttons                 every button: "role<TAB>name<TAB>states", one a line
  atspi_face.py text <name prefix>      the name of the first label whose name starts so
  atspi_face.py walk <count> <out>      presses Tab <count> times (xdotool) and writes the name
                                        of the focused button after each press to <out>
  atspi_face.py press <name>            presses the named button through its accessible action
  atspi_face.py listen <s> <name>       presses the named button through its action, then for
                                        <s> seconds prints what the console announces
Waits up to 15 s for the console's window to appear on the bus; exits 1 when it does not.
"""
import subprocess
import sys
import time

import pyatspi


def face():
    deadline = time.time() + 15
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            for window in app:
                if window is not None and window.name == "Sound Player" and window.childCount > 0:
                    return window
        time.sleep(0.3)
    sys.exit("the console's window is not on the accessibility bus")


def children(window):
    return [c for c in window if c is not None]


def role_of(c):
    return c.getRoleName()


def is_button(c):
    return c.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)


def focused(window):
    for c in children(window):
        if c.getState().contains(pyatspi.STATE_FOCUSED):
            return c.name
    return ""


def press(window, name):
    for c in children(window):
        if is_button(c) and c.name == name:
            c.queryAction().doAction(0)
            return
    sys.exit(f"no button named {name!r}")


def main():
    window = face()
    what = sys.argv[1]
    if what == "buttons":
        for c in children(window):
            if is_button(c):
                states = c.getState()
                marks = [n for n, s in (("checkable", pyatspi.STATE_CHECKABLE), ("checked", pyatspi.STATE_CHECKED),
                                        ("focusable", pyatspi.STATE_FOCUSABLE)) if states.contains(s)]
                print(f"{role_of(c)}\t{c.name}\t{','.join(marks)}")
    elif what == "text":
        for c in children(window):
            if c.getRole() == pyatspi.ROLE_LABEL and c.name.startswith(sys.argv[2]):
                print(c.name)
                return
        sys.exit(f"no label starting with {sys.argv[2]!r}")
    elif what == "walk":
        count = int(sys.argv[2])
        with open(sys.argv[3], "w") as out:
            for _ in range(count):
                subprocess.run(["xdotool", "key", "Tab"], check=True)
                time.sleep(0.05)
                out.write(focused(window) + "\n")
    elif what == "listen":
        from gi.repository import GLib

        # Each announcement renames the notification: its name is read as the change comes, before
        # a later announcement replaces it.
        def heard(event):
            if event.source is not None and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                print(event.source.name, flush=True)

        pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-name")
        press(window, sys.argv[3])
        GLib.timeout_add(int(float(sys.argv[2]) * 1000), pyatspi.Registry.stop)
        pyatspi.Registry.start()
    elif what == "press":
        press(window, sys.argv[2])


main()
