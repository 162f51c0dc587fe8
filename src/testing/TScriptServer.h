// Test helper: a server on a free loopback port that plays a script to the first client it
// accepts (send a text, wait until the client sent a text, pause, close) on a thread of its
// own and records every byte the client sends, until the client closes or the script closed.
// Every wait is bounded (15 s). Header-only. Script and recording are safe to read from the
// test thread.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/LoopbackSockets.h"

namespace ov {

class TScriptServer {
 public:
  struct TStep {
    enum class Kind { kSend, kExpect, kPause, kClose };
    Kind kind;
    std::string text;
    std::chrono::milliseconds pause{0};
  };
  static TStep Send(std::string text) { return {TStep::Kind::kSend, std::move(text)}; }
  // Waits until what the client sent since the last expected text holds this one.
  static TStep Expect(std::string text) { return {TStep::Kind::kExpect, std::move(text)}; }
  static TStep Pause(std::chrono::milliseconds pause) { return {TStep::Kind::kPause, {}, pause}; }
  static TStep Close() { return {TStep::Kind::kClose, {}}; }

  explicit TScriptServer(std::vector<TStep> steps) : m_steps(std::move(steps)) {
    m_listener = ListenOnLoopback(1, m_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~TScriptServer() {
    ::shutdown(m_listener, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listener);
  }
  TScriptServer(const TScriptServer&) = delete;
  TScriptServer& operator=(const TScriptServer&) = delete;

  uint16_t Port() const { return m_port; }
  // Everything the client sent so far.
  std::string Received() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
  }
  // Waits until the script ran to its end and the client closed (or 15 s passed); false
  // when an expected text never came.
  bool Finish() {
    if (m_thread.joinable()) m_thread.join();
    return m_scriptOk;
  }
  // Whether a client was accepted at all.
  bool Accepted() const { return m_accepted; }

 private:
  static constexpr std::chrono::seconds kLimit{15};

  void Run() {
    pollfd entry{m_listener, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(kLimit.count() * 1000)) <= 0) return;
    const int client = ::accept(m_listener, nullptr, nullptr);
    if (client < 0) return;
    m_accepted = true;
    size_t mark = 0;
    bool closed = false;
    for (const TStep& step : m_steps) {
      if (closed) break;
      switch (step.kind) {
        case TStep::Kind::kSend:
          ::send(client, step.text.data(), step.text.size(), MSG_NOSIGNAL);
          break;
        case TStep::Kind::kPause:
          std::this_thread::sleep_for(step.pause);
          break;
        case TStep::Kind::kClose:
          closed = true;
          break;
        case TStep::Kind::kExpect: {
          const auto deadline = std::chrono::steady_clock::now() + kLimit;
          for (;;) {
            {
              std::lock_guard<std::mutex> lock(m_mutex);
              const size_t found = m_received.find(step.text, mark);
              if (found != std::string::npos) {
                mark = found + step.text.size();
                break;
              }
            }
            if (std::chrono::steady_clock::now() > deadline || !ReadOnce(client, deadline)) {
              m_scriptOk = false;
              closed = true;
              break;
            }
          }
          break;
        }
      }
    }
    if (!closed) {
      // Records the rest until the client closes.
      const auto deadline = std::chrono::steady_clock::now() + kLimit;
      while (ReadOnce(client, deadline)) {
      }
    }
    ::close(client);
  }

  // One read within the deadline; false when the client closed or the deadline passed.
  bool ReadOnce(int client, std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{client, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t count = ::recv(client, buffer, sizeof(buffer), 0);
    if (count <= 0) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.append(buffer, static_cast<size_t>(count));
    return true;
  }

  std::vector<TStep> m_steps;
  int m_listener = -1;
  uint16_t m_port = 0;
  mutable std::mutex m_mutex;
  std::string m_received;
  std::atomic<bool> m_scriptOk{true};
  std::atomic<bool> m_accepted{false};
  std::thread m_thread;
};

}  // namespace ov
