/*
 * Derives one SID from another by checking its layout and swapping the last four bytes.
 */
#include "directory/ldap_sid.h"

#include "directory/directory.h"

namespace tessary {

std::string fnSidInSameDomain(std::string_view account_sid, std::uint32_t rid) {
  constexpr std::size_t kHeaderSize = 8;
  // A sub-authority count of 5 requires exactly 8 + 4 * 5 = 28 bytes.
  const bool well_formed = account_sid.size() >= kHeaderSize + 4 && account_sid[0] == 1 &&
                           account_sid.size() == kHeaderSize + 4 * static_cast<unsigned char>(account_sid[1]);
  if (!well_formed) throw EDirectoryError("The account's objectSid is not a valid SID");
  std::string sid(account_sid.substr(0, account_sid.size() - 4));
  // Low byte first: 513 (0x201) appends 01 02 00 00.
  for (int shift = 0; shift < 32; shift += 8) sid += static_cast<char>((rid >> shift) & 0xff);
  return sid;
}

}  // namespace tessary
