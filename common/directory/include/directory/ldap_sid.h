#pragma once
// Binary security identifiers as Active Directory stores them in objectSid: revision (1 byte),
// sub-authority count (1 byte), identifier authority (6 bytes, big-endian), then each sub-authority as
// 4 bytes little-endian. A domain account's SID is the domain's SID followed by the account's RID.

#include <cstdint>
#include <string>
#include <string_view>

namespace tessary {

// The SID of the account `rid` in the domain of the account whose SID is `account_sid`: the last
// sub-authority replaced. Throws EDirectoryError when `account_sid` is not a well-formed SID with at
// least one sub-authority.
std::string fnSidInSameDomain(std::string_view account_sid, std::uint32_t rid);

}  // namespace tessary
