#pragma once
// libcurl, mapped only while requests use it. Linked in, it and the thirty libraries under it
// (TLS, Kerberos, LDAP, SSH ...) cost every backend about 1 MiB of relocated data for the
// life of the process, for a few requests at start or when the user asks. Opened by the first
// request instead, and closed once no request has used it for a quiet spell. OpenSSL's two
// libraries and p11-kit refuse to be unloaded (they are built "nodelete"): once opened they
// stay, some 0.5 MiB of the whole.
#include "ZentBase/SharedLibrary.h"
#include "ZentHTTP/HTTPClient.h"

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zent::http {

// The entry points ZentHTTP calls.
struct CurlFunctions {
    decltype(&::curl_global_init) globalInit;
    decltype(&::curl_global_cleanup) globalCleanup;
    decltype(&::curl_easy_init) easyInit;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_easy_setopt) easySetopt;
    decltype(&::curl_easy_getinfo) easyGetinfo;
    decltype(&::curl_easy_strerror) easyStrerror;
    decltype(&::curl_multi_init) multiInit;
    decltype(&::curl_multi_cleanup) multiCleanup;
    decltype(&::curl_multi_add_handle) multiAddHandle;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle;
    decltype(&::curl_multi_perform) multiPerform;
    decltype(&::curl_multi_poll) multiPoll;
    decltype(&::curl_multi_info_read) multiInfoRead;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) urlCleanup;
    decltype(&::curl_url_set) urlSet;
    decltype(&::curl_url_get) urlGet;
    decltype(&::curl_free) free;
    decltype(&::curl_slist_append) slistAppend;
    decltype(&::curl_slist_free_all) slistFreeAll;
};

class CurlLibrary {
public:
    // One request's hold: the library stays open while any hold lives.
    class Use {
    public:
        explicit Use(CurlLibrary& library) : library_(&library) {}
        Use(Use&& other) noexcept : library_(other.library_) { other.library_ = nullptr; }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        Use& operator=(Use&&) = delete;
        ~Use();
        const CurlFunctions& operator*() const { return library_->functions_; }
        const CurlFunctions* operator->() const { return &library_->functions_; }

    private:
        CurlLibrary* library_;
    };

    // The process's libcurl (libcurl.so.4), closed after 10 s without a request; never destroyed.
    static CurlLibrary& shared();

    CurlLibrary(std::string fileName, std::chrono::milliseconds quietBeforeClosing);
    // Every Use must have ended.
    ~CurlLibrary();
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    // Opens the library (and initialises it) unless it is open. Throws TransportError, naming
    // the library, when it cannot be loaded.
    Use use();
    // Tests shorten the spell to see the library go.
    void setQuietBeforeClosing(std::chrono::milliseconds quiet);

private:
    void open();  // under mutex_
    void close();  // under mutex_
    // The closing thread: exists only while the library is open.
    void closeWhenQuiet();
    void release();

    const std::string fileName_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::chrono::milliseconds quiet_;
    std::optional<SharedLibrary> library_;
    CurlFunctions functions_{};
    std::size_t uses_ = 0;
    std::chrono::steady_clock::time_point lastUse_{};
    bool watching_ = false;
    bool stopping_ = false;
    std::thread closer_;
};

}  // namespace zent::http
