#pragma once
// The invariant check of every fuzz target: a broken invariant stops the run with what broke it,
// and the fuzzer saves the input as a crash.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(cond, text)                                                                     \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fuzz::fail(#cond, text, __FILE__, __LINE__);                                           \
        }                                                                                          \
    } while (0)

namespace fuzz {

inline void printEscaped(unsigned code) {
    if (code >= 0x20 && code < 0x7F && code != '\\') {
        std::fputc(static_cast<int>(code), stderr);
    } else {
        std::fprintf(stderr, "\\x%02X", code);
    }
}

[[noreturn]] inline void fail(const char* what, std::string_view text, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n  text: ", file, line, what);
    for (char c : text) {
        printEscaped(static_cast<unsigned char>(c));
    }
    std::fputc('\n', stderr);
    std::abort();
}

} // namespace fuzz
