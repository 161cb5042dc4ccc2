// fp0sim: a virtual FP0 PLC answering MEWTOCOL-COM on a pseudo-terminal.

#include "sim/memory.h"
#include "sim/simulator.h"

#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char* kUsage =
    "usage: fp0sim [--link PATH] [--device PATH] [--control SOCKETPATH] [--no-pacing]\n"
    "              [--scan-ms N] [--demo] [--model C10|C14|C16|C32|T32] [--station N]\n"
    "\n"
    "A virtual FP0 answering MEWTOCOL-COM. It opens a pseudo-terminal (or DEVICE at 9600 8O1)\n"
    "and prints the path to open as the first line of stdout.\n"
    "\n"
    "  --link PATH        keep a symlink PATH pointing at the pty; removed on exit\n"
    "  --device PATH      serve a real serial device instead of a pty\n"
    "  --control PATH     control channel on this UNIX socket (stdin always is one)\n"
    "  --no-pacing        answer at once in one write instead of at the line rate\n"
    "  --scan-ms N        scan time added before each reply, 0-1000 (default 2)\n"
    "  --demo             run the built-in demo program in RUN mode\n"
    "  --model M          C10, C14, C16, C32 or T32 (default C16)\n"
    "  --station N        station number 1-99 (default 1)\n"
    "  --help             this text\n"
    "\n"
    "Type 'help' on stdin or the control socket for the control commands.\n";

bool number(std::string_view text, int low, int high, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size() && out >= low && out <= high;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "fp0sim: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// A child started with stdin, stdout or stderr closed would otherwise hand those numbers to
// the pty or the socket.
void ensureStandardFds() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0) {
            const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    ensureStandardFds();
    sim::Config config;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool inlineValue = false;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (inlineValue) {
                return true;
            }
            if (i + 1 >= argc) {
                return false;
            }
            value = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--no-pacing") {
            config.pacing = false;
        } else if (arg == "--demo") {
            config.demo = true;
        } else if (arg == "--link" || arg == "--device" || arg == "--control" ||
                   arg == "--scan-ms" || arg == "--model" || arg == "--station") {
            if (!takeValue() || value.empty()) {
                return usageError(std::string(arg) + " needs a value");
            }
            if (arg == "--link") {
                config.link = value;
            } else if (arg == "--device") {
                config.device = value;
            } else if (arg == "--control") {
                config.control = value;
            } else if (arg == "--scan-ms") {
                if (!number(value, 0, 1000, config.scanMs)) {
                    return usageError("--scan-ms takes 0-1000");
                }
            } else if (arg == "--station") {
                if (!number(value, 1, 99, config.station)) {
                    return usageError("--station takes 1-99");
                }
            } else {
                const auto model = sim::modelByName(value);
                if (!model) {
                    return usageError("unknown model " + std::string(value));
                }
                config.model = *model;
            }
        } else {
            return usageError("unknown option " + std::string(arg));
        }
    }
    sim::Simulator simulator(std::move(config));
    return simulator.run();
}
