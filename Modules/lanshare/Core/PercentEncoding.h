#pragma once
// Percent-encoding of paths in links and download names, and the one decoding of request text.
#include <optional>
#include <string>
#include <string_view>

namespace lanshare {

// "%XX" sequences to bytes, nothing else touched ("+" stays "+"). None for a malformed
// sequence and for an encoded NUL, which would cut the path short at the system call.
std::optional<std::string> percentDecode(std::string_view text);

// A relative path as link text: components joined by "/", empty ones dropped; letters, marks
// and digits of any script and "-_.~" stay, every other byte becomes "%XX". Bytes that are not
// UTF-8 (Linux names may hold any) are encoded one by one, so that the link decodes back to them.
std::string encPath(std::string_view relativePath);

// A file name for Content-Disposition's filename* (RFC 8187): ASCII letters, digits and the
// attribute characters stay, every other byte is percent-encoded; "file" when not UTF-8.
std::string encodeFileName(std::string_view name);

}  // namespace lanshare
