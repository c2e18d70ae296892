#include "lanshare/Core/RequestHandler.h"

#include "lanshare/Core/ByteRange.h"
#include "lanshare/Core/IndexPage.h"
#include "lanshare/Core/MimeTypes.h"
#include "lanshare/Core/PercentEncoding.h"
#include "lanshare/Core/RequestHead.h"
#include "lanshare/Core/UploadName.h"
#include "lanshare/Core/UploadSink.h"
#include "lanshare/Core/Validators.h"
#include "lanshare/Core/ZipStream.h"

#include "ZentProto/UnicodeText.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <tuple>
#include <ctime>

namespace lanshare {
namespace {

const std::string notFound = "404 Not Found";
// A PIN form is a few dozen bytes; anything larger is no PIN.
constexpr std::int64_t pinBodyLimit = 4096;
// A path longer than any real one is cut in the log, so a flood of long requests cannot bloat it.
constexpr std::size_t loggedPathLimit = 512;

std::string loggedPath(const std::string& path) {
    if (path.size() <= loggedPathLimit) return path;
    return zent::graphemePrefix(path, loggedPathLimit);
}

// What a HEAD request gets: the head of the answer, no body.
Reply headOf(Reply reply) {
    const std::size_t end = reply.bytes.find("\r\n\r\n");
    if (end != std::string::npos) reply.bytes.resize(end + 4);
    reply.file.reset();
    reply.source.reset();
    reply.length = 0;
    return reply;
}

// An ASCII stand-in for clients that do not read filename*: every other character becomes "_".
std::string asciiFileName(std::string_view name) {
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x80 && c < 0xC0) continue;  // the rest of a UTF-8 sequence
        out += (c < 0x20 || c >= 0x7F || c == '"' || c == '\\' || c == '%') ? '_' : static_cast<char>(c);
    }
    return out;
}

Reply answer(std::string bytes) {
    Reply reply;
    reply.bytes = std::move(bytes);
    return reply;
}

std::pair<std::string, std::string> plainText() { return {"Content-Type", "text/plain; charset=utf-8"}; }
std::pair<std::string, std::string> htmlText() { return {"Content-Type", "text/html; charset=utf-8"}; }

