// zent-shell's bridge inside GNOME Shell. GNOME lets no program watch the clipboard or take
// global keys, so this part of zent-shell runs in GNOME Shell itself: it forwards each copy
// and each press of a key zent-shell asked for over the session bus. It owns the bus name;
// zent-shell watches for the name, so either may start first.
//
// This file is shared by the two entry points (GNOME 43-44 and GNOME 45 and later), which
// bring Gio, GLib, Meta, Shell and Main into scope first.

const BUS_NAME = 'org.zent.GnomeBridge';
const OBJECT_PATH = '/org/zent/GnomeBridge';
const INTERFACE_XML = `@INTERFACE_XML@`;
const VERSION = 1;

// Each read is cut off after this many bytes or this long; a copy over the cap is forwarded
// by its types alone.
const TEXT_CAP = 16 * 1024 * 1024;
const IMAGE_CAP = 32 * 1024 * 1024;
const HINT_CAP = 256;
const READ_TIMEOUT_MS = 3000;

const TEXT_TYPES = ['text/plain;charset=utf-8', 'UTF8_STRING', 'text/plain', 'STRING', 'TEXT'];
const IMAGE_TYPES = ['image/png', 'image/jpeg', 'image/bmp', 'image/gif', 'image/webp', 'image/tiff'];
const URI_LIST = 'text/uri-list';
// Password managers mark their copies with either; the concealed type by its mere presence.
const SECRET_HINT = 'x-kde-passwordManagerHint';
const CONCEALED = 'application/x-nspasteboard-concealed-type';

// What to read of a copy offering these types: [type, cap] pairs, and whether the hint is to
// be read first. A concealed copy is read not at all.
function planReads(types) {
    if (types.includes(CONCEALED))
        return {hint: false, reads: []};
    const reads = [];
    const text = TEXT_TYPES.find(t => types.includes(t));
    if (text)
        reads.push([text, TEXT_CAP]);
    if (types.includes(URI_LIST))
        reads.push([URI_LIST, TEXT_CAP]);
    const image = IMAGE_TYPES.find(t => types.includes(t)) ?? types.find(t => t.startsWith('image/'));
    if (image)
        reads.push([image, IMAGE_CAP]);
    return {hint: types.includes(SECRET_HINT), reads};
}

class ZentBridge {
    constructor() {
        this._selection = global.display.get_selection();
        this._dbus = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._dbus.export(Gio.DBus.session, OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
        this._writing = false;
        this._reading = null;
        this._grabs = new Map();  // accelerator action id -> "MODULE/ACTION"
        this._ownerChangedId = this._selection.connect('owner-changed', (selection, type) => {
            if (type === Meta.SelectionType.SELECTION_CLIPBOARD && !this._writing)
                this._forwardCopy();
        });
        this._acceleratorId = global.display.connect('accelerator-activated', (display, action) => {
            const name = this._grabs.get(action);
            if (name)
                this._dbus.emit_signal('ActionActivated', new GLib.Variant('(s)', [name]));
        });
    }

    destroy() {
        this._reading?.cancel();
        this._selection.disconnect(this._ownerChangedId);
        global.display.disconnect(this._acceleratorId);
        this._ungrabAll();
        Gio.bus_unown_name(this._nameId);
        this._dbus.unexport();
    }

    get Version() {
        return VERSION;
    }

    SetClipboard(mimeType, bytes) {
        const clipboard = St.Clipboard.get_default();
        // The change this causes is ours: zent-shell knows it already.
        this._writing = true;
        try {
            if (TEXT_TYPES.includes(mimeType))
                clipboard.set_text(St.ClipboardType.CLIPBOARD, new TextDecoder().decode(bytes));
            else
                clipboard.set_content(St.ClipboardType.CLIPBOARD, mimeType, new GLib.Bytes(bytes));
        } finally {
            this._writing = false;
        }
    }

    GrabAccelerators(accelerators) {
        this._ungrabAll();
        const refused = [];
        for (const [name, accelerator] of Object.entries(accelerators)) {
            const action = global.display.grab_accelerator(accelerator, Meta.KeyBindingFlags.NONE);
            if (action === Meta.KeyBindingAction.NONE) {
                refused.push(name);
                continue;
            }
            Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action), Shell.ActionMode.ALL);
            this._grabs.set(action, name);
        }
        return refused;
    }

    _ungrabAll() {
        for (const action of this._grabs.keys()) {
            Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action), Shell.ActionMode.NONE);
            global.display.ungrab_accelerator(action);
        }
        this._grabs.clear();
    }

    async _forwardCopy() {
        // A newer copy replaces one still being read.
        this._reading?.cancel();
        const cancellable = new Gio.Cancellable();
        this._reading = cancellable;
        let timedOut = false;
        let timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, READ_TIMEOUT_MS, () => {
            timedOut = true;
            timeout = 0;
            cancellable.cancel();
            return GLib.SOURCE_REMOVE;
        });
        try {
            const types = this._selection.get_mimetypes(Meta.SelectionType.SELECTION_CLIPBOARD);
            const plan = planReads(types);
            const contents = {};
            let secret = types.includes(CONCEALED);
            if (plan.hint) {
                const hint = await this._read(SECRET_HINT, HINT_CAP, cancellable);
                contents[SECRET_HINT] = new GLib.Variant('ay', hint ?? new Uint8Array());
                // A hint that cannot be read may well say secret.
                secret = hint === null || new TextDecoder().decode(hint).trim() === 'secret';
            }
            if (!secret) {
                for (const [type, cap] of plan.reads) {
                    const bytes = await this._read(type, cap, cancellable);
                    if (bytes !== null)
                        contents[type] = new GLib.Variant('ay', bytes);
                }
            }
            if (cancellable.is_cancelled())
                return;
            this._dbus.emit_signal('ClipboardChanged', new GLib.Variant('(asa{sv})', [types, contents]));
        } catch (e) {
            if (timedOut)
                log(`zent: a copy was not read within ${READ_TIMEOUT_MS} ms and is not forwarded`);
            else if (!e.matches?.(Gio.IOErrorEnum, Gio.IOErrorEnum.CANCELLED))
                logError(e, 'zent: clipboard not forwarded');
        } finally {
            if (timeout)
                GLib.source_remove(timeout);
            if (this._reading === cancellable)
                this._reading = null;
        }
    }

    // The bytes of one type, or null when there are more than cap or it cannot be read.
    _read(type, cap, cancellable) {
        return new Promise((resolve, reject) => {
            const stream = Gio.MemoryOutputStream.new_resizable();
            this._selection.transfer_async(Meta.SelectionType.SELECTION_CLIPBOARD, type, cap + 1, stream,
                cancellable, (selection, result) => {
                    try {
                        selection.transfer_finish(result);
                        stream.close(null);
                        const bytes = stream.steal_as_bytes().toArray();
                        resolve(bytes.length > cap ? null : bytes);
                    } catch (e) {
                        if (cancellable.is_cancelled())
                            reject(e);
                        else
                            resolve(null);
                    }
                });
        });
    }
}
