#!/usr/bin/python3
"""A GTK 3 window that stands in for a host's track in drag-and-drop tests.

  gtk_dnd.py target X Y W H LOG         accepts text/uri-list; every drop appends one
                                        line "DROP <n>" to LOG, then each URI on a line
                                        followed by "FILE <path>", the file GLib reads
                                        the URI as (or "FILE-ERROR <why>")
  gtk_dnd.py source X Y W H LOG URI...  offers the URIs as text/uri-list when dragged,
                                        and logs each drag: "BEGIN", "ASKED" every time
                                        a target asks for the URIs, "FAILED <why>" when
                                        the drag ends without a drop the target
                                        finished, and "END" when it is over

Writes "READY" to LOG once the window is mapped, and runs until killed.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

URI_LIST = [Gtk.TargetEntry.new("text/uri-list", 0, 0)]


def main():
    mode, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
    log, rest = sys.argv[6], sys.argv[7:]
    window = Gtk.Window(type=Gtk.WindowType.TOPLEVEL)
    window.set_decorated(False)
    window.set_default_size(w, h)
    window.move(x, y)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label=mode))
    window.add(area)

    if mode == "target":
        area.drag_dest_set(Gtk.DestDefaults.ALL, URI_LIST, Gdk.DragAction.COPY | Gdk.DragAction.MOVE)

        def received(_widget, context, _x, _y, data, _info, time):
            uris = data.get_uris() or []
            with open(log, "a", encoding="utf-8") as out:
                out.write("DROP %d\n" % len(uris))
                for uri in uris:
                    out.write(uri + "\n")
                    try:
                        out.write("FILE %s\n" % GLib.filename_from_uri(uri)[0])
                    except GLib.Error as error:
                        out.write("FILE-ERROR %s\n" % error.message)
            Gtk.drag_finish(context, True, False, time)

        area.connect("drag-data-received", received)
    else:
        uris = rest
        area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, URI_LIST, Gdk.DragAction.COPY)

        def get(_widget, _context, data, _info, _time):
            data.set_uris(uris)
            note("ASKED")

        def failed(_widget, _context, result):
            note("FAILED " + result.value_nick)
            return False

        area.connect("drag-data-get", get)
        area.connect("drag-begin", lambda *_: note("BEGIN"))
        area.connect("drag-failed", failed)
        area.connect("drag-end", lambda *_: note("END"))

    def note(line):
        with open(log, "a", encoding="utf-8") as out:
            out.write(line + "\n")

    def ready():
        note("READY")
        return False

    def mapped(*_):
        GLib.idle_add(ready)

    window.connect("map-event", mapped)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
