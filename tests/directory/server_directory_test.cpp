// The server started in-process with a directory settings file: the configured directory reaches the
// drive lists, and settings that cannot be used fail them loudly.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "server/service/service_module.h"
#include "tests/directory/test_directories.h"
#include "tests/log_messages.h"
#include "tests/raw_http_client.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

class ServerDirectoryTest : public ::testing::Test {
 protected:
  // The service is stopped while its folder and both variables still exist. dir_ is declared
  // before service_ and so is destroyed after it.
  ~ServerDirectoryTest() override {
    service_.ServiceStop();
    ::unsetenv("TESSARY_SYSTEM_DIR");
    ::unsetenv("TESSARY_DIRECTORY_CONF");
  }

  // Sets the variables before ServiceStart, so the settings file is already named when the service
  // starts.
  void Start(const std::string& settings_file) {
    ::setenv("TESSARY_SYSTEM_DIR", dir_.dir().c_str(), 1);
    ::setenv("TESSARY_DIRECTORY_CONF", settings_file.c_str(), 1);
    service_.ServiceStart();
  }

  std::string Body(const std::string& target) { return fnBodyOf(fnGetRaw(service_.HttpPort(), target)); }
  std::vector<std::string> LogMessages() const { return fnLogMessages(dir_.path() / "netdrivebd.log"); }

  TempDir dir_;
  TSrvTessarySrv service_{TSrvTessarySrv::Options{0, "127.0.0.1"}};
};

TEST_F(ServerDirectoryTest, TheShippedExampleDirectoryGivesAGroupDriveToAMember) {
  Start(TESSARY_SOURCE_DIR "/examples/directory.conf");  // alice is in Sales in examples/directory.txt
  // %5C is an encoded backslash, so the stored path is \\fs01\sales, as the list below shows it.
  // tipo=1 makes this a drive of the group, tipo=0 in the later tests one of the user.
  ASSERT_EQ(Body("/adddrive.html?tipo=1&username=sales&groupname=sales&letra=S&ruta=%5C%5Cfs01%5Csales&ouser=0"),
            "OKRWBGU9497|JTI-PJ");
  EXPECT_EQ(Body("/drivebyuser.html?username=alice"), "VIDIRAZ2015|1;1;sales;sales;S;\\\\fs01\\sales;1;0|");
  EXPECT_EQ(Body("/drivebyuser.html?username=carol"), "") << "carol is not in Sales";
}

TEST_F(ServerDirectoryTest, UnusableSettingsAreLoggedAtStartAndFailEveryDriveList) {
  const std::string settings = dir_.dir() + "directory.conf";
  std::ofstream(settings) << "[directory]\nbackend=ldap\ndomain=CORP\nuri=ldap://127.0.0.1:1/\nbase_dn=dc=corp\n"
                             "starttls=maybe\n";
  Start(settings);
  const std::string reason = "Directory setting starttls must be yes or no";
  const auto start_lines = LogMessages();
  EXPECT_NE(std::find(start_lines.begin(), start_lines.end(), "EDirectoryError error raised, con mensaje : " + reason),
            start_lines.end());

  // Gives alice a drive of her own, which needs no group. An empty answer below therefore comes
  // from the failure and not from having nothing to list.
  ASSERT_EQ(Body("/adddrive.html?tipo=0&username=alice&groupname=alice&letra=K&ruta=x&ouser=0"),
            "OKRWBGU9497|JTI-PJ");
  EXPECT_EQ(Body("/drivebyuser.html?username=alice"), "") << "Failed, so the client leaves the drives alone";
  // A user without drives also gets an empty body, as carol does above, so the log line is what
  // proves that the request failed.
  EXPECT_EQ(LogMessages().back(), "drivebyuser.html " + reason);
}

TEST_F(ServerDirectoryTest, AnUnreachableDirectoryIsLoggedOnceWhenItFailsAndOnceWhenItRecovers) {
  test::SlapdServer& slapd = test::SharedSlapd();
  const LdapSettings ldap = test::CorpLdapSettings(slapd);
  const std::string settings = dir_.dir() + "directory.conf";
  std::ofstream(settings) << "[directory]\nbackend=ldap\ndomain=" << test::kTestDomain << "\nuri=" << ldap.uri
                          << "\nbase_dn=" << ldap.base_dn << "\npage_size=" << ldap.page_size << "\n";
  Start(settings);
  ASSERT_EQ(Body("/adddrive.html?tipo=0&username=alice&groupname=alice&letra=K&ruta=k&ouser=0"), "OKRWBGU9497|JTI-PJ");
  ASSERT_EQ(Body("/adddrive.html?tipo=1&username=sales&groupname=sales&letra=S&ruta=s&ouser=0"), "OKRWBGU9497|JTI-PJ");
  // The part of the answer that does not depend on groups. While slapd is down the lookup finds no
  // groups and the request still succeeds with this part alone, unlike with unusable settings,
  // where the whole list fails.
  const std::string own = "VIDIRAZ2015|1;0;alice;alice;K;k;0;;;1;0|";
  const std::string full = own + "2;1;sales;sales;S;s;1;0|";
  EXPECT_EQ(Body("/drivebyuser.html?username=alice"), full);

  // Keeps just the health reports, so lines logged for other reasons do not upset the counts.
  const auto health_lines = [this] {
    std::vector<std::string> lines;
    for (const std::string& line : LogMessages()) {
      if (line.starts_with("Directory ")) lines.push_back(line);
    }
    return lines;
  };
  slapd.Stop();
  // Three failing requests in a row, so that a report per request would show up as three lines
  // instead of one.
  for (int request = 0; request < 3; ++request) EXPECT_EQ(Body("/drivebyuser.html?username=alice"), own);
  const auto failing = health_lines();
  // Has to come before the ASSERT below: a failed ASSERT leaves the test at once and would leave
  // the shared server stopped for the others. The health lines are read before it, so they cover
  // the outage alone.
  slapd.Start();
  ASSERT_EQ(failing.size(), 1u);
  EXPECT_EQ(failing[0], "Directory failing: LDAP bind to " + ldap.uri + ": Can't contact LDAP server");

  EXPECT_EQ(Body("/drivebyuser.html?username=alice"), full);
  // The second request after the restart checks that the recovery is not reported again.
  EXPECT_EQ(Body("/drivebyuser.html?username=alice"), full);
  EXPECT_EQ(health_lines(), (std::vector<std::string>{failing[0], "Directory recovered"}));
}

TEST_F(ServerDirectoryTest, NoSettingsFileIsAMachineInNoDomain) {
  Start(dir_.dir() + "missing.conf");
  ASSERT_EQ(Body("/adddrive.html?tipo=0&username=alice&groupname=alice&letra=K&ruta=x&ouser=0"),
            "OKRWBGU9497|JTI-PJ");
  // A missing file is no error: the user's own drive is listed, where a file with a bad value
  // would have emptied the answer.
  EXPECT_EQ(Body("/drivebyuser.html?username=alice"), "VIDIRAZ2015|1;0;alice;alice;K;x;0;;;1;0|");
}

}  // namespace
}  // namespace tessary
