// The extension's logic run under node against stand-ins for GNOME Shell's objects: what it
// forwards of each copy, what it leaves out, its own writes, and the keys it grabs.
// Usage: node bridge-test.js BUILT/extension.js (the GNOME 43 form, a plain script)
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const vm = require('vm');

const CLIPBOARD = 1;

class Signals {
    constructor() { this.handlers = new Map(); this.next = 1; }
    connect(name, handler) { this.handlers.set(this.next, [name, handler]); return this.next++; }
    disconnect(id) { assert.ok(this.handlers.delete(id), 'disconnects what it connected'); }
    emit(name, ...args) { for (const [n, h] of [...this.handlers.values()]) if (n === name) h(this, ...args); }
}

// What is on the clipboard: type -> bytes; reads finish when the test lets them.
const clipboard = {offer: {}, pendingReads: [], transfers: []};
const selection = Object.assign(new Signals(), {
    get_mimetypes: () => Object.keys(clipboard.offer),
    transfer_async(type, mime, size, stream, cancellable, callback) {
        clipboard.transfers.push(mime);
        clipboard.pendingReads.push(() => {
            stream.bytes = clipboard.offer[mime].slice(0, size);
            callback(selection, {cancelled: cancellable.is_cancelled()});
        });
    },
    // As GLib reports a cancelled task.
    transfer_finish(result) {
        if (result.cancelled)
            throw Object.assign(new Error('cancelled'), {matches: (domain, code) => domain === gi.Gio.IOErrorEnum && code === 19});
    },
});
const grabs = new Map();
const display = Object.assign(new Signals(), {
    get_selection: () => selection,
    grab_accelerator(accelerator) {
        if (!accelerator.startsWith('<')) return 0;
        grabs.set(grabs.size + 100, accelerator);
        return grabs.size + 99;
    },
    ungrab_accelerator(action) { grabs.delete(action); },
});
const bus = {emitted: [], exported: false, owned: false};
const timeouts = new Map();
let nextTimeout = 1;
const gi = {
    Gio: {
        DBusExportedObject: {wrapJSObject(xml, object) {
            bus.xml = xml;
            bus.object = object;
            return {
                export() { bus.exported = true; },
                unexport() { bus.exported = false; },
                emit_signal(name, variant) { bus.emitted.push({name, value: variant.value}); },
            };
        }},
        DBus: {session: {}},
        BusNameOwnerFlags: {NONE: 0},
        bus_own_name_on_connection(connection, name) { bus.owned = name; return 7; },
        bus_unown_name(id) { assert.equal(id, 7); bus.owned = false; },
        Cancellable: class { constructor() { this.cancelled = false; } cancel() { this.cancelled = true; } is_cancelled() { return this.cancelled; } },
        MemoryOutputStream: {new_resizable: () => ({close() {}, steal_as_bytes() { return {toArray: () => this.bytes}; }})},
        IOErrorEnum: {CANCELLED: 19},
    },
    GLib: {
        Variant: class { constructor(signature, value) { this.signature = signature; this.value = value; } },
        Bytes: class { constructor(bytes) { this.bytes = bytes; } },
        PRIORITY_DEFAULT: 0,
        SOURCE_REMOVE: false,
        timeout_add(priority, ms, fn) { timeouts.set(nextTimeout, fn); return nextTimeout++; },
        source_remove(id) { timeouts.delete(id); },
    },
    Meta: {
        SelectionType: {SELECTION_PRIMARY: 0, SELECTION_CLIPBOARD: CLIPBOARD},
        KeyBindingFlags: {NONE: 0},
        KeyBindingAction: {NONE: 0},
        external_binding_name_for_action: action => `external-grab-${action}`,
    },
    Shell: {ActionMode: {NONE: 0, ALL: 0xff}},
    St: {
        ClipboardType: {CLIPBOARD: 1},
        Clipboard: {get_default: () => ({
            set_text(type, text) { clipboard.offer = {'text/plain;charset=utf-8': new TextEncoder().encode(text)}; selection.emit('owner-changed', CLIPBOARD, {}); },
            set_content(type, mime, bytes) { clipboard.offer = {[mime]: bytes.bytes}; selection.emit('owner-changed', CLIPBOARD, {}); },
        })},
    },
};
const allowed = new Map();
const logged = [];
const context = {
    imports: {gi, ui: {main: {wm: {allowKeybinding(name, mode) { allowed.set(name, mode); }}}}},
    global: {display},
    logError(e, what) { throw new Error(`${what}: ${e}`); },
    log(line) { logged.push(line); },
    TextDecoder, TextEncoder, Uint8Array, Promise, Object, Map, Error,
};
vm.createContext(context);
vm.runInContext(fs.readFileSync(process.argv[2], 'utf8'), context);

