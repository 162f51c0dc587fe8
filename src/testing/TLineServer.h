// Test helper: a line-based server played by the test on a free loopback port, for the
// replies real servers never send. It accepts one client, sends the greeting, then answers
// each CR LF line with the pieces its handler gives and notes every line. It ends when the
// client closes, after its time limit, or when destroyed. The handler runs on the server's
// own thread; the accessors may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ov {

struct TLineServerOptions {
  // The pause after each piece sent, so that the client reads a reply in several parts.
  std::chrono::milliseconds piecePause{0};
  // How long the server waits for its client and then serves it.
  std::chrono::seconds timeLimit{10};
  // Resets the connection 300 ms after the greeting, before reading anything.
  bool resetAfterGreeting = false;
};

class TLineServer {
 public:
  // A piece that resets the connection (SO_LINGER 0) instead of sending anything more.
  static constexpr const char* kReset = "\x01reset";
  // The pieces that answer one received line (without its CR LF), sent in order.
  using THandler = std::function<std::vector<std::string>(const std::string& line)>;

  TLineServer(std::string greeting, THandler handler, TLineServerOptions options = {});
  ~TLineServer();
  TLineServer(const TLineServer&) = delete;
  TLineServer& operator=(const TLineServer&) = delete;

  uint16_t Port() const { return m_port; }
  // Whether a client connected.
  bool Accepted() const;
  // The lines received so far.
  std::vector<std::string> Lines() const;
  // The lines received, once the client went (or the time limit passed).
  std::vector<std::string> LinesOnceClosed() const;

 private:
  void Serve();
  void ServeClient(int peer);

  const std::string m_greeting;
  const THandler m_handler;
  const TLineServerOptions m_options;
  int m_fd = -1;
  uint16_t m_port = 0;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  bool m_stop = false;
  bool m_accepted = false;
  bool m_done = false;
  std::vector<std::string> m_lines;
  std::thread m_thread;
};

}  // namespace ov
