/*
 * Opens, holds and closes the simulator's end of the line as a pty, a serial device or a listening
 * TCP socket. Line::open picks the form from the settings and leaves the descriptor for traffic in
 * fd_; for TCP it fills listenFd_ instead, and fd_ stays -1 until acceptClients takes a client.
 * The value -1 marks a closed descriptor and the other methods test for it, so closing a member
 * goes with that reset.
 */
#include "sim/line.h"

#include "sim/digits.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

// 9600 has no case of its own: it comes out of the default, as does a rate missing from the list.
// A new rate needs a case here, or the line runs at 9600.
speed_t speedOf(int baud) {
    switch (baud) {
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

// Raw 8 data bits, odd parity, 1 stop bit. A pty keeps only what applies to it.
bool setLineMode(int fd, int baud) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        return false;
    }
    // cfmakeraw clears PARENB, so it has to come before the flags below; after them it would undo
    // the odd parity.
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | PARENB | PARODD | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speedOf(baud));
    cfsetospeed(&t, speedOf(baud));
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

std::string lastError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Brackets add ':' and '.' to the hex digits; without them the other letters, '.' and '-' pass. A
// scope such as "%eth0" is refused either way.
bool isHostChar(char c, bool bracketed) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
        return true;
    }
    if (bracketed) {
        return c == ':' || c == '.';
    }
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
}

} // namespace

std::optional<TcpEndpoint> parseTcpTarget(std::string_view target, std::string& why) {
    // Set before parsing so that every early return carries the message; success clears it.
    why = "--tcp takes [HOST:]PORT with PORT 0-65535 (an IPv6 HOST in brackets)";
    TcpEndpoint endpoint;
    std::string_view port = target;
    bool bracketed = false;
    if (target.starts_with('[')) {
        const auto close = target.find(']');
        // For "[::1]:9094" close is 4, the host is characters 1 to 3 and the port starts at 6.
        // With nothing after the bracket, substr gives an empty view and the target is refused.
        if (close == std::string_view::npos || target.substr(close + 1, 1) != ":") {
            return std::nullopt;
        }
        endpoint.host = target.substr(1, close - 1);
        port = target.substr(close + 2);
        bracketed = true;
    } else if (const auto colon = target.rfind(':'); colon != std::string_view::npos) {
        endpoint.host = target.substr(0, colon);
        port = target.substr(colon + 1);
    }
    // A bare "9094" keeps the default host; ":9094" has set an empty one and ends here.
    if (endpoint.host.empty()) {
        return std::nullopt;
    }
    // An unbracketed "::1:9094" is split at its last colon and refused for the colons left in the
    // host "::1".
    for (char c : endpoint.host) {
        if (!isHostChar(c, bracketed)) {
            return std::nullopt;
        }
    }
    const auto number = decimalIn(port, 0, 65535);
    if (!number) {
        return std::nullopt;
    }
    endpoint.port = *number;
    why.clear();
    return endpoint;
}

int openClientEnd(const std::string& path, std::string& error, int baud) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = lastError(path);
        return -1;
    }
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, speedOf(baud));
    cfsetospeed(&t, speedOf(baud));
    tcsetattr(fd, TCSANOW, &t);
    tcflush(fd, TCIOFLUSH);
    return fd;
}

bool Line::open(std::string& error) {
    close();
    if (isTcp()) {
        return openTcp(error);
    }
    if (!isPty()) {
        fd_ = ::open(settings_.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            error = lastError(settings_.device);
            return false;
        }
        if (!setLineMode(fd_, settings_.baud)) {
            // The message is built before close(), which may change errno.
            error = lastError("line settings");
            close();
            return false;
        }
        path_ = settings_.device;
        return true;
    }
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error = lastError("posix_openpt");
        return false;
    }
    char name[128];
    if (grantpt(fd_) != 0 || unlockpt(fd_) != 0 || ptsname_r(fd_, name, sizeof name) != 0) {
        error = lastError("pty");
        close();
        return false;
    }
    path_ = name;
    // The mode is set on the slave, whose settings are shared by whoever opens it. hearsAtLineRate
    // reads them back through this descriptor and so sees a client's change of rate.
    slaveHold_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveHold_ < 0 || !setLineMode(slaveHold_, settings_.baud)) {
        error = lastError(name);
        close();
        return false;
    }
    return true;
}

bool Line::openTcp(std::string& error) {
    const TcpEndpoint& at = *settings_.tcp;
    addrinfo hints{};
    // A name may give both IPv4 and IPv6 addresses; the loop below listens on the first that can
    // be bound, not on each.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(at.port);
    if (const int e = getaddrinfo(at.host.c_str(), port.c_str(), &hints, &found); e != 0) {
        error = at.host + ": " + gai_strerror(e);
        return false;
    }
    error = at.host + ": no address to listen on";
    for (const addrinfo* a = found; a != nullptr && listenFd_ < 0; a = a->ai_next) {
        listenFd_ =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (listenFd_ < 0) {
            error = lastError("socket");
            continue;
        }
        // A port held only by the connections of a run that just ended can be taken at once.
        const int on = 1;
        setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(listenFd_, a->ai_addr, a->ai_addrlen) != 0 ||
            ::listen(listenFd_, SOMAXCONN) != 0) {
            error = lastError(at.host + ":" + port);
            ::close(listenFd_);
            listenFd_ = -1;
        }
    }
    freeaddrinfo(found);
    if (listenFd_ < 0) {
        return false;
    }
    // Asked of the socket, not taken from the settings: by now port 0 has become a real port and a
    // name a numeric address.
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &size) != 0 ||
        getnameinfo(reinterpret_cast<sockaddr*>(&bound), size, host, sizeof host, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        error = lastError("getsockname");
        close();
        return false;
    }
    const bool v6 = bound.ss_family == AF_INET6;
    path_ = "tcp://";
    path_ += v6 ? "[" : "";
    path_ += host;
    path_ += v6 ? "]:" : ":";
    path_ += service;
    return true;
}

// Empties the queue until accept4 fails. With three clients waiting, the first two are closed, the
// third gets the line and connections_ grows by three.
bool Line::acceptClients(bool& starved) {
    int newest = -1;
    starved = false;
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // An empty queue gives EAGAIN and leaves this false. A client taken before the failure
            // still gets the line, so `starved` can come with a true result.
            starved = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
            break;
        }
        if (newest >= 0) {
            ::close(newest);
        }
        newest = fd;
        ++connections_;
    }
    if (newest < 0) {
        return false;
    }
    // Each paced character is a write of its own and must leave as it is written.
    const int on = 1;
    setsockopt(newest, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The old client goes before fd_ is overwritten, or its descriptor would be lost.
    dropClient();
    fd_ = newest;
    return true;
}

void Line::dropClient() {
    // On a pty or device fd_ is the line itself, so nothing is closed there.
    if (isTcp() && fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// May be called repeatedly, as open and the destructor do. path_ and connections_ keep their
// values.
void Line::close() {
    if (slaveHold_ >= 0) {
        ::close(slaveHold_);
        slaveHold_ = -1;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

bool Line::hearsAtLineRate() const {
    termios t{};
    // TCP, a device, a closed pty and unreadable settings all count as heard.
    if (!isPty() || slaveHold_ < 0 || tcgetattr(slaveHold_, &t) != 0) {
        return true;
    }
    return cfgetispeed(&t) == speedOf(settings_.baud);
}

} // namespace sim