const text = s => new TextEncoder().encode(s);
const decoded = bytes => new TextDecoder().decode(bytes);
async function settle() { for (let i = 0; i < 20; i++) await new Promise(resolve => setImmediate(resolve)); }
async function copy(offer) {
    clipboard.offer = offer;
    clipboard.transfers = [];
    selection.emit('owner-changed', CLIPBOARD, {});
    for (let i = 0; i < 10; i++) {
        await settle();
        while (clipboard.pendingReads.length) clipboard.pendingReads.shift()();
    }
    await settle();
}
function lastCopy() {
    const copies = bus.emitted.filter(e => e.name === 'ClipboardChanged');
    return copies.length ? copies[copies.length - 1].value : null;
}

const cases = [];
const test = (name, fn) => cases.push([name, fn]);

test('owns the name and exports the interface it declares while enabled, and lets both go', async () => {
    const extension = context.init();
    extension.enable();
    assert.equal(bus.owned, 'org.zent.GnomeBridge');
    assert.ok(bus.exported);
    assert.match(bus.xml, /<interface name="org.zent.GnomeBridge">/);
    assert.equal(bus.object.Version, 1);
    extension.disable();
    assert.equal(bus.owned, false);
    assert.equal(bus.exported, false);
    assert.equal(selection.handlers.size, 0);
    assert.equal(display.handlers.size, 0);
});

const extension = context.init();

test('forwards text, a uri-list and one image of a copy, each as bytes', async () => {
    extension.enable();
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
    await copy({'text/plain;charset=utf-8': text('复制 ü'), 'UTF8_STRING': text('复制 ü'), 'text/uri-list': text('file:///a\r\n'),
                'image/png': png, 'image/bmp': new Uint8Array([9]), 'text/html': text('<b>x</b>')});
    const [types, contents] = lastCopy();
    assert.deepEqual(types.sort(), ['UTF8_STRING', 'image/bmp', 'image/png', 'text/html', 'text/plain;charset=utf-8', 'text/uri-list']);
    assert.deepEqual(Object.keys(contents).sort(), ['image/png', 'text/plain;charset=utf-8', 'text/uri-list']);
    for (const value of Object.values(contents)) assert.equal(value.signature, 'ay');
    assert.equal(decoded(contents['text/plain;charset=utf-8'].value), '复制 ü');
    assert.deepEqual([...contents['image/png'].value], [...png]);
});

test('a copy a password manager marks secret carries its hint alone; a concealed one is not read', async () => {
    await copy({'text/plain': text('hunter2'), 'x-kde-passwordManagerHint': text('secret\n')});
    let [, contents] = lastCopy();
    assert.deepEqual(Object.keys(contents), ['x-kde-passwordManagerHint']);
    await copy({'text/plain': text('hunter2'), 'x-kde-passwordManagerHint': text('public')});
    [, contents] = lastCopy();
    assert.equal(decoded(contents['text/plain'].value), 'hunter2');
    await copy({'text/plain': text('hunter2'), 'application/x-nspasteboard-concealed-type': text('')});
    assert.deepEqual(clipboard.transfers, []);
    assert.deepEqual(Object.keys(lastCopy()[1]), []);
});

