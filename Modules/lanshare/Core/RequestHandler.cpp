#include "lanshare/Core/RequestHandler.h"

#include "lanshare/Core/ByteRange.h"
#include "lanshare/Core/IndexPage.h"
#include "lanshare/Core/MimeTypes.h"
#include "lanshare/Core/PercentEncoding.h"
#include "lanshare/Core/RequestHead.h"

#include "ZentProto/UnicodeText.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

namespace lanshare {
namespace {

const std::string notFound = "404 Not Found";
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

}  // namespace

RequestHandler::RequestHandler(SharedFolder folder, LogSink onLog, const zent::Clock& clock)
    : folder_(std::move(folder)), onLog_(std::move(onLog)), clock_(clock) {}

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
    reply.keepAlive = request && (request->method == "GET" || request->method == "HEAD") && request->keepsConnection();
    reply.bytes.insert(reply.bytes.find("\r\n") + 2, reply.keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n");
    return reply;
}

Reply RequestHandler::route(const RequestHead& request, const std::string& client) const {
    if (request.method != "GET" && request.method != "HEAD")
        return answer(smallResponse("405 Method Not Allowed", std::nullopt, ""));
    const bool headOnly = request.method == "HEAD";
    const RequestTarget target = RequestTarget::parse(request.target);
    const std::string* range = request.header("range");

    if (target.path.starts_with("/dl/")) {
        // Decoded exactly once: "%252e%252e" names a file called "%2e%2e", never "..".
        const std::string relativePath = percentDecode(std::string_view(target.path).substr(4)).value_or(std::string());
        // A resumed download is the same download; only its first request counts.
        if (range == nullptr) onLog_(LanLog{clockTime(), client, loggedPath(relativePath), LogKind::download});
        return sendFile(relativePath, range, headOnly);
    }
    if (!target.path.empty() && target.path != "/")
        return answer(smallResponse(notFound, std::pair{std::string("Content-Type"), std::string("text/plain; charset=utf-8")},
                                   "Not Found"));

    // Hidden folders stay private: the listing of one is as absent as its files.
    if (hasHiddenComponent(target.queryItem("p")))
        return answer(smallResponse(notFound, std::pair{std::string("Content-Type"), std::string("text/plain; charset=utf-8")},
                                   "Not Found"));
    onLog_(LanLog{clockTime(), client, homePagePath, LogKind::visit});
    const std::string page = listings_.page(folder_, target.queryItem("p"));
    return answer(smallResponse("200 OK", std::pair{std::string("Content-Type"), std::string("text/html; charset=utf-8")},
                               headOnly ? std::string_view() : std::string_view(page),
                               static_cast<std::int64_t>(page.size())));
}

Reply RequestHandler::sendFile(std::string_view relativePath, const std::string* range, bool headOnly) const {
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
    head += mimeType(fileName);
    head += "\r\nContent-Length: " + std::to_string(length);
    head += "\r\nContent-Disposition: attachment; filename=\"" + asciiFileName(fileName) + "\"; filename*=UTF-8''" +
            encodeFileName(fileName) + "\r\n";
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
