"""The screen reader's side of the accessibility test: an AT-SPI client, as Orca is
one, on the session bus it is given by DBUS_SESSION_BUS_ADDRESS.

It runs as the user the editor runs as (the buses admit only their own user) and
under Debian's Python, where python3-pyatspi lives. It records the focus, cursor,
name and shown events it hears and answers requests from the test, one JSON object
a line on stdin and stdout:
  {"cmd": "events", "since": N}   the events recorded from index N on (an event of a
                                  menu item lists the names of the menu's entries;
                                  one of a notification, its "text"; a caret's move,
                                  the "line" it is on)
  {"cmd": "tree"}                 the accessible tree of the application "leveleditor"
  {"cmd": "cells", "name": ..., "cells": [[row, column], ...]}
                                  rows, columns and the named cells of a table
  {"cmd": "text", "name": ..., "role": ...}
                                  the text of the named object and the run of
                                  equal attributes at each offset, as Orca reads
                                  a selection run by run
The first line it writes, {"ready": true}, says that its listeners are registered.
"""

import json
import os
import sys

import pyatspi
from gi.repository import GLib

APPLICATION = "leveleditor"
EVENTS = ("object:state-changed:focused", "focus:", "object:active-descendant-changed",
          "object:property-change:accessible-name", "object:property-change:accessible-description",
          "object:property-change:accessible-value",
          # the caret moved in a text: a screen reader reads the line it is on
          "object:text-caret-moved",
          # a notification shown: how the editor's messages reach Orca, which speaks
          # the labels inside, after the notification's role unless it lies in a
          # status bar
          "object:state-changed:showing")

events = []


def describe(accessible):
    """Role and name of an object; what can still be read of one that is gone."""
    try:
        return {"role": accessible.getRoleName(), "name": accessible.name}
    except Exception as error:  # the object may be gone by the time it is asked
        return {"role": "?", "name": f"(unreadable: {error})"}


def notification_text(notification):
    """The labels inside a notification, which Orca speaks: read at once, as the
    editor keeps the objects of its latest messages only."""
    try:
        labels = (notification.getChildAtIndex(i) for i in range(notification.childCount))
        return " ".join(label.name for label in labels if label is not None and label.getRoleName() == "label")
    except Exception as error:
        return f"(unreadable: {error})"


def caret_line(accessible, offset):
    """The line of a text that holds the caret's offset, as Orca reads it on a move
    up or down: read at once, before the caret moves on."""
    try:
        line = accessible.queryText().getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_LINE_START)
        return line[0].rstrip("\n")
    except Exception as error:
        return f"(unreadable: {error})"


def on_event(event):
    try:
        application = event.source.get_application().name
    except Exception:
        application = "?"
    record = {"type": str(event.type), "application": application, "source": describe(event.source),
              "detail1": event.detail1, "detail2": event.detail2}
    if record["source"]["role"] == "menu item":  # what a screen reader tells of the menu around it
        try:
            menu = event.source.parent
            record["menu"] = [describe(menu.getChildAtIndex(i))["name"] for i in range(menu.childCount)]
        except Exception as error:
            record["menu"] = f"(unreadable: {error})"
    if record["source"]["role"] == "notification":
        record["text"] = notification_text(event.source)
        try:  # where it lies: in a status bar, Orca does not speak its role
            record["container"] = event.source.parent.getRoleName()
        except Exception as error:
            record["container"] = f"(unreadable: {error})"
    if str(event.type) == "object:text-caret-moved":
        record["line"] = caret_line(event.source, event.detail1)
    if isinstance(event.any_data, pyatspi.Accessible):
        record["any_data"] = describe(event.any_data)
    elif event.any_data is not None:
        record["any_data"] = str(event.any_data)
    events.append(record)


def states(accessible):
    return sorted(pyatspi.stateToString(s) or str(s) for s in accessible.getState().getStates())


def table_size(accessible):
    try:
        table = accessible.queryTable()
    except NotImplementedError:
        return None
    return {"rows": table.nRows, "columns": table.nColumns}


# The most children of a table that the tree walks: a list's items (a list view
# is a table of one column), never the thousands of cells of the level.
WALKED_TABLE_CHILDREN = 100


def dump(accessible, depth=0):
    """The object and its descendants: role, name, description, states, the name of
    the parent it reports, and a table's size. The cells of a large table are not
    walked (the level has thousands); "cells" asks for single ones."""
    node = describe(accessible)
    node.update(description=accessible.description, states=states(accessible),
                parent=accessible.parent.name if accessible.parent else None,
                child_count=accessible.childCount, table=table_size(accessible), children=[])
    if (node["table"] is None or node["child_count"] <= WALKED_TABLE_CHILDREN) and depth < 20:
        for i in range(accessible.childCount):
            child = accessible.getChildAtIndex(i)
            if child is not None:
                node["children"].append(dump(child, depth + 1))
    return node


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APPLICATION:
            return app
    return None


def find(accessible, name, role):
    if accessible.name == name and accessible.getRoleName() == role:
        return accessible
    if table_size(accessible) is not None:
        return None
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        found = child is not None and find(child, name, role)
        if found:
            return found
    return None


def answer(request):
    if request["cmd"] == "events":
        return {"events": events[request["since"]:], "next": len(events)}
    app = application()
    if app is None:
        return {"error": f"no application named {APPLICATION} on the bus"}
    if request["cmd"] == "tree":
        return {"tree": dump(app)}
    if request["cmd"] == "cells":
        table_object = find(app, request["name"], "table")
        if table_object is None:
            return {"error": f"no table named {request['name']}"}
        table = table_object.queryTable()
        cells = []
        for row, column in request["cells"]:
            cell = table.getAccessibleAt(row, column)
            cells.append(describe(cell) if cell is not None else None)
        return {"rows": table.nRows, "columns": table.nColumns, "cells": cells}
    if request["cmd"] == "text":
        found = find(app, request["name"], request["role"])
        if found is None:
            return {"error": f"no {request['role']} named {request['name']}"}
        text = found.queryText()
        runs = []
        for offset in range(text.characterCount):
            _, start, end = text.getAttributeRun(offset, False)
            runs.append([start, end])
        return {"text": text.getText(0, -1), "runs": runs}
    return {"error": f"unknown request {request}"}


def main():
    for name in EVENTS:
        pyatspi.Registry.registerEventListener(on_event, name)
    pending = [b""]

    def on_input(fd, condition):
        data = os.read(fd, 65536)
        if not data:
            pyatspi.Registry.stop()
            return False
        pending[0] += data
        while b"\n" in pending[0]:
            line, pending[0] = pending[0].split(b"\n", 1)
            try:
                reply = answer(json.loads(line))
            except Exception as error:  # reported to the test, which shows it
                reply = {"error": f"{type(error).__name__}: {error}"}
            sys.stdout.write(json.dumps(reply) + "\n")
            sys.stdout.flush()
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_input)
    sys.stdout.write(json.dumps({"ready": True}) + "\n")
    sys.stdout.flush()
    pyatspi.Registry.start(gil=False)


if __name__ == "__main__":
    main()
