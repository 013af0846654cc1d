// A small HTTP/1.1 responder on 127.0.0.1 (a port of its own) for tests and benchmarks. Each
// connection is served on a thread of its own, one request per connection. Paths:
//   /ok, /ok/...  200 with the body set by setBody()
//   /missing      404 with an error page
//   /loop         302 to itself, for ever
//   /redirect     302 to /ok
//   /short        200 announcing more bytes than it sends, then closes
//   /stall        200 announcing 100 bytes, sends 10 and falls silent until stopped
//   /trickle      200 announcing 1000 bytes, sends one every 200 ms until cut or stopped
//   /endless      200 without a length, sends 64 KB pieces until the client goes
//   /nolocation   302 with an empty Location
//   /nocontent    204
//   /conflict     200 with two Content-Length headers that disagree (5 and 7), 5 bytes
//   /bighead      200 whose header carries 2 MB (one line, or many lines with /bighead/lines)
//   anything else 200 "proxied <request target>" (the responder as a proxy)
// Every request's head is kept for the test to read.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kv::test {

class HttpResponder {
 public:
  HttpResponder() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 64);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  HttpResponder(const HttpResponder&) = delete;
  HttpResponder& operator=(const HttpResponder&) = delete;
  ~HttpResponder() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    acceptor_.join();
    for (auto& t : workers_) t.join();
    ::close(listener_);
  }

  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void setBody(std::string body) {
    std::lock_guard lock(mutex_);
    body_ = std::make_shared<const std::string>(std::move(body));
  }
  // The heads of the requests so far, in order of arrival.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void acceptLoop() {
    while (true) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
      }
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, fd] {
        serve(fd);
        ::close(fd);
      });
    }
  }

  static void sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  static void sendAll(int fd, const std::string& s) { sendAll(fd, s.data(), s.size()); }

  static std::string head(int status, const char* reason, std::size_t length,
                          const std::string& extra = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n" + extra +
           "\r\n";
  }

  void serve(int fd) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, static_cast<std::size_t>(n));
    }
    std::shared_ptr<const std::string> body;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request.substr(0, request.find("\r\n\r\n")));
      body = body_;
    }
    const auto sp1 = request.find(' ');
    const auto sp2 = request.find(' ', sp1 + 1);
    const std::string target = request.substr(sp1 + 1, sp2 - sp1 - 1);
    if (target == "/ok" || target.starts_with("/ok/") || target.starts_with("/ok?")) {
      sendAll(fd, head(200, "OK", body->size()));
      sendAll(fd, *body);
    } else if (target == "/missing") {
      const std::string page = "<html>not found</html>";
      sendAll(fd, head(404, "Not Found", page.size()) + page);
    } else if (target == "/loop") {
      sendAll(fd, head(302, "Found", 0, "Location: /loop\r\n"));
    } else if (target == "/redirect") {
      sendAll(fd, head(302, "Found", 0, "Location: /ok\r\n"));
    } else if (target == "/short") {
      sendAll(fd, head(200, "OK", 1000) + "only ten b");
    } else if (target == "/stall") {
      sendAll(fd, head(200, "OK", 100) + "0123456789");
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_; });
    } else if (target == "/trickle") {
      sendAll(fd, head(200, "OK", 1000));
      std::unique_lock lock(mutex_);
      while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; }))
        if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1) break;
    } else if (target == "/endless") {
      sendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
      const std::string piece(64 * 1024, 'e');
      while (!stopping() && ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) > 0) {
      }
    } else if (target == "/nolocation") {
      sendAll(fd, head(302, "Found", 0, "Location: \r\n"));
    } else if (target == "/nocontent") {
      sendAll(fd, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    } else if (target == "/conflict") {
      sendAll(fd, head(200, "OK", 5, "Content-Length: 7\r\n") + "abcde");
    } else if (target == "/bighead" || target == "/bighead/lines") {
      std::string extra;
      if (target == "/bighead")
        extra = "X-Big: " + std::string(2 << 20, 'h') + "\r\n";
      else
        for (int i = 0; i < 2048; ++i) extra += "X-Line: " + std::string(1016, 'h') + "\r\n";
      sendAll(fd, head(200, "OK", 2, extra) + "ok");
    } else {
      const std::string text = "proxied " + target;
      sendAll(fd, head(200, "OK", text.size()) + text);
    }
  }

  bool stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::shared_ptr<const std::string> body_ = std::make_shared<const std::string>();
  std::vector<std::string> requests_;
};

}  // namespace kv::test
