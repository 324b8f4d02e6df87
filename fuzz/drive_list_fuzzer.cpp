// Answers as the logon client and the console read them: the drive list reader and the client's
// drive list over it, and the full-record reader of the list answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/network_drive_list.h"
#include "fuzz_check.h"
#include "protocol/record_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  for (const int most : {0, 1, 25}) {
    const tessary::DriveListRecords list = tessary::fnReadDriveList(body, most);
    TESSARY_FUZZ_CHECK(list.valid || list.records.empty());
    TESSARY_FUZZ_CHECK(most == 0 || list.records.size() <= static_cast<std::size_t>(most));
  }

  // Every row the full-record reader takes, written again, reads back as the same row.
  for (const tessary::DriveAssignment& row : tessary::fnReadAssignmentRows(body).rows) {
    const tessary::AssignmentRows again = tessary::fnReadAssignmentRows(tessary::fnFullRecordText(row));
    TESSARY_FUZZ_CHECK(again.unreadable.empty() && again.rows.size() == 1 && again.rows[0] == row);
  }

  tessary::TQELNetworkDriveInt drives("ana", "server");
  drives.fnLoadAnswer(body);
  TESSARY_FUZZ_CHECK(drives.fnDriveCount() >= 0 && drives.fnDriveCount() <= tessary::TQELNetworkDriveInt::kMaxDrives);
  TESSARY_FUZZ_CHECK(drives.fniValid() || drives.fnDriveCount() == 0);
  for (int i = 0; i < drives.fnDriveCount(); ++i) {
    const std::string letter = drives.fnDriveLetter(i);
    TESSARY_FUZZ_CHECK(!letter.empty() && letter[0] >= 'J' && letter[0] <= 'Z');
  }
  TESSARY_FUZZ_CHECK(drives.fnDriveLetter(drives.fnDriveCount()).empty());
  return 0;
}
