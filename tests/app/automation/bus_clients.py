"""Clients of the automation service for the load and fault tests.

  bus_clients.py eval N SEED   N distinct EvalExpr calls on one instance; prints "ok N"
  bus_clients.py batch SECS    one batch that runs SECS seconds without pumping
  bus_clients.py hold N        makes N instances, prints "made N", then exits holding them
"""
import os
import sys

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def create_instance():
    """A new instance: the unique name of the server that made it, and its path."""
    call = Gio.DBusMessage.new_method_call("Kvoran.Tools", "/Kvoran/Tools",
                                           "Kvoran.ClassFactory", "CreateInstance")
    reply, _ = bus.send_message_with_reply_sync(call, Gio.DBusSendMessageFlags.NONE,
                                                GLib.MAXINT, None)
    reply.to_gerror()
    return reply.get_sender(), reply.get_body().unpack()[0]


def proxy(instance, interface):
    server, path = instance
    p = Gio.DBusProxy.new_sync(bus, Gio.DBusProxyFlags.DO_NOT_LOAD_PROPERTIES, None,
                               server, path, interface, None)
    p.set_default_timeout(GLib.MAXINT)
    return p


def say(*words):
    """One line in one write, so that clients sharing a pipe never interleave
    inside a line (print writes word by word when Python runs unbuffered)."""
    os.write(1, (" ".join(map(str, words)) + "\n").encode())


mode = sys.argv[1]
if mode == "eval":
    n, seed = int(sys.argv[2]), int(sys.argv[3])
    tools = proxy(create_instance(), "Kvoran.ITools")
    good = 0
    for i in range(n):
        code, value = tools.EvalExpr("(si)", "%d * 1000 + %d" % (seed, i), 0)
        good += code == 3 and value == seed * 1000 + i
    say("ok", good)
elif mode == "batch":
    tools = proxy(create_instance(), "Kvoran.ITools")
    say("started")
    tools.ExecuteBatch("(sis)", "var t: Double;\nbegin t := Now;\n"
                       "while (Now - t) * 86400 < %s do ;\nend." % sys.argv[2], 1, "")
elif mode == "hold":
    n = int(sys.argv[2])
    for _ in range(n):
        create_instance()
    say("made", n)
