#!/usr/bin/python3
"""A stand-in XDG desktop portal with only global shortcuts, for tests.

    portal_stub.py <record.json> <mode>

mode: "accept" binds every shortcut; "refuse-bind" answers BindShortcuts with response 2;
"refuse-session" answers CreateSession with response 1; "no-shortcuts" owns the portal's name
without the GlobalShortcuts interface.

Each call is appended to the record file as JSON. The test triggers a press through the
org.olvane.PortalStub.Activate(shortcut_id) method on /org/olvane/stub, which emits Activated
for the last session. Prints "ready" once it owns org.freedesktop.portal.Desktop."""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PORTAL_PATH = '/org/freedesktop/portal/desktop'
SHORTCUTS = 'org.freedesktop.portal.GlobalShortcuts'
REQUEST = 'org.freedesktop.portal.Request'
SESSION = 'org.freedesktop.portal.Session'
PROPERTIES = 'org.freedesktop.DBus.Properties'

record_path, mode = sys.argv[1], sys.argv[2]
calls = []
sessions = []


def plain(value):
    """D-Bus values as JSON ones."""
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Boolean, bool)):
        return bool(value)
    if isinstance(value, (int, dbus.UInt32, dbus.UInt64, dbus.Int32, dbus.Int64)):
        return int(value)
    return str(value)


def remember(call):
    calls.append(call)
    with open(record_path, 'w') as f:
        json.dump(calls, f)


def escaped(sender):
    return sender[1:].replace('.', '_')


class Request(dbus.service.Object):
    """Answers once, after the method call has returned its handle, then goes away."""

    def __init__(self, bus, path, code, results):
        super().__init__(bus, path)
        GLib.idle_add(self._answer, code, results)

    @dbus.service.signal(REQUEST, signature='ua{sv}')
    def Response(self, code, results):
        pass

    def _answer(self, code, results):
        self.Response(dbus.UInt32(code), dbus.Dictionary(results, signature='sv'))
        self.remove_from_connection()
        return False


class Session(dbus.service.Object):
    @dbus.service.method(SESSION, in_signature='', out_signature='')
    def Close(self):
        remember({'method': 'Close', 'session': self.__dbus_object_path__})
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PORTAL_PATH)
        self.bus = bus

    def request(self, sender, options, code, results):
        path = '%s/request/%s/%s' % (PORTAL_PATH, escaped(sender), options['handle_token'])
        Request(self.bus, path, code, results)
        return dbus.ObjectPath(path)

    @dbus.service.method(PROPERTIES, in_signature='ss', out_signature='v')
    def Get(self, interface, name):
        if interface != SHORTCUTS or name != 'version':
            raise dbus.DBusException('no such property', name='org.freedesktop.DBus.Error.UnknownProperty')
        return dbus.UInt32(1, variant_level=1)

    @dbus.service.method(SHORTCUTS, in_signature='a{sv}', out_signature='o', sender_keyword='sender')
    def CreateSession(self, options, sender=None):
        remember({'method': 'CreateSession', 'options': plain(options)})
        session = '%s/session/%s/%s' % (PORTAL_PATH, escaped(sender), options['session_handle_token'])
        if mode == 'refuse-session':
            return self.request(sender, options, 1, {})
        sessions.append(session)
        Session(self.bus, session)
        return self.request(sender, options, 0, {'session_handle': dbus.String(session, variant_level=1)})

    @dbus.service.method(SHORTCUTS, in_signature='oa(sa{sv})sa{sv}', out_signature='o', sender_keyword='sender')
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
        remember({'method': 'BindShortcuts', 'session': str(session), 'shortcuts': plain(shortcuts),
                  'parent_window': str(parent_window), 'options': plain(options)})
        if mode == 'refuse-bind':
            return self.request(sender, options, 2, {})
        described = dbus.Array([dbus.Struct((sid, dbus.Dictionary({'description': props.get('description', ''),
                                                                     'trigger_description': 'Alt+C'}, signature='sv')),
                                            signature='sa{sv}') for sid, props in shortcuts], signature='(sa{sv})')
        return self.request(sender, options, 0, {'shortcuts': dbus.Array(described, variant_level=1)})

    @dbus.service.signal(SHORTCUTS, signature='osta{sv}')
    def Activated(self, session, shortcut_id, timestamp, options):
        pass


class PortalWithoutShortcuts(dbus.service.Object):
    @dbus.service.method(PROPERTIES, in_signature='ss', out_signature='v')
    def Get(self, interface, name):
        raise dbus.DBusException('no such interface', name='org.freedesktop.DBus.Error.UnknownInterface')


class Control(dbus.service.Object):
    def __init__(self, bus, portal):
        super().__init__(bus, '/org/olvane/stub')
        self.portal = portal

    @dbus.service.method('org.olvane.PortalStub', in_signature='s', out_signature='')
    def Activate(self, shortcut_id):
        self.portal.Activated(dbus.ObjectPath(sessions[-1]), shortcut_id, dbus.UInt64(0), dbus.Dictionary({}, signature='sv'))


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
if mode == 'no-shortcuts':
    PortalWithoutShortcuts(bus, PORTAL_PATH)
else:
    Control(bus, Portal(bus))
name = dbus.service.BusName('org.freedesktop.portal.Desktop', bus)
print('ready', flush=True)
GLib.MainLoop().run()
