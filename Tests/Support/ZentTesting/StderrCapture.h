#pragma once
// What a call writes to stderr, for tests that hold code to a quiet log.
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zent::testing {

template <typename Call>
std::string stderrOf(Call call) {
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    call();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::rewind(capture);
    std::string text;
    for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
    std::fclose(capture);
    return text;
}

}  // namespace zent::testing
