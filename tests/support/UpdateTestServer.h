#pragma once

// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for transfer tests. Each path
// has a canned reply; a reply can lie about its length, stop part way or never answer. Every
// connection gets its own thread, so a silent one blocks nothing else; stop() (or the
// destructor) ends and joins them all. It listens on the loopback address only, takes a bounded
// number of connections and lets none live longer than a bounded time, so a test that goes
// wrong cannot leave it serving. BSD sockets on POSIX, Winsock on Windows.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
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
        bool sendLength = true;              // a Content-Length header
        long long announcedLength = -1;      // when >= 0, the Content-Length sent instead
        size_t cutAfter = std::string::npos; // close after this many body bytes
        bool silent = false;                 // accept, read the request, never answer
        bool hold = false;                   // after the reply, keep the connection open
        std::string headers;                 // extra header lines, each ending in "\r\n"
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

    // Bounds that no test comes near: a runaway client or a forgotten server ends anyway.
    static constexpr int maxConnections = 256;
    static constexpr std::chrono::seconds maxConnectionTime{60};

    TestHttpServer()
    {
#ifdef _WIN32
        WSADATA data{};
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
            return;
        started = true;
#endif
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (listener == noSocket ||
            ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener, 16) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        boundPort = ntohs(address.sin_port);
        acceptor = std::thread([this] { acceptLoop(); });
    }

    ~TestHttpServer()
    {
        stop();
    }

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const
    {
        return boundPort;
    }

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
        if (acceptor.joinable())
            acceptor.join();
        std::vector<std::thread> finishing;
        {
            const std::lock_guard<std::mutex> held(mutex);
            finishing.swap(handlers);
        }
        for (auto& handler : finishing)
            handler.join();
        if (listener != noSocket)
            closeSocket(listener);
#ifdef _WIN32
        if (started)
            ::WSACleanup();
#endif
    }

private:
#ifdef _WIN32
    using Socket = SOCKET;
    static constexpr Socket noSocket = INVALID_SOCKET;
    static void closeSocket(Socket s)
    {
        ::closesocket(s);
    }
    static int pollOne(pollfd* fds, int timeoutMs)
    {
        return ::WSAPoll(fds, 1, timeoutMs);
    }
    static constexpr int sendFlags = 0;
    static constexpr int shutBoth = SD_BOTH;
#else
    using Socket = int;
    static constexpr Socket noSocket = -1;
    static void closeSocket(Socket s)
    {
        ::close(s);
    }
    static int pollOne(pollfd* fds, int timeoutMs)
    {
        return ::poll(fds, 1, timeoutMs);
    }
    static constexpr int sendFlags = MSG_NOSIGNAL;
    static constexpr int shutBoth = SHUT_RDWR;
#endif

    // True when `s` is readable; false once the server is stopping or `deadline` has passed.
    // Short waits rather than a wake-up descriptor, which Winsock cannot poll.
    bool waitReadable(Socket s, std::chrono::steady_clock::time_point deadline) const
    {
        while (!stopping.load() && std::chrono::steady_clock::now() < deadline)
        {
            pollfd fds[1] = {};
            fds[0].fd = s;
            fds[0].events = POLLIN;
            const int ready = pollOne(fds, 20);
            if (ready < 0)
                return false;
            if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                return true;
        }
        return false;
    }

    static std::chrono::steady_clock::time_point never()
    {
        return std::chrono::steady_clock::time_point::max();
    }

    void acceptLoop()
    {
        int accepted = 0;
        while (accepted < maxConnections && waitReadable(listener, never()))
        {
            const Socket client = ::accept(listener, nullptr, nullptr);
            if (client == noSocket)
                continue;
            ++accepted;
            const std::lock_guard<std::mutex> held(mutex);
            handlers.emplace_back([this, client] { serve(client); });
        }
    }

    static void sendAll(Socket s, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto sent =
                ::send(s, data, static_cast<int>(std::min<size_t>(size, 1 << 20)), sendFlags);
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
            out += "Content-Length: " +
                   std::to_string(reply.announcedLength >= 0
                                      ? reply.announcedLength
                                      : static_cast<long long>(reply.body.size())) +
                   "\r\n";
        out += "Connection: close\r\n" + reply.headers + "\r\n";
        return out + reply.body.substr(0, reply.cutAfter);
    }

    void serve(Socket client)
    {
        const auto deadline = std::chrono::steady_clock::now() + maxConnectionTime;
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos)
        {
            if (!waitReadable(client, deadline))
                break;
            const auto got = ::recv(client, buffer, static_cast<int>(sizeof(buffer)), 0);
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
            while (waitReadable(client, deadline) &&
                   ::recv(client, buffer, static_cast<int>(sizeof(buffer)), 0) > 0)
            {
            }
        ::shutdown(client, shutBoth);
        closeSocket(client);
    }

    Socket listener = noSocket;
    int boundPort = 0;
#ifdef _WIN32
    bool started = false;
#endif
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    mutable std::mutex mutex;
    std::map<std::string, Reply> routes;
    std::vector<Request> seen;
    std::vector<std::thread> handlers;
};

} // namespace qelmora::update::fixtures
