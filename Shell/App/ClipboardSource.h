#pragma once
// Where the pasteboard bridge learns of copies when Qt's own clipboard cannot see them (a
// Wayland window of ours without focus, say). Without one the bridge watches QClipboard.
#include <functional>

class QMimeData;

namespace zent::shell {

class ClipboardSource {
public:
    virtual ~ClipboardSource() = default;
    // changed runs on the GUI thread after each copy that is to be looked at.
    virtual void onChanged(std::function<void()> changed) = 0;
    // The latest copy; null before the first.
    virtual const QMimeData* mimeData() const = 0;
    // Puts data on the clipboard for other programs; false when this source cannot, and Qt's
    // clipboard is to take it.
    virtual bool write(const QMimeData& data) = 0;
    // Whether copies are to be read now: with the history paused none are. A source that reads
    // copies on its own then leaves them unread, and reports them as changes with no data.
    virtual void readWhile(bool wanted) { (void)wanted; }
};

}  // namespace zent::shell