test('a text over the cap is left out, the rest of the copy kept', async () => {
    const big = new Uint8Array(16 * 1024 * 1024 + 1);
    await copy({'text/plain': big, 'image/png': new Uint8Array([1])});
    assert.deepEqual(Object.keys(lastCopy()[1]), ['image/png']);
});

test('a copy replaced while it is read is not forwarded', async () => {
    const before = bus.emitted.length;
    clipboard.offer = {'text/plain': text('old')};
    selection.emit('owner-changed', CLIPBOARD, {});
    await settle();
    await copy({'text/plain': text('new')});
    const forwarded = bus.emitted.slice(before).filter(e => e.name === 'ClipboardChanged');
    assert.deepEqual(forwarded.map(e => decoded(e.value[1]['text/plain'].value)), ['new']);
});

test('a copy whose program never answers costs the time-out, is logged once and not forwarded', async () => {
    const before = bus.emitted.length;
    clipboard.offer = {'text/plain': text('never')};
    selection.emit('owner-changed', CLIPBOARD, {});
    await settle();
    assert.equal(timeouts.size, 1);
    const [[id, fire]] = timeouts;
    timeouts.delete(id);
    fire();
    while (clipboard.pendingReads.length) clipboard.pendingReads.shift()();
    await settle();
    assert.equal(bus.emitted.length, before);
    assert.equal(logged.length, 1);
    assert.match(logged[0], /not read within 3000 ms/);
    await copy({'text/plain': text('after')});
    assert.equal(decoded(lastCopy()[1]['text/plain'].value), 'after');
});

test('the primary selection is not the clipboard', async () => {
    const before = bus.emitted.length;
    selection.emit('owner-changed', 0, {});
    await settle();
    assert.equal(bus.emitted.length, before);
});

test('its own writes are not reported back', async () => {
    const before = bus.emitted.length;
    bus.object.SetClipboard('text/plain;charset=utf-8', text('粘贴'));
    assert.equal(decoded(clipboard.offer['text/plain;charset=utf-8']), '粘贴');
    bus.object.SetClipboard('image/png', new Uint8Array([7]));
    assert.deepEqual([...clipboard.offer['image/png']], [7]);
    await settle();
    assert.equal(bus.emitted.length, before);
});

test('grabs the keys asked for, refuses what GNOME refuses, and runs the action of a pressed one', async () => {
    const refused = bus.object.GrabAccelerators({'clipboard/toggleHistory': '<Control><Alt>v', 'note/new': 'bad'});
    assert.deepEqual([...refused], ['note/new']);
    assert.equal(grabs.size, 1);
    const [action] = grabs.keys();
    assert.equal(allowed.get(`external-grab-${action}`), 0xff);
    display.emit('accelerator-activated', action, null, 0);
    display.emit('accelerator-activated', 12345, null, 0);  // somebody else's key
    const pressed = bus.emitted.filter(e => e.name === 'ActionActivated').map(e => e.value[0]);
    assert.deepEqual(pressed, ['clipboard/toggleHistory']);
    // Asking again replaces the keys; disabling lets them go.
    bus.object.GrabAccelerators({'screenshot/take': '<Super>a'});
    assert.deepEqual([...grabs.values()], ['<Super>a']);
    extension.disable();
    assert.equal(grabs.size, 0);
    assert.equal(timeouts.size, 0, 'no read time-out left behind');
});

(async () => {
    let failed = 0;
    for (const [name, fn] of cases) {
        try {
            await fn();
            console.log(`ok   ${name}`);
        } catch (e) {
            failed++;
            console.log(`FAIL ${name}\n     ${e.stack}`);
        }
    }
    process.exit(failed ? 1 : 0);
})();
