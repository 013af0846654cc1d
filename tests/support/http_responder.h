// A small HTTP/1.1 responder on 127.0.0.1 (a port of its own) for tests and benchmarks. Each
// connection is served on a thread of its own, one request per connection. Paths:
//   /ok, /ok/...  200 with the body set by setBody()
//   /missing      404 with an error page
//   /loop         302 to itself, for ever
//   /redirect     302 to /ok
//   /short        200 announcing more bytes than it sends, then closes
//   /stall        200 announcing 100 bytes, sends 10 and falls silent until stopped
//   anything else 200 "proxied <request target>" (the responder as a proxy)
// Every request's head is kept for the test to read.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <atomic>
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
    } else {
      const std::string text = "proxied " + target;
      sendAll(fd, head(200, "OK", text.size()) + text);
    }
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
