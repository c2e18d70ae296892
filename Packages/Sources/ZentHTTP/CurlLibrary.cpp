#include "ZentHTTP/CurlLibrary.h"

#include "ZentProto/MemoryRelease.h"

#include <dlfcn.h>
#include <pthread.h>

#include <system_error>

namespace zent::http {
namespace {

template <class Function>
void bind(void* handle, const char* name, Function& slot, std::string& missing) {
    void* address = dlsym(handle, name);
    if (address == nullptr && missing.empty()) missing = name;
    slot = reinterpret_cast<Function>(address);
}

}  // namespace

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
    if (handle_ != nullptr) close();
}

CurlLibrary::Use CurlLibrary::use() {
    std::lock_guard lock(mutex_);
    if (handle_ == nullptr) open();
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
    void* handle = dlopen(fileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        throw TransportError("无法加载网络库 " + fileName_ + ":" + (why != nullptr ? why : "未知错误"));
    }
    CurlFunctions f{};
    std::string missing;
    bind(handle, "curl_global_init", f.globalInit, missing);
    bind(handle, "curl_global_cleanup", f.globalCleanup, missing);
    bind(handle, "curl_easy_init", f.easyInit, missing);
    bind(handle, "curl_easy_cleanup", f.easyCleanup, missing);
    bind(handle, "curl_easy_setopt", f.easySetopt, missing);
    bind(handle, "curl_easy_getinfo", f.easyGetinfo, missing);
    bind(handle, "curl_easy_strerror", f.easyStrerror, missing);
    bind(handle, "curl_multi_init", f.multiInit, missing);
    bind(handle, "curl_multi_cleanup", f.multiCleanup, missing);
    bind(handle, "curl_multi_add_handle", f.multiAddHandle, missing);
    bind(handle, "curl_multi_remove_handle", f.multiRemoveHandle, missing);
    bind(handle, "curl_multi_perform", f.multiPerform, missing);
    bind(handle, "curl_multi_poll", f.multiPoll, missing);
    bind(handle, "curl_multi_info_read", f.multiInfoRead, missing);
    bind(handle, "curl_url", f.url, missing);
    bind(handle, "curl_url_cleanup", f.urlCleanup, missing);
    bind(handle, "curl_url_set", f.urlSet, missing);
    bind(handle, "curl_url_get", f.urlGet, missing);
    bind(handle, "curl_free", f.free, missing);
    bind(handle, "curl_slist_append", f.slistAppend, missing);
    bind(handle, "curl_slist_free_all", f.slistFreeAll, missing);
    if (!missing.empty()) {
        dlclose(handle);
        throw TransportError("网络库 " + fileName_ + " 缺少 " + missing);
    }
    // Only ever called here, under the lock and with no request running, as the library asks
    // of its global set-up and clean-up.
    if (f.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        dlclose(handle);
        throw TransportError("网络库 " + fileName_ + " 无法初始化");
    }
    functions_ = f;
    handle_ = handle;
}

void CurlLibrary::close() {
    functions_.globalCleanup();
    dlclose(handle_);
    handle_ = nullptr;
    functions_ = {};
    // What the library and its TLS stack had on the heap is free now: give it back.
    zent::giveBackFreeMemory();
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
