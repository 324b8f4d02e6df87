/*
 * Gives a test its own drive folder and a way to read back what the code under test writes to
 * standard error. Both helpers change state of the whole process, an environment variable and
 * descriptor 2, and undo it in their destructors, so they suit tests that run one after another.
 * The file functions throw on failure, which ends a test instead of letting it go on with missing
 * data.
 */
#include "drive_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tessary::testing {

TTempDriveFolder::TTempDriveFolder() {
  // mkdtemp replaces the X characters in place, so the text must be writable and path_ is taken
  // from it only afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "tessary-drives-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  ::setenv("TESSARY_DRIVES_DIR", path_.c_str(), 1);
}

TTempDriveFolder::~TTempDriveFolder() {
  ::unsetenv("TESSARY_DRIVES_DIR");
  // Errors are collected and dropped here, because a destructor must not throw.
  std::error_code ignored;
  // A test may have taken rights away from the folder, which would keep its content from being
  // removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TTempDriveFolder::WriteDevices(const std::string& lines) const { fnWriteFile(path_ / "devices", lines); }

void TTempDriveFolder::WriteConnections(const std::string& lines) const {
  fnWriteFile(path_ / "connections", lines);
}

std::string TTempDriveFolder::Connections() const {
  return std::filesystem::exists(path_ / "connections") ? fnReadFile(path_ / "connections") : "";
}

TStderrCapture::TStderrCapture() : savedStderr_(dup(2)), capture_(std::tmpfile()) {
  if (savedStderr_ < 0 || capture_ == nullptr) throw std::runtime_error("cannot capture standard error");
  // Sends text still buffered to the old target before descriptor 2 changes.
  std::fflush(stderr);
  dup2(fileno(capture_), 2);
}

TStderrCapture::~TStderrCapture() {
  std::fflush(stderr);
  dup2(savedStderr_, 2);
  close(savedStderr_);
  std::fclose(capture_);
}

std::string TStderrCapture::Text() const {
  std::fflush(stderr);
  std::string text;
  // The offset is shared with descriptor 2. Reading to the end puts it back there, so later
  // messages are appended and a second call returns them all.
  std::rewind(capture_);
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, capture_)) > 0) text.append(buffer, read);
  return text;
}

std::string fnReadFile(const std::filesystem::path& file) {
  std::ifstream input(file, std::ios::binary);
  if (!input) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream content;
  content << input.rdbuf();
  return content.str();
}

void fnWriteFile(const std::filesystem::path& file, const std::string& content) {
  std::ofstream output(file, std::ios::binary | std::ios::trunc);
  output << content;
  if (!output) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace tessary::testing
