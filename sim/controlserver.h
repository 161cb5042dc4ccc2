#pragma once

// The control channel's transport: a UNIX stream socket that any number of clients connect
// to, and stdin with its replies on stdout. Each sender's bytes are cut into lines; each line
// goes to the handler and its reply back to that sender. Nothing here blocks: the descriptors
// are non-blocking and waited on in the simulator's one poll loop.
//
// It holds against its clients: the socket is the owner's alone, a client that asks without
// reading is dropped before its replies pile up, and running out of descriptors does not
// make the loop spin.

#include "sim/wire.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <poll.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class ControlServer {
public:
    // Takes one line, without its newline; returns the reply, each line ending in '\n'.
    using Handler = std::function<std::string(std::string_view line)>;

    // Replies a client may leave unread before it is dropped. One reply may be larger (a full
    // trace is some MB): the bound is checked when the client's next command comes.
    static constexpr std::size_t kMaxUnread = 1 << 20;
    // How long the socket is left out of the wait after an accept failed for want of
    // descriptors.
    static constexpr Nanos kAcceptPause = 100'000'000;

    // An empty path: stdin only.
    ControlServer(std::string path, Handler handler);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Listens at the path, readable and writable by the owner only; a stale socket left there
    // by a killed run is replaced.
    bool open(std::string& error);
    // Drops every client, closes the socket and removes it.
    void close();

    // Appends the descriptors to wait on; serve() takes their results from the same places.
    void watch(std::vector<pollfd>& fds) const;
    // Accepts, reads, answers and writes whatever the wait reported ready.
    void serve(std::span<const pollfd> ready, Nanos now);
    // When serve() has something to do without a descriptor being ready.
    std::optional<Nanos> nextDeadline() const { return acceptPausedUntil_; }

private:
    struct Client {
        int fd;
        int number; // in the order of connection, for the notes
        std::string in;
        std::string out;
        std::size_t sent = 0; // of out
        // The client has shut its sending side (or closed): nothing more is read, and it is
        // closed once every reply has gone out.
        bool inputEnded = false;

        std::size_t unread() const { return out.size() - sent; }
    };

    void acceptClients(Nanos now);
    bool serviceClient(Client& client, short revents);
    bool flush(Client& client);
    void readStdin();

    std::string path_;
    Handler handler_;
    int listenFd_ = -1;
    std::optional<Nanos> acceptPausedUntil_;
    bool shortOfDescriptors_ = false; // said once until an accept succeeds again
    std::vector<Client> clients_;
    int connections_ = 0;
    bool stdinOpen_ = true;
    std::string stdinBuffer_;
};

} // namespace sim
