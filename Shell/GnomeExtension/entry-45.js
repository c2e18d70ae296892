// GNOME 45 and later load extensions as modules.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import St from 'gi://St';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

@BRIDGE_JS@

export default class ZentExtension extends Extension {
    enable() {
        this._bridge = new ZentBridge();
    }

    disable() {
        this._bridge?.destroy();
        this._bridge = null;
    }
}
