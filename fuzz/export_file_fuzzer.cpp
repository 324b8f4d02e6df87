// The console's export file: any bytes read as an import reads them, and any assignments written and
// read back.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/export_file.h"
#include "fuzz_check.h"
#include "protocol/url_text.h"
#include "text/text_rules.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::array<std::string_view, 8> kKeys = {"tipo", "username", "groupname", "letra",
                                                   "ruta", "ouser",    "ousername", "ouserpass"};

bool IsValidUtf8(std::string_view text) { return tessary::fnReplaceInvalidUtf8(text, "\x01") == text; }

bool IsKnownKey(std::string_view key) {
  for (const std::string_view known : kKeys) {
    if (tessary::fnEqualsIgnoreAsciiCase(known, key)) return true;
  }
  return false;
}

// What an import can meet: each line numbered in order, either refused for a reason that names no
// value or made of known keys, each once, with text values; an accepted line written again (the
// way the replay sends it) reads back the same.
void CheckRead(std::string_view bytes) {
  const std::vector<tessary::ImportLine> lines = tessary::fnReadExportFile(bytes);
  std::size_t previous = 0;
  for (const tessary::ImportLine& line : lines) {
    TESSARY_FUZZ_CHECK(line.number > previous);
    previous = line.number;
    if (line.fault) {
      TESSARY_FUZZ_CHECK(*line.fault == "a piece without \"=\"" || *line.fault == "an unknown key" ||
                         *line.fault == "a key given twice");
      continue;
    }
    TESSARY_FUZZ_CHECK(!line.pairs.empty() && line.pairs.size() <= kKeys.size());
    std::string again;
    for (std::size_t i = 0; i < line.pairs.size(); ++i) {
      const auto& [key, value] = line.pairs[i];
      TESSARY_FUZZ_CHECK(IsKnownKey(key));
      TESSARY_FUZZ_CHECK(IsValidUtf8(value));
      for (std::size_t j = 0; j < i; ++j) TESSARY_FUZZ_CHECK(!tessary::fnEqualsIgnoreAsciiCase(line.pairs[j].first, key));
      again.append(i == 0 ? "" : "&").append(key).append("=").append(tessary::fnPercentEncode(value));
    }
    const std::vector<tessary::ImportLine> reread = tessary::fnReadExportFile(again);
    TESSARY_FUZZ_CHECK(reread.size() == 1 && !reread[0].fault && reread[0].pairs == line.pairs);
  }
}

// Assignments made from the input: the first byte separates the fields, eight to a row (the first
// byte of the tipo and ouser fields gives those numbers); values are text, as the server holds them.
std::vector<tessary::DriveAssignment> RowsOf(std::string_view input) {
  std::vector<tessary::DriveAssignment> rows;
  if (input.empty()) return rows;
  const char separator = input.front();
  input.remove_prefix(1);
  std::vector<std::string> fields;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find(separator, start), input.size());
    fields.push_back(tessary::fnReplaceInvalidUtf8(input.substr(start, end - start), kReplacement));
    start = end + 1;
  }
  const auto number = [](const std::string& field) -> std::int64_t {
    return field.empty() ? 0 : static_cast<std::int8_t>(field.front());
  };
  for (std::size_t i = 0; i + kKeys.size() <= fields.size(); i += kKeys.size()) {
    tessary::DriveAssignment row;
    row.ndtype = number(fields[i]);
    row.ndusername = fields[i + 1];
    row.ndgroupname = fields[i + 2];
    row.ndletter = fields[i + 3];
    row.ndpath = fields[i + 4];
    row.ndcususr = number(fields[i + 5]);
    row.ndcususer = fields[i + 6];
    row.ndcuspass = fields[i + 7];
    rows.push_back(std::move(row));
  }
  return rows;
}

// What an export writes, an import reads back value for value, and finds the same assignments.
void CheckWrittenReadsBack(std::string_view input) {
  const std::vector<tessary::DriveAssignment> rows = RowsOf(input);
  const std::vector<tessary::ImportLine> lines = tessary::fnReadExportFile(tessary::fnExportText(rows));
  TESSARY_FUZZ_CHECK(lines.size() == rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const tessary::DriveAssignment& row = rows[i];
    const tessary::QueryPairs expected = {
        {"tipo", std::to_string(row.ndtype)}, {"username", row.ndusername},   {"groupname", row.ndgroupname},
        {"letra", row.ndletter},              {"ruta", row.ndpath},           {"ouser", std::to_string(row.ndcususr)},
        {"ousername", row.ndcususer},         {"ouserpass", row.ndcuspass}};
    TESSARY_FUZZ_CHECK(lines[i].number == i + 1 && !lines[i].fault);
    TESSARY_FUZZ_CHECK(lines[i].pairs == expected);
    TESSARY_FUZZ_CHECK(tessary::fnAssignmentKey(lines[i].pairs) == tessary::fnAssignmentKey(row));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckRead(input);
  CheckWrittenReadsBack(input);
  return 0;
}
