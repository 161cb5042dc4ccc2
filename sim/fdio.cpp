/*
 * Writes bytes to a descriptor until none are left or a write fails, and sends diagnostics to
 * stderr the same way.
 */
#include "sim/fdio.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace sim {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A write may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void note(std::string_view text) {
    std::string line = "fp0sim: ";
    line += text;
    line += '\n';
    [[maybe_unused]] const bool written = writeAll(STDERR_FILENO, line);
}

} // namespace sim
