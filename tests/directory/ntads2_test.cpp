/*
 * Checks how TNTADS2 turns a domain name into its DC form and how it takes facts from a Directory.
 * The constructor already reads the facts, and an EDirectoryError on the way becomes Lasterror 999
 * with the message in LasterrorS instead of leaving the constructor. The directories here are
 * in-process ones, so no server is needed.
 */
#include "directory/ntads2.h"

#include <gtest/gtest.h>

#include "directory/file_directory.h"

namespace tessary {
namespace {

TEST(CorrectDomain, WritesDottedNamesInTheDcForm) {
  // The name is split at each dot and empty parts are kept, so "a." gives "a" and "", written
  // DC=a,DC=. A name without a dot is returned unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"alpha.beta.gamma", "DC=alpha,DC=beta,DC=gamma"},
      {"corp.example", "DC=corp,DC=example"},
      {"CORP", "CORP"},
      {"", ""},
      {"a.", "DC=a,DC="},
      {".a", "DC=,DC=a"},
  };
  for (const auto& [domain, expected] : cases) EXPECT_EQ(TNTADS2::CorrectDomain(domain), expected) << domain;
}

// A directory whose facts fail after the first one is stored.
class FailingDirectory final : public Directory {
 public:
  std::vector<std::string> ListUserGroups(std::string_view, std::string_view) override { return {}; }
  std::vector<std::string> ListDomainObjects(std::string_view, DirectoryClass) override { return {}; }
  void ReadDomainInfo(tInfo& info) override {
    // Stored before the throw, so a test can tell whether the component keeps partial facts.
    info.PDCEmulator = "dc1.corp.example";
    throw EDirectoryError("The specified domain either does not exist or could not be contacted.");
  }
};

TEST(TNTADS2, FailureKeepsTheFactsReadBeforeItAndSetsError999) {
  FailingDirectory directory;
  TNTADS2 component(directory);
  EXPECT_EQ(component.Lasterror, 999);
  EXPECT_EQ(component.LasterrorS, "The specified domain either does not exist or could not be contacted.");
  EXPECT_EQ(component.Info.PDCEmulator, "dc1.corp.example");
  EXPECT_EQ(component.Info.SDomain, "");
}

TEST(TNTADS2, MachineInNoDomainStillConstructsWithEmptyFacts) {
  FileDirectory no_domain("", "");
  TNTADS2 component(no_domain);
  EXPECT_EQ(component.Lasterror, 999);
  EXPECT_EQ(component.Info.SDomain, "");
}

TEST(TNTADS2, GetInfoResetsTheErrorOnSuccess) {
  FileDirectory directory("", "CORP");
  TNTADS2 component(directory);
  EXPECT_EQ(component.Lasterror, 0);
  EXPECT_EQ(component.LasterrorS, "");
  EXPECT_EQ(component.Info.SDomain, "CORP");
  // Plants an old error by hand, since only a leftover value can show that GetInfo clears both
  // fields.
  component.Lasterror = 5;
  component.LasterrorS = "stale";
  component.GetInfo();
  EXPECT_EQ(component.Lasterror, 0);
  EXPECT_EQ(component.LasterrorS, "");
}

}  // namespace
}  // namespace tessary

namespace tessary {
namespace {

TEST(UnusableDirectory, EveryCallFailsWithTheReason) {
  const auto directory = fnUnusableDirectory("Directory setting bind must be simple or gssapi");
  EXPECT_THROW(directory->ListUserGroups("corp", "alice"), EDirectoryError);
  EXPECT_THROW(directory->ListDomainObjects("corp", DirectoryClass::User), EDirectoryError);
  TNTADS2 component(*directory);
  EXPECT_EQ(component.Lasterror, TNTADS2::kInfoFailed);
  EXPECT_EQ(component.LasterrorS, "Directory setting bind must be simple or gssapi");
}

}  // namespace
}  // namespace tessary
