/*
 * Store objects that do nothing but keep a reason and throw it as EStoreError from each operation.
 * Making one succeeds, so a caller can own it and pass it on like a working store, and meets the
 * failure at its first call.
 */
#include "server/store/store_choice.h"

#include <utility>

#include "server/store/assignment_store.h"

namespace tessary {
namespace {

class UnusableStoreBackend : public StoreBackend {
 public:
  explicit UnusableStoreBackend(std::string reason) : reason_(std::move(reason)) {}
  std::string OpenedLine() const override { throw EStoreError(reason_); }
  void fnOpen() override { throw EStoreError(reason_); }
  std::vector<std::string> fnStoredPasswords() override { throw EStoreError(reason_); }
  std::unique_ptr<StoredRows> fnOpenActiveRows() override { throw EStoreError(reason_); }
  void fnReadLogonRows(std::string_view, const std::vector<std::string>&, const LogonRowVisitor&) override {
    throw EStoreError(reason_);
  }
  void fnWrite(StoreWrite, const BoundValues&) override { throw EStoreError(reason_); }

 private:
  // Fixed at construction, so a repeated call throws the same text again; no call can bring the
  // object into a usable state.
  const std::string reason_;
};

class UnusableReportTable : public ReportTable {
 public:
  explicit UnusableReportTable(std::string reason) : reason_(std::move(reason)) {}
  void fnReplace(const LogonReport&, std::int64_t, std::int64_t) override { throw EStoreError(reason_); }
  std::vector<StoredLogonReport> fnList(std::int64_t) override { throw EStoreError(reason_); }

 private:
  const std::string reason_;
};

}  // namespace

// Returned as the interface, because the class itself is visible in this file alone.
std::unique_ptr<StoreBackend> fnUnusableStoreBackend(std::string reason) {
  return std::make_unique<UnusableStoreBackend>(std::move(reason));
}

std::unique_ptr<ReportTable> fnUnusableReportTable(std::string reason) {
  return std::make_unique<UnusableReportTable>(std::move(reason));
}

}  // namespace tessary
