#!/usr/bin/python3
"""A stand-in desktop notification service (org.freedesktop.Notifications), for tests.

    notifications_stub.py <record.json> <mode>

mode: "accept" takes every notice; "refuse" answers Notify with an error.

Each Notify call is appended to the record file as JSON, with the D-Bus type of each hint.
Prints "ready" once it owns org.freedesktop.Notifications."""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = 'org.freedesktop.Notifications'

record_path, mode = sys.argv[1], sys.argv[2]
calls = []


def hint(value):
    """A hint's value with its D-Bus type, so a test can tell a byte from an integer."""
    kinds = {dbus.Byte: 'y', dbus.Int32: 'i', dbus.UInt32: 'u', dbus.Boolean: 'b', dbus.String: 's'}
    kind = next((code for cls, code in kinds.items() if isinstance(value, cls)), type(value).__name__)
    plain = bool(value) if kind == 'b' else int(value) if kind in ('y', 'i', 'u') else str(value)
    return {'type': kind, 'value': plain}


class Refused(dbus.DBusException):
    _dbus_error_name = 'org.freedesktop.DBus.Error.Failed'


class Service(dbus.service.Object):
    @dbus.service.method(INTERFACE, in_signature='susssasa{sv}i', out_signature='u')
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        calls.append({'app_name': str(app_name), 'replaces_id': int(replaces_id), 'app_icon': str(app_icon),
                      'summary': str(summary), 'body': str(body), 'actions': [str(a) for a in actions],
                      'hints': {str(k): hint(v) for k, v in hints.items()}, 'expire_timeout': int(expire_timeout)})
        with open(record_path, 'w') as f:
            json.dump(calls, f)
        if mode == 'refuse':
            raise Refused('notifications are off')
        return dbus.UInt32(len(calls))

    @dbus.service.method(INTERFACE, in_signature='', out_signature='as')
    def GetCapabilities(self):
        return ['body']

    @dbus.service.method(INTERFACE, in_signature='', out_signature='ssss')
    def GetServerInformation(self):
        return ('stub', 'olvane', '1', '1.2')


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
Service(bus, '/org/freedesktop/Notifications')
name = dbus.service.BusName('org.freedesktop.Notifications', bus)
print('ready', flush=True)
GLib.MainLoop().run()
