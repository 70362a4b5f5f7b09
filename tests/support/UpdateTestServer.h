#pragma once

// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for transfer tests. Each path
// has a canned reply; a reply can lie about its length, stop part way or never answer. Every
// connection gets its own thread, so a silent one blocks nothing else; stop() (or the
// destructor) wakes and joins them all.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qelmora::update::fixtures
{

class TestHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        std::string body;
        bool sendLength = true;          // a Content-Length header
        long long announcedLength = -1;  // when >= 0, the Content-Length sent instead
        size_t cutAfter = std::string::npos; // close after this many body bytes
        bool silent = false;             // accept, read the request, never answer
        bool hold = false;               // after the reply, keep the connection open
        std::string headers;             // extra header lines, each ending in "\r\n"
    };

    static Reply answer(int status, std::string body)
    {
        Reply reply;
        reply.status = status;
        reply.body = std::move(body);
        return reply;
    }

    struct Request
    {
        std::string path;
        std::string head; // request line and headers
    };

    TestHttpServer()
    {
        if (::pipe(wake) != 0)
            return;
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (listener < 0
            || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(listener, 16) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        boundPort = ntohs(address.sin_port);
        acceptor = std::thread([this] { acceptLoop(); });
    }

    ~TestHttpServer() { stop(); }

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return boundPort; }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(boundPort) + path;
    }

    void route(const std::string& path, Reply reply)
    {
        const std::lock_guard<std::mutex> held(mutex);
        routes[path] = std::move(reply);
    }

    std::vector<Request> requests() const
    {
        const std::lock_guard<std::mutex> held(mutex);
        return seen;
    }

    int requestsFor(const std::string& path) const
    {
        int count = 0;
        for (const auto& request : requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    void stop()
    {
        if (stopping.exchange(true))
            return;
        if (wake[1] >= 0)
            (void)!::write(wake[1], "x", 1);
        if (acceptor.joinable())
            acceptor.join();
        std::vector<std::thread> finishing;
        {
            const std::lock_guard<std::mutex> held(mutex);
            finishing.swap(handlers);
        }
        for (auto& handler : finishing)
            handler.join();
        for (int fd : {listener, wake[0], wake[1]})
            if (fd >= 0)
                ::close(fd);
    }

private:
    // True when `fd` is readable; false once the server is stopping.
    bool waitReadable(int fd) const
    {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        for (;;)
        {
            if (::poll(fds, 2, -1) < 0)
                return false;
            if ((fds[1].revents & POLLIN) != 0)
                return false;
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                return true;
        }
    }

    void acceptLoop()
    {
        while (waitReadable(listener))
        {
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                continue;
            const std::lock_guard<std::mutex> held(mutex);
            handlers.emplace_back([this, client] { serve(client); });
        }
    }

    static void sendAll(int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            data += sent;
            size -= static_cast<size_t>(sent);
        }
    }

    static std::string replyText(const Reply& reply)
    {
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\n";
        if (reply.sendLength)
            out += "Content-Length: "
                   + std::to_string(reply.announcedLength >= 0
                                        ? reply.announcedLength
                                        : static_cast<long long>(reply.body.size()))
                   + "\r\n";
        out += "Connection: close\r\n" + reply.headers + "\r\n";
        return out + reply.body.substr(0, reply.cutAfter);
    }

    void serve(int client)
    {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos)
        {
            if (!waitReadable(client))
                break;
            const auto got = ::recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            head.append(buffer, static_cast<size_t>(got));
        }

        const auto pathStart = head.find(' ');
        const auto pathEnd = head.find(' ', pathStart + 1);
        Request request{pathStart == std::string::npos || pathEnd == std::string::npos
                            ? std::string()
                            : head.substr(pathStart + 1, pathEnd - pathStart - 1),
                        head};

        Reply reply;
        reply.status = 404;
        {
            const std::lock_guard<std::mutex> held(mutex);
            seen.push_back(request);
            const auto found = routes.find(request.path);
            if (found != routes.end())
                reply = found->second;
        }

        if (!reply.silent)
        {
            const auto out = replyText(reply);
            sendAll(client, out.data(), out.size());
        }
        if (reply.silent || reply.hold)
            while (waitReadable(client) && ::recv(client, buffer, sizeof(buffer), 0) > 0)
            {
            }
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
    }

    int listener = -1;
    int wake[2] = {-1, -1};
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    mutable std::mutex mutex;
    std::map<std::string, Reply> routes;
    std::vector<Request> seen;
    std::vector<std::thread> handlers;
};

} // namespace qelmora::update::fixtures
