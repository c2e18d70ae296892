#include "ZentHTTP/CurlLibrary.h"

#include "ZentProto/MemoryRelease.h"

#include <pthread.h>

#include <stdexcept>
#include <system_error>

namespace zent::http {

CurlLibrary::Use::~Use() {
    if (library_ != nullptr) library_->release();
}

CurlLibrary& CurlLibrary::shared() {
    // Opening it again takes some 5 ms, nothing beside a request to a server far away: the
    // spell only spares a burst of requests (a sync of several years) from reopening it.
    // Leaked on purpose: its closing thread may still wait on it while the process exits.
    static CurlLibrary* library = new CurlLibrary("libcurl.so.4", std::chrono::seconds(10));
    return *library;
}

CurlLibrary::CurlLibrary(std::string fileName, std::chrono::milliseconds quietBeforeClosing)
    : fileName_(std::move(fileName)), quiet_(quietBeforeClosing) {}

CurlLibrary::~CurlLibrary() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (closer_.joinable()) closer_.join();
    std::lock_guard lock(mutex_);
    if (library_) close();
}

CurlLibrary::Use CurlLibrary::use() {
    std::lock_guard lock(mutex_);
    if (!library_) open();
    ++uses_;
    if (!watching_) {
        // The last closer has left its loop (watching_ went false under this lock): joining
        // it does not wait on anything this lock holds.
        if (closer_.joinable()) closer_.join();
        try {
            closer_ = std::thread([this] { closeWhenQuiet(); });
            watching_ = true;
        } catch (const std::system_error&) {
            // No thread to spare: the library stays open, which costs memory, not correctness.
        }
    }
    return Use(*this);
}

void CurlLibrary::setQuietBeforeClosing(std::chrono::milliseconds quiet) {
    {
        std::lock_guard lock(mutex_);
        quiet_ = quiet;
    }
    changed_.notify_all();
}

void CurlLibrary::open() {
    CurlFunctions f{};
    try {
        library_.emplace(fileName_);
        library_->bind("curl_global_init", f.globalInit);
        library_->bind("curl_global_cleanup", f.globalCleanup);
        library_->bind("curl_easy_init", f.easyInit);
        library_->bind("curl_easy_cleanup", f.easyCleanup);
        library_->bind("curl_easy_setopt", f.easySetopt);
        library_->bind("curl_easy_getinfo", f.easyGetinfo);
        library_->bind("curl_easy_strerror", f.easyStrerror);
        library_->bind("curl_multi_init", f.multiInit);
        library_->bind("curl_multi_cleanup", f.multiCleanup);
        library_->bind("curl_multi_add_handle", f.multiAddHandle);
        library_->bind("curl_multi_remove_handle", f.multiRemoveHandle);
        library_->bind("curl_multi_perform", f.multiPerform);
        library_->bind("curl_multi_poll", f.multiPoll);
        library_->bind("curl_multi_info_read", f.multiInfoRead);
        library_->bind("curl_url", f.url);
        library_->bind("curl_url_cleanup", f.urlCleanup);
        library_->bind("curl_url_set", f.urlSet);
        library_->bind("curl_url_get", f.urlGet);
        library_->bind("curl_free", f.free);
        library_->bind("curl_slist_append", f.slistAppend);
        library_->bind("curl_slist_free_all", f.slistFreeAll);
    } catch (const std::runtime_error& error) {
        library_.reset();
        throw TransportError(std::string("无法加载网络库:") + error.what());
    }
    // Only ever called here, under the lock and with no request running, as the library asks
    // of its global set-up and clean-up.
    if (f.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        library_.reset();
        throw TransportError("网络库 " + fileName_ + " 无法初始化");
    }
    functions_ = f;
}

void CurlLibrary::close() {
    functions_.globalCleanup();
    library_.reset();
    functions_ = {};
    // What the library and its TLS stack had on the heap is free now, and the code of ours that
    // ran the requests is likely idle again: give both back.
    zent::giveBackAfterBackgroundWork();
}

void CurlLibrary::release() {
    {
        std::lock_guard lock(mutex_);
        --uses_;
        lastUse_ = std::chrono::steady_clock::now();
    }
    changed_.notify_all();
}

void CurlLibrary::closeWhenQuiet() {
    pthread_setname_np(pthread_self(), "curl-closer");
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (uses_ > 0) {
            changed_.wait(lock);
            continue;
        }
        const auto due = lastUse_ + quiet_;
        if (std::chrono::steady_clock::now() >= due) {
            close();
            break;
        }
        changed_.wait_until(lock, due);
    }
    watching_ = false;
}

}  // namespace zent::http
