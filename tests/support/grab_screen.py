#!/usr/bin/python3
# Writes what the X server shows of a window, or of a rectangle of the screen, to a
# PNG file: grab_screen.py <out.png> window <xid> | grab_screen.py <out.png> area <x> <y> <w> <h>
# Uses GTK 3's GDK (python3-gi), which reads the pixels back from the server itself.
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402


def main(argv):
    if len(argv) < 3:
        print(__doc__ or "usage: grab_screen.py out.png window XID | area X Y W H", file=sys.stderr)
        return 2

    out, kind = argv[1], argv[2]
    display = GdkX11.X11Display.get_default()

    if display is None:
        print("no X display", file=sys.stderr)
        return 1

    if kind == "window":
        window = GdkX11.X11Window.foreign_new_for_display(display, int(argv[3], 0))
        x, y, w, h = 0, 0, window.get_width(), window.get_height()
    elif kind == "area":
        window = Gdk.get_default_root_window()
        x, y, w, h = (int(v) for v in argv[3:7])
    else:
        print("unknown kind " + kind, file=sys.stderr)
        return 2

    pixbuf = Gdk.pixbuf_get_from_window(window, x, y, w, h)

    if pixbuf is None:
        print("nothing to grab", file=sys.stderr)
        return 1

    pixbuf.savev(out, "png", [], [])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
