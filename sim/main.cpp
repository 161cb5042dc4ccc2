// fp0sim: a virtual FP0 PLC answering MEWTOCOL-COM on a pseudo-terminal, a device or TCP.

#include "sim/digits.h"
#include "sim/memory.h"
#include "sim/simulator.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Plain text, tied to nothing: the ranges, defaults and names here have to be changed by hand
// together with the checks in main.
constexpr const char* kUsage =
    "usage: fp0sim [--link PATH] [--device PATH | --tcp [HOST:]PORT [--tcp-packing P]]\n"
    "              [--control PATH] [--baud B] [--no-pacing] [--scan-ms N] [--demo]\n"
    "              [--model C10|C14|C16|C32|T32] [--station N]\n"
    "       fp0sim --help | --version\n"
    "\n"
    "A virtual FP0 answering MEWTOCOL-COM. It opens a pseudo-terminal (or DEVICE, or a TCP\n"
    "port) and prints the path to open (tcp://HOST:PORT for TCP) as the first line of stdout.\n"
    "\n"
    "  --link PATH        keep a symlink PATH pointing at the line; removed on exit\n"
    "  --device PATH      serve a real serial device instead of a pty\n"
    "  --tcp [HOST:]PORT  serve one TCP client at a time instead (host 127.0.0.1, IPv6 in\n"
    "                     brackets, port 0 picks a free one); a newer client takes over\n"
    "  --tcp-packing P    character (default): a paced reply goes out a character at a time;\n"
    "                     reply: each reply whole, in one write, at its last character's time\n"
    "  --control PATH     control channel on this UNIX socket (stdin always is one)\n"
    "  --baud B           2400, 4800, 9600 (default), 19200, 38400, 57600 or 115200, 8O1\n"
    "  --no-pacing        answer at once in one write instead of at the line rate\n"
    "  --scan-ms N        scan time added before each reply, 0-1000 (default 2)\n"
    "  --demo             run the built-in demo program in RUN mode\n"
    "  --model M          C10, C14, C16, C32 or T32 (default C16)\n"
    "  --station N        station number 1-99 (default 1)\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "\n"
    "Type 'help' on stdin or the control socket for the control commands.\n";

// `out` is written only on success, so a refused value leaves what was there before.
bool number(std::string_view text, int low, int high, int& out) {
    const auto value = sim::decimalIn(text, low, high);
    if (value) {
        out = *value;
    }
    return value.has_value();
}

// One line on stderr: what was wrong, and where to look.
int usageError(const std::string& message) {
    // main returns this result as the exit status: a bad command line ends with 2, --help and
    // --version with 0.
    std::fprintf(stderr, "fp0sim: %s (see fp0sim --help)\n", message.c_str());
    return 2;
}

// A child started with stdin, stdout or stderr closed would otherwise hand those numbers to
// the pty or the socket.
void ensureStandardFds() {
    // Going upwards matters: open returns the lowest free number, so once the lower ones are
    // filled it normally lands on fd itself and no dup2 is needed. With just stdout closed, for
    // example, /dev/null opens as 1 and stays there.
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

// Reads the options from left to right into config, checks the combinations, then hands over to
// the simulator, whose result becomes the exit status. An option given twice keeps its last value.
int main(int argc, char** argv) {
    // Has to run before anything else opens a descriptor, since that could take one of the numbers
    // 0 to 2.
    ensureStandardFds();
    sim::Config config;
    bool packingGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool inlineValue = false;
        // Splits at the first '=': "--baud=19200" becomes "--baud" and "19200", and
        // "--link=/tmp/a=b" keeps "/tmp/a=b" whole as its value.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        // Without an inline value the next argument is used, and i moves on so that the loop does
        // not read it again as an option.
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
        // Takes effect when it is reached, so an error further left wins: "--bogus --help" ends as
        // an unknown option.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("fp0sim " FP0SIM_VERSION);
            return 0;
        }
        if (arg == "--no-pacing") {
            config.pacing = false;
        } else if (arg == "--demo") {
            config.demo = true;
        } else if (arg == "--link" || arg == "--device" || arg == "--control" ||
                   arg == "--scan-ms" || arg == "--model" || arg == "--station" ||
                   arg == "--baud" || arg == "--tcp" || arg == "--tcp-packing") {
            // Refusing "--link=" as well keeps an empty string free to mean "not given", which the
            // check on --tcp after the loop relies on.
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
            } else if (arg == "--baud") {
                // The range just bounds the number; isBaud decides. 9601 is within the range but
                // is still refused.
                if (!number(value, 0, 115200, config.baud) || !sim::isBaud(config.baud)) {
                    return usageError("--baud takes 2400, 4800, 9600, 19200, 38400, 57600 or "
                                      "115200");
                }
            } else if (arg == "--tcp-packing") {
                if (value == "character") {
                    config.tcpPacking = sim::TcpPacking::Character;
                } else if (value == "reply") {
                    config.tcpPacking = sim::TcpPacking::Reply;
                } else {
                    return usageError("--tcp-packing takes character or reply");
                }
                // Noted separately because an explicit "character" is also the default, so config
                // alone cannot show that the option was given.
                packingGiven = true;
            } else if (arg == "--tcp") {
                std::string why;
                // On refusal the result is empty and `why` holds the text for the user.
                config.tcp = sim::parseTcpTarget(value, why);
                if (!config.tcp) {
                    return usageError(why);
                }
            } else {
                // Only --model is left at this point. An option added to the list above without a
                // branch of its own would end up here and be read as a model name.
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
    // Combinations are checked after the loop, so the order of the options makes no difference.
    if (config.tcp && (!config.link.empty() || !config.device.empty())) {
        return usageError("--tcp serves no pty and no device: it goes without --link and --device");
    }
    if (packingGiven && !config.tcp) {
        return usageError("--tcp-packing goes with --tcp");
    }
    // config is moved from here and must not be read afterwards.
    sim::Simulator simulator(std::move(config));
    return simulator.run();
}
