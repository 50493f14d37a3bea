#pragma once

// A second http server on a real loopback socket, for tests and benchmarks
// of what goes through the page proxy: it reads each request head as it
// came, keeps it, and lets a handler write whatever answer it
// likes straight to the socket (in pieces, slowly, for ever). One request
// per connection; each connection has a thread of its own. Header only.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class LoopbackHttpServer {
 public:
  // Writes the answer to the request whose head (up to its blank line) is given.
  using Handler = std::function<void(int fd, const std::string& head)>;

  explicit LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    listen(m_listener, 64);
    m_acceptor = std::thread([this] { AcceptAll(); });
  }

  // Stops: every connection is shut, every handler's writes fail, and the threads end.
  ~LoopbackHttpServer() {
    m_stopping = true;
    shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      for (const int fd : m_open) shutdown(fd, SHUT_RDWR);
      threads.swap(m_threads);
    }
    for (auto& thread : threads) thread.join();
    close(m_listener);
  }

  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int Port() const { return m_port; }
  bool Stopping() const { return m_stopping; }

  // The heads of the requests so far, up to their blank lines.
  std::vector<std::string> Heads() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_heads;
  }
  std::vector<std::string> RequestLines() const {
    std::vector<std::string> lines;
    for (const std::string& head : Heads()) lines.push_back(head.substr(0, head.find("\r\n")));
    return lines;
  }

  static bool SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t got = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (got <= 0) return false;
      sent += static_cast<std::size_t>(got);
    }
    return true;
  }

  // One piece of a chunked body.
  static std::string Chunk(const std::string& bytes) {
    char size[32];
    snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
  }

 private:
  void AcceptAll() {
    for (;;) {
      const int fd = accept(m_listener, nullptr, nullptr);
      if (fd < 0) return;
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_stopping) {
        close(fd);
        return;
      }
      m_open.push_back(fd);
      m_threads.emplace_back([this, fd] { Serve(fd); });
    }
  }

  void Serve(int fd) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t end = head.find("\r\n\r\n");
    if (end != std::string::npos) {
      head.resize(end + 4);
      {
        std::lock_guard<std::mutex> lock(m_lock);
        m_heads.push_back(head);
      }
      m_handler(fd, head);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_open.begin(); it != m_open.end(); ++it)
      if (*it == fd) {
        m_open.erase(it);
        break;
      }
    close(fd);
  }

  Handler m_handler;
  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::thread m_acceptor;
  mutable std::mutex m_lock;
  std::vector<int> m_open;
  std::vector<std::thread> m_threads;
  std::vector<std::string> m_heads;
};

}  // namespace testsupport
