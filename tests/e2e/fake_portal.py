#!/usr/bin/python3
"""A screenshot portal for the tests, on the session bus it is given: it answers
org.freedesktop.portal.Screenshot.Screenshot as the portal does, with a Response signal on the
request's path, in the way named on its command line:

    fake_portal.py answer PICTURE   a copy of PICTURE, by its file:// URI
    fake_portal.py refuse           response 2, as a portal that would have to ask the user
    fake_portal.py error            a D-Bus error instead of a request
    fake_portal.py silent           a request that is never answered

It prints "ready" once it owns the portal's name, and each call's options as one line.
"""
import os
import shutil
import sys
import tempfile
from urllib.parse import quote

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
REQUEST = "org.freedesktop.portal.Request"


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus, mode, picture):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus, self.mode, self.picture = bus, mode, picture
        self.requests = []

    @dbus.service.method("org.freedesktop.portal.Screenshot", in_signature="sa{sv}",
                         out_signature="o", sender_keyword="sender")
    def Screenshot(self, parent_window, options, sender):
        print(f"interactive={bool(options.get('interactive'))} "
              f"token={options.get('handle_token')}", flush=True)
        if self.mode == "error":
            raise dbus.exceptions.DBusException("no screenshots here",
                                                name="org.freedesktop.portal.Error.Failed")
        path = ("/org/freedesktop/portal/desktop/request/" + sender[1:].replace(".", "_") +
                "/" + options["handle_token"])
        request = Request(self.bus, path)
        self.requests.append(request)
        if self.mode == "answer":
            # A new file for each call, as the portal saves one; the caller may remove it.
            folder = tempfile.mkdtemp(prefix="portal shot ")
            copy = os.path.join(folder, "Screenshot 1.png")
            shutil.copy(self.picture, copy)
            uri = "file://" + quote(copy)
            print(f"sent {copy}", flush=True)
            GLib.idle_add(lambda: request.Response(dbus.UInt32(0), {"uri": uri}) and False)
        elif self.mode == "refuse":
            GLib.idle_add(lambda: request.Response(dbus.UInt32(2), {}) and False)
        return dbus.ObjectPath(path)


def main():
    mode = sys.argv[1]
    picture = sys.argv[2] if mode == "answer" else None
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    portal = Portal(bus, mode, picture)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, portal


if __name__ == "__main__":
    main()
