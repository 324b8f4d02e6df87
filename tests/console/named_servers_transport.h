#pragma once
// The console's real transport with made-up server names, for the screenshots: a request to one of
// the names goes to the address it stands for, so the windows show a site's names while the
// requests reach servers in the picture program's private network.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "console/core/transport.h"

namespace tessary::console_testing {

class TNamedServersTransport final : public TTransport {
 public:
  // `addresses`: each name and the address its requests go to.
  explicit TNamedServersTransport(std::map<std::string, std::string> addresses) : addresses_(std::move(addresses)) {}

  std::optional<HttpGetResult> fnGet(const std::string& url, std::chrono::milliseconds connect_timeout,
                                     TCancelSignal& cancel) override {
    std::string sent = url;
    for (const auto& [name, address] : addresses_) {
      const std::string host = "://" + name + ":";
      if (const std::size_t at = sent.find(host); at != std::string::npos) {
        sent.replace(at, host.size(), "://" + address + ":");
      }
    }
    return real_.fnGet(sent, connect_timeout, cancel);
  }

 private:
  std::map<std::string, std::string> addresses_;
  THttpTransport real_;
};

}  // namespace tessary::console_testing
