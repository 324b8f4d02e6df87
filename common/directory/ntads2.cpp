/*
 * Loads the domain's data through the directory at construction, keeping a standard exception as
 * an error code and its text, and rewrites dotted domain names.
 */
#include "directory/ntads2.h"

#include <exception>

namespace tessary {

TNTADS2::TNTADS2(Directory& directory) : directory_(directory) { GetInfo(); }

void TNTADS2::GetInfo() {
  Lasterror = 0;
  LasterrorS.clear();
  try {
    directory_.ReadDomainInfo(Info);
  } catch (const std::exception& error) {
    Lasterror = kInfoFailed;
    LasterrorS = error.what();
  }
}

std::string TNTADS2::CorrectDomain(std::string_view domain) {
  // "corp.example" becomes "DC=corp,DC=example"; a name without a dot comes back unchanged.
  if (domain.find('.') == std::string_view::npos) return std::string(domain);
  std::string result = "DC=";
  for (const char c : domain) {
    if (c == '.') {
      result += ",DC=";
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace tessary
