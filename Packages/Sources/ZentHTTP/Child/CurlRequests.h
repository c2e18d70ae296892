#pragma once
// The requests themselves, with libcurl: what zent-http does for the backend that started it.
#include "ZentHTTP/HTTPClient.h"

#include <functional>
#include <string>

namespace zent::http::child {

// Called while bytes move in either direction, at most every few tenths of a second.
using Moved = std::function<void()>;

// As zent::http::perform: redirects followed only within the request's origin, the
// time-out counting silence, the size limit; throws TransportError.
Response performWithCurl(const Request& request, const Moved& moved);

bool webURLWithCurl(const std::string& url);

}  // namespace zent::http::child
