#pragma once
// A scratch machine for the setup: a root folder that stands for "/" ($TESSARY_SETUP_ROOT), a unit
// folder for the server's registration ($TESSARY_SYSTEMD_UNIT_DIR) and a stand-in systemctl
// ($TESSARY_SYSTEMCTL) that records its calls, and a stand-in adduser ($TESSARY_ADDUSER) that makes no
// user. The variables are set in this process, so the server program the setup starts inherits them.

#include <stdlib.h>
#include <systemd/sd-daemon.h>

#include <filesystem>
#include <string>

#include "setup/core/setup_platform.h"
#include "tests/file_bytes.h"
#include "tests/temp_dir.h"

namespace tessary::setup_testing {

namespace fs = std::filesystem;

inline const std::string kUnitName = "SrvTessarySrv.service";

class SetupScratch {
 public:
  SetupScratch() {
    fs::create_directories(ServerFolder());  // the scratch machine's /usr/local/sbin
    fs::create_directories(UnitDir());
    ::setenv("TESSARY_SETUP_ROOT", Root().c_str(), 1);
    ::setenv("TESSARY_SYSTEMD_UNIT_DIR", UnitDir().c_str(), 1);
    ::setenv("TESSARY_SYSTEMCTL", (dir_.path() / "systemctl").c_str(), 1);
    ::setenv("TESSARY_ADDUSER", "true", 1);
    ::setenv("TESSARY_SYSTEM_DIR", (dir_.path() / "system").c_str(), 1);
    UseSystemctl(0);
  }
  ~SetupScratch() {
    for (const char* name : {"TESSARY_SETUP_ROOT", "TESSARY_SYSTEMD_UNIT_DIR", "TESSARY_SYSTEMCTL", "TESSARY_ADDUSER",
                             "TESSARY_SYSTEM_DIR"}) {
      ::unsetenv(name);
    }
  }
  SetupScratch(const SetupScratch&) = delete;
  SetupScratch& operator=(const SetupScratch&) = delete;

  fs::path Root() const { return dir_.path() / "root"; }
  fs::path UnitDir() const { return dir_.path() / "units"; }
  fs::path UnitFile() const { return UnitDir() / kUnitName; }
  fs::path ManagerFolder() const { return Root() / "opt/QEL_Tessary/Manager"; }
  fs::path ServerFolder() const { return Root() / "usr/local/sbin"; }
  fs::path ServerProgram() const { return ServerFolder() / "TessarySvr"; }
  // Nothing of the setup's on the scratch machine: no /opt, an empty server folder, no unit.
  bool NothingInstalled() const {
    return !fs::exists(Root() / "opt") && fs::is_empty(ServerFolder()) && fs::is_empty(UnitDir());
  }
  // The places of the scratch machine, as the setup works them out.
  SetupPlaces Places() const { return fnSetupPlaces(); }

  // The stand-in appends one line with its arguments per call, waits `seconds` and ends with
  // `exit_code`.
  void UseSystemctl(int exit_code, const std::string& seconds = "0") {
    const fs::path script = dir_.path() / "systemctl";
    WriteFileBytes(script, "#!/bin/sh\necho \"$*\" >> '" + Record().string() + "'\nsleep " + seconds + "\nexit " +
                               std::to_string(exit_code) + "\n");
    fs::permissions(script, fs::perms::owner_all);
  }
  std::string SystemctlCalls() const { return fs::exists(Record()) ? ReadFileBytes(Record()) : ""; }
  // What the registration asks of systemctl: a reload only where systemd runs, then the enabling.
  static std::string ExpectedCalls() {
    return std::string(::sd_booted() > 0 ? "daemon-reload\n" : "") + "enable " + kUnitName + "\n";
  }

  const TempDir& Dir() const { return dir_; }

 private:
  fs::path Record() const { return dir_.path() / "systemctl.calls"; }

  TempDir dir_;
};

}  // namespace tessary::setup_testing
