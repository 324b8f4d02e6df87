#pragma once
// A real assignment store on a fresh system folder, with the server log beside it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/store/assignment_store.h"
#include "system/archivo_log.h"
#include "tests/log_messages.h"
#include "tests/logon_rows.h"
#include "tests/temp_dir.h"

namespace tessary {

class StoreFixture : public ::testing::Test {
 protected:
  StoreFixture() : log_(dir_.dir() + "netdrivebd.log"), store_(dir_.dir(), log_) { store_.fnActivarAlmacenamiento(); }

  std::vector<std::string> LogMessages() const { return fnLogMessages(dir_.path() / "netdrivebd.log"); }

  std::string LastLogMessage() const {
    const auto messages = LogMessages();
    return messages.empty() ? "" : messages.back();
  }

  // Adds a row through the store; its id is the highest of those with that user name.
  std::int64_t AddRow(const AssignmentValues& values) {
    store_.fnAddAssignment(values);
    return fnOwnRows(store_, values.ndusername).back().netdriveid;
  }

  TempDir dir_;
  TArchivoLog log_;
  AssignmentStore store_;
};

// A user row as the console writes it: the name in both name columns, own credentials off.
inline AssignmentValues UserRow(const std::string& name, const std::string& letter, const std::string& path) {
  AssignmentValues values;
  values.ndtype = "0";
  values.ndusername = name;
  values.ndgroupname = name;
  values.ndletter = letter;
  values.ndpath = path;
  values.ndcususr = "0";
  values.ndenabled = "1";
  values.nddeleted = "0";
  return values;
}

// `values` with a connection account of its own.
inline AssignmentValues WithOwnAccount(AssignmentValues values, const std::string& user, const std::string& password) {
  values.ndcususr = "1";
  values.ndcususer = user;
  values.ndcuspass = password;
  return values;
}

}  // namespace tessary
