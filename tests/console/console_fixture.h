#pragma once
// A console core with a settings file of its own, talking to the real TessarySvr in the test's
// private network.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/core/console.h"
#include "console/core/console_settings.h"
#include "console/core/server_api.h"
#include "tests/console/test_server.h"
#include "tests/temp_dir.h"

namespace tessary::console_testing {

// A test in the private network: it fails where there is none and CI is set, else it is skipped.
class PrivateNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string& refused = fnEnterTestNetwork(); !refused.empty()) {
      if (fniMustNotSkip()) FAIL() << "no private network: " << refused;
      GTEST_SKIP() << "no private network here (" << refused << ")";
    }
  }
};

class ConsoleTest : public PrivateNetworkTest {
 protected:
  void SetUp() override {
    PrivateNetworkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string conf = dir_.dir() + "qeltessary.conf";
    settings_ = std::make_unique<TConsoleSettings>(SettingsLocation{conf, conf});
    settings_->fnApply("127.0.0.1", 0);
    api_ = std::make_unique<TServerApi>([this] { return settings_->Servidor(); });
    console_ = std::make_unique<TConsole>(*api_);
    server_ = std::make_unique<TTestServer>();
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const MessageEntry& entry : console_->Messages()) texts.push_back(entry.text);
    return texts;
  }
  std::string LastMessage() const { return console_->Messages().empty() ? "" : console_->Messages().back().text; }

  static std::vector<std::string> Texts(const std::vector<TreeNode>& nodes) {
    std::vector<std::string> texts;
    for (const TreeNode& node : nodes) texts.push_back(node.text);
    return texts;
  }

  TempDir dir_;
  std::unique_ptr<TConsoleSettings> settings_;
  std::unique_ptr<TServerApi> api_;
  std::unique_ptr<TConsole> console_;
  std::unique_ptr<TTestServer> server_;
};

}  // namespace tessary::console_testing
