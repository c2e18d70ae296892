// GNOME 43 and 44 load extensions as scripts.
const {Gio, GLib, Meta, Shell, St} = imports.gi;
const Main = imports.ui.main;

@BRIDGE_JS@

class ZentExtension {
    enable() {
        this._bridge = new ZentBridge();
    }

    disable() {
        this._bridge?.destroy();
        this._bridge = null;
    }
}

function init() {
    return new ZentExtension();
}
