#pragma once
// The accounts of the benchmark's store and directories, one definition for the seeding tool, the
// directory file and the LDAP directory:
//   users "user1" ... "user<kUsers>", each with kRowsPerUser own assignments;
//   groups "group1" ... "group<kGroups>", each with kRowsPerGroup group assignments;
//   the first kDirectoryUsers users are directory accounts, each a member of kGroupsPerUser groups
//   among the first kDirectoryGroups groups.
// 30,000 x 3 + 5,000 x 2 = 100,000 rows.

#include <cstddef>
#include <string>
#include <vector>

namespace tessary::bench {

inline constexpr std::size_t kUsers = 30'000;
inline constexpr std::size_t kRowsPerUser = 3;
inline constexpr std::size_t kGroups = 5'000;
inline constexpr std::size_t kRowsPerGroup = 2;
inline constexpr std::size_t kDirectoryUsers = 1'000;
inline constexpr std::size_t kDirectoryGroups = 500;
inline constexpr std::size_t kGroupsPerUser = 5;

inline std::string fnUserName(std::size_t number) { return "user" + std::to_string(number); }
inline std::string fnGroupName(std::size_t number) { return "group" + std::to_string(number); }

// The group numbers of directory user `user_number` (1-based), in membership order: consecutive
// groups, wrapping around, so every directory group gets the same number of members.
inline std::vector<std::size_t> fnGroupsOfUser(std::size_t user_number) {
  std::vector<std::size_t> groups;
  for (std::size_t k = 0; k < kGroupsPerUser; ++k) {
    groups.push_back(((user_number - 1) * kGroupsPerUser + k) % kDirectoryGroups + 1);
  }
  return groups;
}

}  // namespace tessary::bench
