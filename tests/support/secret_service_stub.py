#!/usr/bin/python3
"""A minimal freedesktop Secret Service for tests: plain sessions, one "default" collection,
items kept in memory and dumped as JSON to the file named on the command line after each change.
With --locked after the file, the collection stays locked: creating or deleting an item fails with
org.freedesktop.Secret.Error.IsLocked, as a keyring the user did not unlock answers.
Prints "ready" once it owns org.freedesktop.secrets on the session bus."""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVICE = 'org.freedesktop.Secret.Service'
COLLECTION = 'org.freedesktop.Secret.Collection'
ITEM = 'org.freedesktop.Secret.Item'
PROPERTIES = 'org.freedesktop.DBus.Properties'
SERVICE_PATH = '/org/freedesktop/secrets'
COLLECTION_PATH = SERVICE_PATH + '/collection/login'
ALIAS_PATH = SERVICE_PATH + '/aliases/default'

dump_path = sys.argv[1]
locked = '--locked' in sys.argv[2:]
items = {}
next_id = [0]


def save():
    with open(dump_path, 'w') as f:
        json.dump(items, f)


class NotSupported(dbus.DBusException):
    _dbus_error_name = 'org.freedesktop.DBus.Error.NotSupported'


class IsLocked(dbus.DBusException):
    _dbus_error_name = 'org.freedesktop.Secret.Error.IsLocked'


class Service(dbus.service.Object):
    @dbus.service.method(SERVICE, in_signature='sv', out_signature='vo')
    def OpenSession(self, algorithm, _input):
        if algorithm != 'plain':
            raise NotSupported('only plain sessions')
        return dbus.String('', variant_level=1), dbus.ObjectPath(SERVICE_PATH + '/session/1')

    @dbus.service.method(SERVICE, in_signature='a{ss}', out_signature='aoao')
    def SearchItems(self, attributes):
        found = [dbus.ObjectPath(p) for p, i in items.items()
                 if all(i['attributes'].get(k) == v for k, v in attributes.items())]
        return dbus.Array(found, signature='o'), dbus.Array([], signature='o')

    @dbus.service.method(SERVICE, in_signature='aoo', out_signature='a{o(oayays)}')
    def GetSecrets(self, paths, session):
        return dbus.Dictionary({p: (session, dbus.ByteArray(b''), dbus.ByteArray(items[p]['secret'].encode()), 'text/plain')
                                for p in paths if p in items}, signature='o(oayays)')

    @dbus.service.method(SERVICE, in_signature='ao', out_signature='aoo')
    def Unlock(self, objects):
        return dbus.Array(objects, signature='o'), dbus.ObjectPath('/')

    @dbus.service.method(SERVICE, in_signature='s', out_signature='o')
    def ReadAlias(self, name):
        return dbus.ObjectPath(COLLECTION_PATH if name == 'default' else '/')

    @dbus.service.method(PROPERTIES, in_signature='ss', out_signature='v')
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature='s', out_signature='a{sv}')
    def GetAll(self, _interface):
        return dbus.Dictionary({'Collections': dbus.Array([dbus.ObjectPath(COLLECTION_PATH)], signature='o')},
                               signature='sv')


class Collection(dbus.service.FallbackObject):
    """The collection (also under its alias) and, below its path, its items."""

    @dbus.service.method(COLLECTION, in_signature='a{sv}(oayays)b', out_signature='oo')
    def CreateItem(self, properties, secret, replace):
        if locked:
            raise IsLocked('the collection is locked')
        attributes = {str(k): str(v) for k, v in properties.get(ITEM + '.Attributes', {}).items()}
        path = next((p for p, i in items.items() if replace and i['attributes'] == attributes), None)
        if path is None:
            next_id[0] += 1
            path = '%s/%d' % (COLLECTION_PATH, next_id[0])
        items[path] = {'label': str(properties.get(ITEM + '.Label', '')), 'attributes': attributes,
                       'secret': bytes(secret[2]).decode()}
        save()
        return dbus.ObjectPath(path), dbus.ObjectPath('/')

    @dbus.service.method(ITEM, in_signature='', out_signature='o', rel_path_keyword='rel')
    def Delete(self, rel):
        if locked:
            raise IsLocked('the collection is locked')
        items.pop(COLLECTION_PATH + rel, None)
        save()
        return dbus.ObjectPath('/')

    @dbus.service.method(PROPERTIES, in_signature='ss', out_signature='v', rel_path_keyword='rel')
    def Get(self, interface, name, rel):
        return self.GetAll(interface, rel=rel)[name]

    @dbus.service.method(PROPERTIES, in_signature='s', out_signature='a{sv}', rel_path_keyword='rel')
    def GetAll(self, _interface, rel):
        item = items.get(COLLECTION_PATH + rel)
        if item is None:
            return dbus.Dictionary({'Label': 'Login', 'Locked': False,
                                    'Items': dbus.Array([dbus.ObjectPath(p) for p in items], signature='o')},
                                   signature='sv')
        return dbus.Dictionary({'Label': item['label'], 'Locked': False,
                                'Attributes': dbus.Dictionary(item['attributes'], signature='ss'),
                                'Created': dbus.UInt64(0), 'Modified': dbus.UInt64(0)}, signature='sv')


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
service = Service(bus, SERVICE_PATH)
collection = Collection(bus, COLLECTION_PATH)
collection.add_to_connection(bus, ALIAS_PATH)
name = dbus.service.BusName('org.freedesktop.secrets', bus)
save()
print('ready', flush=True)
GLib.MainLoop().run()
