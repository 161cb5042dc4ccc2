#pragma once

// The control channel's transport: a UNIX stream socket that any number of clients connect
// to, and stdin with its replies on stdout. Each sender's bytes are cut into lines; each line
// goes to the handler and its reply back to that sender. Nothing here blocks: the descriptors
// are non-blocking and waited on in the simulator's one poll loop.

#include <functional>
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

    // An empty path: stdin only.
    ControlServer(std::string path, Handler handler);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Listens at the path; a stale socket left there by a killed run is replaced.
    bool open(std::string& error);
    // Drops every client, closes the socket and removes it.
    void close();

    // Appends the descriptors to wait on; serve() takes their results from the same places.
    void watch(std::vector<pollfd>& fds) const;
    // Accepts, reads, answers and writes whatever the wait reported ready.
    void serve(std::span<const pollfd> ready);

private:
    struct Client {
        int fd;
        std::string in;
        std::string out;
    };

    void acceptClients();
    bool serviceClient(Client& client, short revents);
    void readStdin();

    std::string path_;
    Handler handler_;
    int listenFd_ = -1;
    std::vector<Client> clients_;
    bool stdinOpen_ = true;
    std::string stdinBuffer_;
};

} // namespace sim