// The length a request announces for its body; none when absent or not a plain number.
std::optional<std::int64_t> contentLength(const RequestHead& request) {
    const std::string* text = request.header("content-length");
    if (!text || text->empty() || text->size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Where the browser goes after the PIN: a path of this server only, never another site.
std::string localTarget(std::string_view target) {
    if (!target.starts_with('/') || target.starts_with("//") || target.starts_with("/\\")) return "/";
    for (char c : target)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "/";
    return std::string(target);
}

// The value of one field of an application/x-www-form-urlencoded body.
std::string formField(std::string_view body, std::string_view name) {
    while (!body.empty()) {
        const std::size_t amp = body.find('&');
        std::string item(body.substr(0, amp));
        for (char& c : item)
            if (c == '+') c = ' ';
        const std::size_t equals = item.find('=');
        if (percentDecode(std::string_view(item).substr(0, equals)).value_or("") == name)
            return equals == std::string::npos ? std::string()
                                               : percentDecode(std::string_view(item).substr(equals + 1)).value_or("");
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return {};
}

}  // namespace

// The body of a PIN form, weighed once it is whole.
class PinSink final : public BodySink {
public:
    PinSink(const RequestHandler& handler, std::string client) : handler_(handler), client_(std::move(client)) {}

    bool write(std::string_view bytes) override {
        body_ += bytes;
        return true;
    }

    std::string finish() override {
        const std::string target = localTarget(formField(body_, "to"));
        const PinGate::Attempt attempt = handler_.gate_.attempt(client_, formField(body_, "pin"), handler_.clock_.nowMs());
        using Outcome = PinGate::Attempt::Outcome;
        if (attempt.outcome == Outcome::accepted)
            return "HTTP/1.1 303 See Other\r\nServer: Karvo\r\nContent-Length: 0\r\nLocation: " + target +
                   "\r\nSet-Cookie: " + handler_.gate_.cookie() + "\r\nCache-Control: no-store\r\n\r\n";
        const std::string wait = std::to_string(attempt.waitSeconds);
        if (attempt.outcome == Outcome::tooSoon)
            return RequestHandler::smallResponse("429 Too Many Requests", htmlText(),
                                                 pinPage(target, "尝试次数过多,请 " + wait + " 秒后再试"));
        return RequestHandler::smallResponse(
            "401 Unauthorized", htmlText(),
            pinPage(target, attempt.waitSeconds > 0 ? "PIN 不正确,请 " + wait + " 秒后再试" : std::string("PIN 不正确")));
    }

    std::string failure() override { return RequestHandler::smallResponse("400 Bad Request", plainText(), "Bad Request"); }

private:
    const RequestHandler& handler_;
    std::string client_;
    std::string body_;
};

namespace {

}  // namespace

RequestHandler::RequestHandler(SharedFolder folder, LogSink onLog, const zent::Clock& clock, ShareFeatures features)
    : listings_(PageOptions{features.upload, features.uploadLimitBytes, features.thumbnails}),
      folder_(std::move(folder)),
      onLog_(std::move(onLog)),
      clock_(clock),
      features_(features),
      gate_(features.pin) {}

std::string RequestHandler::clockTime() const {
    const std::int64_t second = clock_.nowMs() / 1000;
    if (second == clockSecond_) return clockText_;
    const std::time_t seconds = static_cast<std::time_t>(second);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    clockSecond_ = second;
    clockText_ = text;
    return clockText_;
}

std::string RequestHandler::smallResponse(std::string_view status,
                                          std::optional<std::pair<std::string, std::string>> header,
                                          std::string_view body, std::optional<std::int64_t> length) {
    std::string out = "HTTP/1.1 ";
    out += status;
    out += "\r\nServer: Karvo\r\nContent-Length: ";
    out += std::to_string(length.value_or(static_cast<std::int64_t>(body.size())));
    out += "\r\n";
    if (header) out += header->first + ": " + header->second + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

Reply RequestHandler::handle(std::string_view head, const std::string& client) const {
    std::optional<RequestHead> request = RequestHead::parse(head);
    Reply reply;
    if (!request) reply = answer(smallResponse("405 Method Not Allowed", std::nullopt, ""));
    else if (request->method == "HEAD") reply = headOf(route(*request, client));
    else reply = route(*request, client);
    // Said in every answer, right after the status line. A refused method may have sent a body
    // that would be taken for the next request: its connection ends.
    // A made body has no length to announce: its end is the end of the connection.
    reply.keepAlive = request && (request->method == "GET" || request->method == "HEAD") && request->keepsConnection() &&
                      !reply.source;
    // An answer that first takes a body is written by its sink, which the server closes after.
    if (!reply.sink)
        reply.bytes.insert(reply.bytes.find("\r\n") + 2, reply.keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n");
    return reply;
}

Reply RequestHandler::route(const RequestHead& request, const std::string& client) const {
    const RequestTarget target = RequestTarget::parse(request.target);
    if (request.method == "POST" && target.path == "/pin" && gate_.enabled()) return pinAttempt(request, client);
    if (!gate_.admits(request)) return locked(request, target);
    if (request.method == "PUT" && target.path == "/up" && features_.upload) return upload(request, target, client);
    if (request.method != "GET" && request.method != "HEAD")
        return answer(smallResponse("405 Method Not Allowed", std::nullopt, ""));
    const std::string* range = request.header("range");

    for (const auto& [prefix, disposition, kind] :
         {std::tuple{std::string_view("/dl/"), Disposition::attachment, LogKind::download},
          std::tuple{std::string_view("/view/"), Disposition::inlinePreview, LogKind::preview}}) {
        if (!target.path.starts_with(prefix)) continue;
        // Decoded exactly once: "%252e%252e" names a file called "%2e%2e", never "..".
        const std::string relativePath =
            percentDecode(std::string_view(target.path).substr(prefix.size())).value_or(std::string());
        // A resumed download is the same download; only its first request counts.
        if (range == nullptr) onLog_(LanLog{clockTime(), client, loggedPath(relativePath), kind});
        return sendFile(relativePath, request, disposition);
    }
    if (target.path == "/zip") return zip(target, client);
    if (target.path.starts_with("/thumb/") && features_.thumbnails) return thumbnail(request, target);
    if (!target.path.empty() && target.path != "/")
        return answer(smallResponse(notFound, plainText(), "Not Found"));

    // Hidden folders stay private: the listing of one is as absent as its files.
    if (hasHiddenComponent(target.queryItem("p"))) return answer(smallResponse(notFound, plainText(), "Not Found"));
    onLog_(LanLog{clockTime(), client, homePagePath, LogKind::visit});
    const std::string page = listings_.page(folder_, target.queryItem("p"));
    return answer(smallResponse("200 OK", htmlText(), request.method == "HEAD" ? std::string_view() : std::string_view(page),
                               static_cast<std::int64_t>(page.size())));
}

Reply RequestHandler::locked(const RequestHead& request, const RequestTarget& target) const {
    // Only the page itself asks for the PIN; a download or an upload without the cookie is refused.
    if (request.method == "GET" && (target.path.empty() || target.path == "/"))
        return answer(smallResponse("401 Unauthorized", htmlText(), pinPage(localTarget(request.target), "")));
    return answer(smallResponse("401 Unauthorized", plainText(), "需要 PIN"));
}

Reply RequestHandler::pinAttempt(const RequestHead& request, const std::string& client) const {
    const std::optional<std::int64_t> length = contentLength(request);
    if (!length || request.header("transfer-encoding"))
        return answer(smallResponse("411 Length Required", plainText(), "Length Required"));
    if (*length > pinBodyLimit) return answer(smallResponse("413 Content Too Large", plainText(), "Content Too Large"));
    Reply reply;
    reply.sink = std::make_unique<PinSink>(*this, client);
    reply.bodyLength = *length;
    return reply;
}

Reply RequestHandler::upload(const RequestHead& request, const RequestTarget& target, const std::string& client) const {
    const std::optional<std::int64_t> length = contentLength(request);
    if (!length || request.header("transfer-encoding"))
        return answer(smallResponse("411 Length Required", plainText(), "Length Required"));
    if (*length > features_.uploadLimitBytes)
        return answer(smallResponse("413 Content Too Large", plainText(), "文件超过大小上限"));
    const std::string folderPath = target.queryItem("p");
    std::optional<OpenedPath> folder = folder_.open(folderPath, O_RDONLY | O_DIRECTORY);
    if (!folder) return answer(smallResponse(notFound, plainText(), "Not Found"));
    std::string relPath = folder->realPath.substr(std::min(folder->realPath.size(), folder_.rootPath().size()));
    if (relPath.starts_with('/')) relPath.erase(0, 1);
    auto saved = [this, client, relPath](const std::string& name) {
        onLog_(LanLog{clockTime(), client, loggedPath(relPath.empty() ? name : relPath + "/" + name), LogKind::upload});
    };
    Reply reply;
    reply.sink = UploadSink::open(std::move(folder->file), sanitizeUploadName(target.queryItem("name")), saved);
    if (!reply.sink) return answer(smallResponse("403 Forbidden", plainText(), "无法写入共享目录"));
    reply.bodyLength = *length;
    if (const std::string* expect = request.header("expect")) reply.sendContinue = asciiLower(*expect) == "100-continue";
    return reply;
}

Reply RequestHandler::thumbnail(const RequestHead& request, const RequestTarget& target) const {
    const std::string relativePath = percentDecode(std::string_view(target.path).substr(7)).value_or(std::string());
    std::optional<Thumbnails::Picture> picture = thumbnails_.get(folder_, relativePath);
    if (!picture) return answer(smallResponse(notFound, plainText(), "Not Found"));
    const std::string validators = "ETag: " + picture->etag + "\r\nCache-Control: no-cache\r\n";
    if (const std::string* tags = request.header("if-none-match"); tags && *tags == picture->etag)
        return answer("HTTP/1.1 304 Not Modified\r\nServer: Karvo\r\n" + validators + "\r\n");
    return answer("HTTP/1.1 200 OK\r\nServer: Karvo\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                  std::to_string(picture->jpeg.size()) + "\r\n" + validators + "\r\n" +
                  (request.method == "HEAD" ? std::string() : picture->jpeg));
}

Reply RequestHandler::zip(const RequestTarget& target, const std::string& client) const {
    const std::string asked = target.queryItem("p");
    if (hasHiddenComponent(asked)) return answer(smallResponse(notFound, plainText(), "Not Found"));
    const ListedFolder listed = listedFolder(folder_, asked);
    if (!listed.handle) return answer(smallResponse(notFound, plainText(), "Not Found"));
    const std::string& root = folder_.rootPath();
    std::string name = listed.relPath.empty() ? root.substr(root.rfind('/') + 1) : listed.relPath.substr(listed.relPath.rfind('/') + 1);
    if (name.empty()) name = "share";
    name += ".zip";
    onLog_(LanLog{clockTime(), client, loggedPath(listed.relPath.empty() ? name : listed.relPath + "/"), LogKind::download});
    Reply reply;
    reply.bytes = "HTTP/1.1 200 OK\r\nServer: Karvo\r\nContent-Type: application/zip\r\nCache-Control: no-store\r\n"
                  "Content-Disposition: attachment; filename=\"" + asciiFileName(name) + "\"; filename*=UTF-8''" +
                  encodeFileName(name) + "\r\n\r\n";
    reply.source = std::make_unique<ZipStream>(folder_, listed.relPath);
    return reply;
}

Reply RequestHandler::sendFile(std::string_view relativePath, const RequestHead& request, Disposition disposition) const {
    const bool headOnly = request.method == "HEAD";
    // Found without opening for reading first: opening a device or FIFO may itself do something.
    std::optional<OpenedPath> found = folder_.open(relativePath, O_PATH);
    struct stat info {};
    // Only regular files: sendfile needs one, and a device or FIFO has no size to announce.
    if (!found || ::fstat(found->file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return answer(smallResponse(notFound, std::nullopt, "Not Found"));
    // Reopened through the descriptor, so it is the very file just checked.
    const std::string self = "/proc/self/fd/" + std::to_string(found->file.get());
    FileHandle file(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file) return answer(smallResponse(notFound, std::nullopt, "Not Found"));
    const std::string* path = &found->realPath;

    const Validators validators = Validators::of(info);
    const std::string cacheHeaders = "ETag: " + validators.etag + "\r\nLast-Modified: " + validators.lastModified +
                                     "\r\nCache-Control: no-cache\r\n";
    if (validators.notModified(request)) {
        Reply reply;
        reply.bytes = "HTTP/1.1 304 Not Modified\r\nServer: Karvo\r\n" + cacheHeaders + "\r\n";
        return reply;
    }
    // A range of a file that has changed since the client's first part would splice two versions.
    const std::string* range = validators.rangeStillValid(request) ? request.header("range") : nullptr;

    const std::int64_t size = static_cast<std::int64_t>(info.st_size);
    const ByteRange bytes = ByteRange::apply(range, size);
    if (bytes.outcome == ByteRange::Outcome::unsatisfiable)
        return answer(smallResponse("416 Range Not Satisfiable",
                                   std::pair{std::string("Content-Range"), "bytes */" + std::to_string(size)}, ""));

    const bool partial = bytes.outcome == ByteRange::Outcome::partial;
    const std::int64_t length = bytes.length(size);
    const std::string fileName = path->substr(path->rfind('/') + 1);

    Reply reply;
    std::string& head = reply.bytes;
    head = "HTTP/1.1 ";
    head += partial ? "206 Partial Content" : "200 OK";
    head += "\r\nServer: Karvo\r\nAccept-Ranges: bytes\r\nContent-Type: ";
    const std::string type = mimeType(fileName);
    const bool shown = disposition == Disposition::inlinePreview && previewable(type);
    // Shown text is plain text whatever it says it is: a shared page or script never runs here.
    head += shown && type.starts_with("text/") ? std::string("text/plain; charset=utf-8") : type;
    head += "\r\nContent-Length: " + std::to_string(length);
    head += std::string("\r\nContent-Disposition: ") + (shown ? "inline" : "attachment") + "; filename=\"" +
            asciiFileName(fileName) + "\"; filename*=UTF-8''" + encodeFileName(fileName) + "\r\n";
    head += cacheHeaders;
    // A previewed picture (an SVG may carry script) runs nothing and loads nothing else.
    if (shown) head += "X-Content-Type-Options: nosniff\r\nContent-Security-Policy: sandbox; default-src 'none'; "
                       "img-src 'self' data:; media-src 'self'; style-src 'unsafe-inline'\r\n";
    if (partial)
        head += "Content-Range: bytes " + std::to_string(bytes.start) + "-" + std::to_string(bytes.end) + "/" +
                std::to_string(size) + "\r\n";
    head += "\r\n";
    if (!headOnly && length > 0) {
        reply.file = std::move(file);
        reply.offset = bytes.start;
        reply.length = length;
    }
    return reply;
}

}  // namespace lanshare
