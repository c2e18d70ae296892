/*
 * Watches the clipboard on a worker thread that owns all traffic with the compositor, and passes
 * results to the object's own thread by queued calls. Inward, an offer is taken from the device,
 * its types are planned, its bytes are read through pipes under one deadline, and deliver()
 * publishes them as mime data. Outward, write() queues a copy under a lock and wakes the worker
 * through an eventfd; the worker encodes it and sets it as the selection. If the worker fails, it
 * gives up for good and Qt's clipboard answers instead.
 */
#include "Wayland/DataControlSource.h"

#include "PasteboardBridge.h"
#include "Wayland/BoundedRead.h"
#include "Wayland/BoundedWrite.h"
#include "Wayland/OfferedTypes.h"

#include "ext-data-control-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QBuffer>
#include <QImage>
#include <QMimeData>

#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <iostream>
#include <map>
#include <mutex>
#include <stdexcept>

namespace zent::shell {

// One copy's parts, used in both directions: write() fills one for the worker to set,
// readSelection() fills one for deliver(). An empty one given to deliver() clears what is held.
struct DataControlSource::Copy {
    QByteArray uriList;
    QString text;
    QImage image;
    bool empty() const { return uriList.isEmpty() && text.isEmpty() && image.isNull(); }
};

// The protocol side, the same requests and events under either protocol's names.
struct DataControlSource::Device {
    // The offer is untyped because the two protocols have different proxy types. Whoever takes a
    // Selection owns its offer and must hand it to destroyOffer().
    struct Selection {
        void* offer = nullptr;
        std::vector<std::string> types;
    };
    virtual ~Device() = default;
    // The selection set since the last call, taken once; none when it did not change or was cleared.
    virtual std::optional<Selection> takeSelection() = 0;
    // Only queues a request; the caller must flush the connection before waiting on the other end
    // of fd, and still has its own fd to close.
    virtual void receive(void* offer, const char* type, int fd) = 0;
    virtual void destroyOffer(void* offer) = 0;
    // Makes a source of ours the selection, serving each type with its bytes. The selection it
    // brings back is ours and never taken as a copy.
    virtual void setSelection(std::shared_ptr<const OfferedBytes> offered) = 0;
    // The compositor withdrew the device (another manager took over, say).
    bool finished = false;
};

namespace {

// The names wayland-scanner gives one protocol's types and requests, gathered so that one
// implementation serves both.
#define ZENT_DATA_CONTROL_API(Api, P)                                                                           \
    struct Api {                                                                                                 \
        using Manager = P##_manager_v1;                                                                          \
        using Device = P##_device_v1;                                                                            \
        using Offer = P##_offer_v1;                                                                              \
        using DeviceListener = P##_device_v1_listener;                                                           \
        using OfferListener = P##_offer_v1_listener;                                                             \
        using Source = P##_source_v1;                                                                            \
        using SourceListener = P##_source_v1_listener;                                                           \
        static Source* createSource(Manager* m) { return P##_manager_v1_create_data_source(m); }                  \
        static void offer(Source* s, const char* type) { P##_source_v1_offer(s, type); }                         \
        static void setSelection(Device* d, Source* s) { P##_device_v1_set_selection(d, s); }                   \
        static void listen(Source* s, const SourceListener* l, void* data) { P##_source_v1_add_listener(s, l, data); } \
        static void destroy(Source* s) { P##_source_v1_destroy(s); }                                             \
        static const wl_interface* managerInterface() { return &P##_manager_v1_interface; }                      \
        static Device* getDevice(Manager* m, wl_seat* seat) { return P##_manager_v1_get_data_device(m, seat); }  \
        static void listen(Device* d, const DeviceListener* l, void* data) { P##_device_v1_add_listener(d, l, data); } \
        static void listen(Offer* o, const OfferListener* l, void* data) { P##_offer_v1_add_listener(o, l, data); }    \
        static void receive(Offer* o, const char* type, int fd) { P##_offer_v1_receive(o, type, fd); }           \
        static void destroy(Offer* o) { P##_offer_v1_destroy(o); }                                               \
        static void destroy(Device* d) { P##_device_v1_destroy(d); }                                             \
        static void destroy(Manager* m) { P##_manager_v1_destroy(m); }                                           \
    };
// With P as ext_data_control, P##_manager_v1 becomes ext_data_control_manager_v1, and the other
// names follow the same way.
ZENT_DATA_CONTROL_API(ExtApi, ext_data_control)
ZENT_DATA_CONTROL_API(WlrApi, zwlr_data_control)
#undef ZENT_DATA_CONTROL_API

template <class Api>
class DataControlDevice final : public DataControlSource::Device {
public:
    DataControlDevice(WaylandConnection& connection, const WaylandConnection::Global& manager,
                      const WaylandConnection::Global& seat) {
        // Version 1 of either: the primary selection is not ours to watch.
        manager_ = static_cast<typename Api::Manager*>(connection.bind(manager, Api::managerInterface(), 1));
        seat_ = static_cast<wl_seat*>(connection.bind(seat, &wl_seat_interface, 1));
        device_ = Api::getDevice(manager_, seat_);
        // The listener is given this object's address, so the device must stay where it was made
        // for as long as events are dispatched.
        Api::listen(device_, &deviceListener, this);
    }

    // Frees the offers nobody took and the sources not yet cancelled, then the device, and only
    // then the manager and seat it was made from. An offer already handed out by takeSelection()
    // is no longer in offers_ and is not freed here.
    ~DataControlDevice() override {
        for (auto& [offer, types] : offers_) Api::destroy(offer);
        for (auto& [source, offered] : sources_) Api::destroy(source);
        Api::destroy(device_);
        Api::destroy(manager_);
        wl_seat_destroy(seat_);
    }

    std::optional<Selection> takeSelection() override {
        if (!changed_) return std::nullopt;
        // Cleared first, so a second call without a new selection event returns none and ends the
        // loop in watch().
        changed_ = false;
        auto it = offers_.find(selection_);
        // A cleared clipboard leaves selection_ null, which is no key in offers_.
        if (it == offers_.end()) return std::nullopt;
        Selection taken{selection_, std::move(it->second)};
        // Taking the offer out of the map and forgetting selection_ passes ownership to the
        // caller; otherwise the next selection event would destroy it a second time.
        offers_.erase(it);
        selection_ = nullptr;
        return taken;
    }

    void receive(void* offer, const char* type, int fd) override {
        Api::receive(static_cast<typename Api::Offer*>(offer), type, fd);
    }

    void destroyOffer(void* offer) override { Api::destroy(static_cast<typename Api::Offer*>(offer)); }

    void setSelection(std::shared_ptr<const OfferedBytes> offered) override {
        typename Api::Source* source = Api::createSource(manager_);
        // Every type has to be announced before the source is made the selection; the protocols do
        // not let a source in use gain types.
        for (const auto& [type, bytes] : *offered) Api::offer(source, type.c_str());
        Api::listen(source, &sourceListener, this);
        // Kept until the compositor cancels this source, since send() may be asked for its bytes
        // at any time before that. An earlier source of ours stays in the map beside it until its
        // own cancel arrives.
        sources_[source] = std::move(offered);
        Api::setSelection(device_, source);
        // From here on selection() treats incoming selections as our own and drops their offers.
        own_ = source;
    }

private:
    static DataControlDevice* self(void* data) { return static_cast<DataControlDevice*>(data); }

    static void dataOffer(void* data, typename Api::Device*, typename Api::Offer* offer) {
        // Creates the entry with an empty type list. The type events follow the offer's
        // introduction, so the listener has to be attached within this handler.
        self(data)->offers_[offer];
        Api::listen(offer, &offerListener, data);
    }
    static void offerType(void* data, typename Api::Offer* offer, const char* type) {
        self(data)->offers_[offer].push_back(type);
    }
    static void selection(void* data, typename Api::Device*, typename Api::Offer* offer) {
        DataControlDevice* device = self(data);
        // A selection not yet read is replaced: its copier has lost the clipboard already.
        if (device->selection_ != nullptr) device->drop(device->selection_);
        device->selection_ = nullptr;
        // While a source of ours holds the clipboard, the selection is ours: another program's
        // copy cancels our source before its own selection arrives.
        device->changed_ = device->own_ == nullptr;
        if (device->changed_) device->selection_ = offer;
        else if (offer != nullptr) device->drop(offer);
    }
    // The descriptor arrives owned by us: it is either closed here or given to serveDetached(),
    // which closes it.
    static void send(void* data, typename Api::Source* source, const char* type, int fd) {
        DataControlDevice* device = self(data);
        auto it = device->sources_.find(source);
        if (it == device->sources_.end() || !it->second->contains(type)) {
            close(fd);
            return;
        }
        const std::shared_ptr<const OfferedBytes>& offered = it->second;
        // The pointer aims at one string but shares ownership of the whole map, so the bytes
        // outlive a cancelled() that erases the source while a slow reader is still being served.
        // The contains() check above keeps at() from throwing.
        serveDetached(fd, std::shared_ptr<const std::string>(offered, &offered->at(type)), std::chrono::seconds(10));
    }
    static void cancelled(void* data, typename Api::Source* source) {
        DataControlDevice* device = self(data);
        // When one write of ours replaces another, the cancel concerns the older source while own_
        // already names the newer one, so own_ is cleared only on a match.
        if (device->own_ == source) device->own_ = nullptr;
        device->sources_.erase(source);
        Api::destroy(source);
    }
    // Only sets a flag, because an exception must not pass through libwayland's C dispatch;
    // watch() checks the flag and throws from there.
    static void finishedEvent(void* data, typename Api::Device*) { self(data)->finished = true; }
    static void primarySelection(void* data, typename Api::Device*, typename Api::Offer* offer) {
        // Primary selections came in through dataOffer() too and would pile up in offers_ if they
        // were not dropped.
        if (offer != nullptr) self(data)->drop(offer);
    }

    void drop(typename Api::Offer* offer) {
        offers_.erase(offer);
        Api::destroy(offer);
    }

    // libwayland keeps the pointer to a listener rather than a copy, hence the static storage. The
    // handlers must stand in the order of the protocol's events.
    static constexpr typename Api::DeviceListener deviceListener{&dataOffer, &selection, &finishedEvent, &primarySelection};
    static constexpr typename Api::OfferListener offerListener{&offerType};
    static constexpr typename Api::SourceListener sourceListener{&send, &cancelled};

    typename Api::Manager* manager_ = nullptr;
    wl_seat* seat_ = nullptr;
    typename Api::Device* device_ = nullptr;
    // Offers introduced but neither taken nor dropped, each with the types announced so far; the
    // map owns them.
    std::map<typename Api::Offer*, std::vector<std::string>> offers_;
    // Either null or a key of offers_: the selection waiting for takeSelection().
    typename Api::Offer* selection_ = nullptr;
    bool changed_ = false;
    // Sources of ours not yet cancelled, and the one set last.
    std::map<typename Api::Source*, std::shared_ptr<const OfferedBytes>> sources_;
    // Non-null means that the clipboard holds a write of ours.
    typename Api::Source* own_ = nullptr;
};

// What other programs may read of a write: the types they ask for, each with its bytes.
std::shared_ptr<const OfferedBytes> offeredBytes(const DataControlSource::Copy& copy) {
    // Everything is encoded up front, so the serving threads only read a map that no longer
    // changes.
    auto offered = std::make_shared<OfferedBytes>();
    if (!copy.uriList.isEmpty()) (*offered)[uriListType] = copy.uriList.toStdString();
    if (!copy.image.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        // An image that cannot be encoded is left out, and the other types are still offered.
        if (buffer.open(QIODevice::WriteOnly) && copy.image.save(&buffer, "PNG")) (*offered)["image/png"] = png.toStdString();
    }
    if (!copy.text.isEmpty()) {
        std::string utf8 = copy.text.toStdString();
        // Programs ask for text under different names, so one text becomes five entries with the
        // same UTF-8 bytes.
        for (const char* type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"}) (*offered)[type] = utf8;
    }
    return offered;
}

}  // namespace

DataControlSource::DataControlSource(std::unique_ptr<WaylandConnection> connection, const std::string& managerGlobal,
                                     QObject* parent, Limits limits)
    : QObject(parent), limits_(limits), connection_(std::move(connection)) {
    const WaylandConnection::Global* manager = connection_->find(managerGlobal);
    const WaylandConnection::Global* seat = connection_->find("wl_seat");
    // Every failure throws before the worker starts, so no thread is left running on a half-built
    // object.
    if (manager == nullptr || seat == nullptr) throw std::runtime_error("the compositor offers no " + managerGlobal + " with a seat");
    if (managerGlobal == "ext_data_control_manager_v1")
        device_ = std::make_unique<DataControlDevice<ExtApi>>(*connection_, *manager, *seat);
    else if (managerGlobal == "zwlr_data_control_manager_v1")
        device_ = std::make_unique<DataControlDevice<WlrApi>>(*connection_, *manager, *seat);
    else
        throw std::runtime_error("not a data-control manager: " + managerGlobal);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) throw std::runtime_error("no eventfd for the clipboard watch");
    // Started last, because watch() uses the device and the wake descriptor from its first round.
    worker_ = std::thread([this] { watch(); });
}

DataControlSource::~DataControlSource() {
    // Set before the wake-up, so that the worker finds it true when its wait ends.
    stopping_ = true;
    std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) std::cerr << "zent-shell: clipboard watch not woken to stop\n";
    // The worker uses the descriptor, the device and the connection, so it must have ended before
    // any of them goes.
    worker_.join();
    close(wakeFd_);
    device_.reset();
    // Destroying the proxies only buffers requests; the flush sends them while the connection
    // still exists.
    wl_display_flush(connection_->display());
}

// The worker reports by queued calls, so a callback set on this object's thread before its event
// loop next runs misses nothing.
void DataControlSource::onChanged(std::function<void()> changed) { changed_ = std::move(changed); }

const QMimeData* DataControlSource::mimeData() const {
    // Null until the first copy is delivered and after an empty one. The pointer to a copy of ours
    // holds only until the next deliver().
    return fellBack_ ? QGuiApplication::clipboard()->mimeData() : current_.get();
}

// True means that the copy is queued, not that it is set yet. False means that the watch has given
// up or that the data has no URLs, image or text to offer.
bool DataControlSource::write(const QMimeData& data) {
    if (!watching_) return false;
    Copy copy;
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls()) copy.uriList += url.toEncoded() + "\r\n";
    }
    if (data.hasImage()) copy.image = qvariant_cast<QImage>(data.imageData());
    if (data.hasText()) copy.text = data.text();
    if (copy.empty()) return false;
    {
        std::lock_guard lock(writesLock_);
        writes_.push_back(std::move(copy));
    }
    // An eventfd adds up what is written: two writes before the worker wakes leave 2, one read
    // takes it back to 0, and takeWrites() then returns both copies.
    std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) std::cerr << "zent-shell: clipboard watch not woken to write\n";
    return true;
}

std::vector<DataControlSource::Copy> DataControlSource::takeWrites() {
    std::lock_guard lock(writesLock_);
    // Swapping the list out keeps the lock short; encoding images happens after it is released.
    return std::exchange(writes_, {});
}

void DataControlSource::fallBackToQtClipboard() {
    fellBack_ = true;
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        if (changed_) changed_();
    });
}

void DataControlSource::watch() {
    try {
        while (!stopping_) {
            // The wait has no time-out of its own, so write() and the destructor rely on wakeFd_
            // to end it.
            connection_->dispatchOnce(-1, wakeFd_);
            std::uint64_t woken = 0;
            // The read does not block: EAGAIN just means that the compositor, not one of our
            // threads, ended the wait.
            if (::read(wakeFd_, &woken, sizeof woken) < 0 && errno != EAGAIN) throw std::runtime_error("the clipboard watch's wake-up failed");
            // Several queued copies are set in order, so the last one stays on the clipboard.
            for (const Copy& copy : takeWrites()) {
                device_->setSelection(offeredBytes(copy));
                wl_display_flush(connection_->display());
            }
            if (device_->finished) throw std::runtime_error("the compositor withdrew data control");
            // Reading happens here on the worker, so a slow copier holds up further events and
            // queued writes until the deadline at most, but not the object's own thread.
            while (auto selection = device_->takeSelection()) {
                readSelection(selection->offer, selection->types);
                device_->destroyOffer(selection->offer);
            }
        }
    } catch (const std::exception& e) {
        // Cleared at once, so that write() refuses new copies before the fallback has run.
        watching_ = false;
        std::cerr << "zent-shell: clipboard watch stopped, Qt's clipboard takes over: " << e.what() << "\n";
        // Queued, because Qt's clipboard may be used only from the GUI thread and this is the
        // worker.
        QMetaObject::invokeMethod(this, [this] { fallBackToQtClipboard(); }, Qt::QueuedConnection);
    }
}

void DataControlSource::readSelection(void* offer, const std::vector<std::string>& types) {
    if (!reading_) {
        // Nothing of a copy made while the history is paused is read, not even its hint.
        QMetaObject::invokeMethod(this, [this] { deliver(Copy{}); }, Qt::QueuedConnection);
        return;
    }
    OfferReadPlan plan = planOfferReads(types);
    // Nothing is delivered on this path, so mimeData() keeps the previous copy and the callback
    // stays silent.
    if (plan.concealed || plan.reads.empty()) return;
    // One deadline covers the hint and every type together: at the default 3000 ms, a hint that
    // takes 1000 leaves 2000 for the rest.
    auto deadline = std::chrono::steady_clock::now() + limits_.deadline;
    if (plan.hint) {
        // A hint over 256 bytes comes back as none and so counts as unreadable.
        std::optional<std::string> hint = read(offer, *plan.hint, 256, deadline);
        QMimeData marks;
        // Stored under the type it was offered as, so that isSecret() can find it by name.
        marks.setData(QString::fromStdString(*plan.hint), hint ? QByteArray::fromStdString(*hint) : QByteArray());
        // A hint that cannot be read may well say secret: better to miss a copy than keep a password.
        if (!hint || PasteboardBridge::isSecret(marks)) return;
    }
    Copy copy;
    for (const std::string& type : plan.reads) {
        std::optional<std::string> bytes = read(offer, type, limits_.maxBytes, deadline);
        // One type that fails drops the whole copy; a part of it is never delivered.
        if (!bytes) return;
        // Types are sorted by name: the URI list, anything that begins with "image/", and all the
        // rest as UTF-8 text. Image bytes that do not decode give a null image, which the empty()
        // check below catches if nothing else was read.
        if (type == uriListType) copy.uriList = QByteArray::fromStdString(*bytes);
        else if (type.rfind("image/", 0) == 0) copy.image = QImage::fromData(QByteArray::fromStdString(*bytes));
        else copy.text = QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size()));
    }
    if (copy.empty()) return;
    // The queued call holds the parts through a shared pointer, so copying the lambda does not
    // copy them. Qt discards calls still queued for a destroyed object, so deliver() never runs on
    // a dead one.
    auto shared = std::make_shared<Copy>(std::move(copy));
    QMetaObject::invokeMethod(this, [this, shared] { deliver(*shared); }, Qt::QueuedConnection);
}

std::optional<std::string> DataControlSource::read(void* offer, const std::string& type, std::size_t cap,
                                                   std::chrono::steady_clock::time_point deadline) {
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0) {
        std::cerr << "zent-shell: clipboard: no pipe to read a copy\n";
        return std::nullopt;
    }
    device_->receive(offer, type.c_str(), pipe[1]);
    // Without the flush the request could sit in our buffer while we wait for bytes nobody was
    // asked to send.
    wl_display_flush(connection_->display());
    // The request holds its own copy of the write end; ours would keep the pipe from ending.
    close(pipe[1]);
    BoundedRead got = readBounded(pipe[0], cap, deadline);
    close(pipe[0]);
    // Only a pipe read to its end counts; a partial, late or oversized read becomes none and is
    // logged with its type.
    if (got.end == BoundedRead::End::complete) return std::move(got.bytes);
    std::cerr << "zent-shell: clipboard: a copy offered as " << type << " not kept: " << describe(got.end) << "\n";
    return std::nullopt;
}

// Runs on the object's own thread, the only one that touches current_ and changed_, which is why
// neither has a lock.
void DataControlSource::deliver(const Copy& copy) {
    // An empty copy still calls back, so the listener learns that there is nothing to read now.
    if (copy.empty()) {
        current_.reset();
        if (changed_) changed_();
        return;
    }
    auto data = std::make_unique<QMimeData>();
    if (!copy.uriList.isEmpty()) data->setData(QString::fromLatin1(uriListType), copy.uriList);
    if (!copy.image.isNull()) data->setImageData(copy.image);
    if (!copy.text.isEmpty()) data->setText(copy.text);
    // Replaced before the callback, so that mimeData() called from within it returns the new copy.
    current_ = std::move(data);
    if (changed_) changed_();
}

}  // namespace zent::shell
