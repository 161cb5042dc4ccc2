#include "sim/controlserver.h"

#include "sim/fdio.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sim {

namespace {

// A longer line without its newline is no command: the client is dropped.
constexpr std::size_t kMaxControlLine = 64 * 1024;
// Sent bytes are cut from the front of a reply buffer once this many have gathered, so that a
// large reply costs one copy, not one per write.
constexpr std::size_t kCompactAt = 64 * 1024;

// The order of the descriptors that watch() appends, before the clients.
constexpr std::size_t kListenSlot = 0;
constexpr std::size_t kStdinSlot = 1;
constexpr std::size_t kFirstClientSlot = 2;

bool lacksResources(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

ControlServer::ControlServer(std::string path, Handler handler)
    : path_(std::move(path)), handler_(std::move(handler)) {}

ControlServer::~ControlServer() {
    close();
}

bool ControlServer::open(std::string& error) {
    if (path_.empty()) {
        return true;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) {
        error = path_ + ": path too long for a socket";
        return false;
    }
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        ::unlink(path_.c_str()); // left over from a run that was killed
    }
    // Anyone who can connect can change the PLC's memory, so the socket is the owner's alone.
    // bind() creates it with the mode the umask leaves; under a umask of 0177 that is 0600
    // from the first moment, whatever umask we were started with. A chmod() after bind()
    // would go by the path, which can be swapped in between. The umask is the process's, but
    // this process has one thread.
    const mode_t startedWith = ::umask(0177);
    const int bound = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(startedWith);
    errno = bindError;
    if (bound != 0 || ::listen(listenFd_, SOMAXCONN) != 0) {
        error = path_ + ": " + std::strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    return true;
}

void ControlServer::close() {
    for (auto& c : clients_) {
        ::close(c.fd);
    }
    clients_.clear();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        ::unlink(path_.c_str());
    }
}

void ControlServer::watch(std::vector<pollfd>& fds) const {
    fds.push_back({acceptPausedUntil_ ? -1 : listenFd_, POLLIN, 0});
    fds.push_back({stdinOpen_ ? STDIN_FILENO : -1, POLLIN, 0});
    for (const auto& c : clients_) {
        // A client whose input has ended would report POLLIN for ever: only its replies are
        // waited on.
        const short events =
            static_cast<short>((c.inputEnded ? 0 : POLLIN) | (c.unread() == 0 ? 0 : POLLOUT));
        fds.push_back({c.fd, events, 0});
    }
}

void ControlServer::serve(std::span<const pollfd> ready, Nanos now) {
    if (ready.size() < kFirstClientSlot) {
        return;
    }
    if (acceptPausedUntil_ && now >= *acceptPausedUntil_) {
        acceptPausedUntil_.reset();
        acceptClients(now);
    } else if (ready[kListenSlot].revents & POLLIN) {
        acceptClients(now);
    }
    if (ready[kStdinSlot].revents != 0) {
        readStdin();
    }
    // Clients are matched by position; ones accepted during this round were not polled.
    std::vector<Client> kept;
    for (std::size_t i = 0; i < clients_.size(); ++i) {
        const std::size_t slot = kFirstClientSlot + i;
        const short revents = slot < ready.size() && ready[slot].fd == clients_[i].fd
                                  ? ready[slot].revents
                                  : static_cast<short>(0);
        if (serviceClient(clients_[i], revents)) {
            kept.push_back(std::move(clients_[i]));
        } else {
            ::close(clients_[i].fd);
        }
    }
    clients_ = std::move(kept);
}

void ControlServer::acceptClients(Nanos now) {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            shortOfDescriptors_ = false;
            clients_.push_back({fd, ++connections_, {}, {}});
            continue;
        }
        if (lacksResources(errno)) {
            // The connection stays queued and the socket readable: waiting on it at once
            // would spin. The queued clients are taken once something has been freed.
            if (!shortOfDescriptors_) {
                note(std::string("control: cannot take a client for now: ") + std::strerror(errno));
                shortOfDescriptors_ = true;
            }
            acceptPausedUntil_ = now + kAcceptPause;
        }
        return;
    }
}

bool ControlServer::serviceClient(Client& client, short revents) {
    if (!client.inputEnded && (revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[4096];
        const ssize_t n = ::read(client.fd, buffer, sizeof buffer);
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        if (n > 0) {
            client.in.append(buffer, static_cast<std::size_t>(n));
        }
        if (n == 0) {
            // The client has said all it will (`nc -N` shuts its side down after the input):
            // the end of the input ends its last line, and the replies still go out whole.
            client.inputEnded = true;
            if (!client.in.empty()) {
                client.in += '\n';
            }
        }
        std::size_t start = 0;
        std::size_t end;
        while ((end = client.in.find('\n', start)) != std::string::npos) {
            // A client that asks again with this much unread is not reading: holding its
            // replies would let it take all our memory. Whatever fits the socket goes first.
            if (client.unread() > kMaxUnread) {
                if (!flush(client)) {
                    return false;
                }
                if (client.unread() > kMaxUnread) {
                    note("control client " + std::to_string(client.number) + " dropped: over " +
                         std::to_string(kMaxUnread / 1024) + " KB of replies left unread");
                    return false;
                }
            }
            client.out += handler_(std::string_view(client.in).substr(start, end - start));
            start = end + 1;
        }
        client.in.erase(0, start);
        if (client.in.size() > kMaxControlLine) {
            return false;
        }
    }
    if (!flush(client)) {
        return false;
    }
    return !(client.inputEnded && client.unread() == 0);
}

// Sends what the socket takes now. False when the client is gone.
bool ControlServer::flush(Client& client) {
    if (client.unread() == 0) {
        return true;
    }
    const ssize_t n =
        ::send(client.fd, client.out.data() + client.sent, client.unread(), MSG_NOSIGNAL);
    if (n < 0) {
        return errno == EAGAIN || errno == EINTR;
    }
    client.sent += static_cast<std::size_t>(n);
    if (client.sent == client.out.size()) {
        client.out.clear();
        client.sent = 0;
    } else if (client.sent >= kCompactAt) {
        client.out.erase(0, client.sent);
        client.sent = 0;
    }
    return true;
}

void ControlServer::readStdin() {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
        return;
    }
    if (n <= 0) {
        // No more control from stdin; the simulator goes on serving the line.
        stdinOpen_ = false;
        return;
    }
    stdinBuffer_.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = stdinBuffer_.find('\n')) != std::string::npos) {
        const std::string reply = handler_(std::string_view(stdinBuffer_).substr(0, end));
        stdinBuffer_.erase(0, end + 1);
        writeAll(STDOUT_FILENO, reply);
    }
    if (stdinBuffer_.size() > kMaxControlLine) {
        stdinBuffer_.clear();
    }
}

} // namespace sim
