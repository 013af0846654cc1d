"""Clients of the automation service for the load and fault tests.

  bus_clients.py eval N SEED   N distinct EvalExpr calls on one instance; prints "ok N"
  bus_clients.py batch SECS    one batch that runs SECS seconds without pumping
  bus_clients.py hold N        makes N instances, prints "made N", then exits holding them
"""
import os
import sys

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def proxy(path, interface):
    p = Gio.DBusProxy.new_sync(bus, Gio.DBusProxyFlags.DO_NOT_LOAD_PROPERTIES, None,
                               "Kvoran.Tools", path, interface, None)
    p.set_default_timeout(GLib.MAXINT)
    return p


def say(*words):
    """One line in one write, so that clients sharing a pipe never interleave
    inside a line (print writes word by word when Python runs unbuffered)."""
    os.write(1, (" ".join(map(str, words)) + "\n").encode())


factory = proxy("/Kvoran/Tools", "Kvoran.ClassFactory")
mode = sys.argv[1]
if mode == "eval":
    n, seed = int(sys.argv[2]), int(sys.argv[3])
    tools = proxy(factory.CreateInstance(), "Kvoran.ITools")
    good = 0
    for i in range(n):
        code, value = tools.EvalExpr("(si)", "%d * 1000 + %d" % (seed, i), 0)
        good += code == 3 and value == seed * 1000 + i
    say("ok", good)
elif mode == "batch":
    tools = proxy(factory.CreateInstance(), "Kvoran.ITools")
    say("started")
    tools.ExecuteBatch("(sis)", "var t: Double;\nbegin t := Now;\n"
                       "while (Now - t) * 86400 < %s do ;\nend." % sys.argv[2], 1, "")
elif mode == "hold":
    n = int(sys.argv[2])
    for _ in range(n):
        factory.CreateInstance()
    say("made", n)
