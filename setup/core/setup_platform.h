#pragma once
// Where the setup puts things on this platform, and what it asks of the system for them.
//
// Windows: the program-files folder is $PROGRAMFILES, the server's program goes into the Windows
// folder, programs end in ".exe". Linux: /opt/ stands for the program-files folder and
// /usr/local/sbin/ for the Windows folder (the server keeps its data where it always does), programs
// have no suffix and are made executable (mode 0755).

#include <string>
#include <string_view>

namespace tessary {

struct SetupPlaces {
  std::string program_files_dir;   // ends with the folder separator
  std::string server_program_dir;  // where the server's program is written; ends with the separator
};

// The places of this machine. Linux: below $TESSARY_SETUP_ROOT when it is set (tests install into a
// scratch folder that way), else below "/".
SetupPlaces fnSetupPlaces();

// The separator that ends a folder path: "\" on Windows, "/" elsewhere.
char fnFolderSeparator();

// The file name of the program `base` on this platform: "TessarySvr.exe" or "TessarySvr".
std::string fnProgramFileName(std::string_view base);

// Lets everyone run the program file at `path` and only its owner change it (Linux: mode 0755;
// nothing to do on Windows). Throws EInOutError when the mode cannot be set.
void fnMakeProgramRunnable(const std::string& path);

// Empty when this process has administrator rights; otherwise what the user has to do about it,
// added to the message of a failed step.
std::string fnAdministratorRightsHint();

}  // namespace tessary
