#include "client/reachability_probe.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "client/tcp_connect.h"

namespace tessary {
namespace {

// Shared by the run and the probing threads; a thread that outlives the wait keeps it alive.
struct TProbeBoard {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> answering;
  std::size_t pending = 0;
};

}  // namespace

std::set<std::string> fnAnsweringServers(const std::vector<std::string>& hosts, std::uint16_t port,
                                         std::chrono::steady_clock::time_point deadline) {
  const auto board = std::make_shared<TProbeBoard>();
  for (const std::string& host : hosts) {
    {
      const std::lock_guard lock(board->mutex);
      ++board->pending;
    }
    try {
      std::thread([board, host, port, deadline] {
        const bool answered = fnTcpConnects(host, port, deadline);
        const std::lock_guard lock(board->mutex);
        if (answered) board->answering.insert(host);
        --board->pending;
        board->changed.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      // No thread for this host: it goes unasked and counts as not answering.
      const std::lock_guard lock(board->mutex);
      --board->pending;
    }
  }
  std::unique_lock lock(board->mutex);
  board->changed.wait_until(lock, deadline, [&] { return board->pending == 0; });
  return board->answering;
}

}  // namespace tessary
