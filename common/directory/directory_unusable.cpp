/*
 * Provides a Directory that stands for one that could not be set up: the failure's reason is kept,
 * and each listing or domain query throws it as an EDirectoryError.
 */
#include <utility>

#include "directory/directory.h"

namespace tessary {
namespace {

class UnusableDirectory final : public Directory {
 public:
  explicit UnusableDirectory(std::string reason) : reason_(std::move(reason)) {}
  std::vector<std::string> ListUserGroups(std::string_view, std::string_view) override { Fail(); }
  std::vector<std::string> ListDomainObjects(std::string_view, DirectoryClass) override { Fail(); }
  void ReadDomainInfo(tInfo&) override { Fail(); }
  // The queries fail at once, without any network call.
  bool fniMayWaitOnNetwork() const override { return false; }

 private:
  // Being [[noreturn]], it lets the overrides with a result type end without a return statement.
  [[noreturn]] void Fail() const { throw EDirectoryError(reason_); }
  const std::string reason_;
};

}  // namespace

std::unique_ptr<Directory> fnUnusableDirectory(std::string reason) {
  return std::make_unique<UnusableDirectory>(std::move(reason));
}

}  // namespace tessary
