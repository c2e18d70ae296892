#pragma once
// Which event loop Qt runs the shell on. Qt's GLib loop is there to serve GLib's own sources, and
// the only ones a shell could meet are those of GTK, which a GTK platform theme drives for its
// native dialogs. Without such a theme Qt's own loop does the same work, and GLib's code and
// allocations stay out of the shell's memory (about a megabyte).

namespace zent::shell {

// Before the application is made: asks Qt for its own loop (QT_NO_GLIB) unless the user set that
// variable or a platform theme built on GTK is installed. True when it asked. The variable stays
// out of the programs the shell starts, which choose for themselves: backends never get it, and
// links and files go through a LinkOpener.
bool preferQtEventLoop();

}  // namespace zent::shell
