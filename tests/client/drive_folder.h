#pragma once
// Test helpers for the Linux stand-in of the drive services.

#include <filesystem>
#include <string>

namespace tessary::testing {

// A fresh drive folder for the stand-in layer, named by $TESSARY_DRIVES_DIR while it lives.
class TTempDriveFolder {
 public:
  TTempDriveFolder();
  ~TTempDriveFolder();
  TTempDriveFolder(const TTempDriveFolder&) = delete;
  TTempDriveFolder& operator=(const TTempDriveFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void WriteDevices(const std::string& lines) const;
  void WriteConnections(const std::string& lines) const;
  // The connections file as it stands; empty text when there is none.
  std::string Connections() const;

 private:
  std::filesystem::path path_;
};

// Collects what is written to standard error (file descriptor 2) while it lives.
class TStderrCapture {
 public:
  TStderrCapture();
  ~TStderrCapture();
  TStderrCapture(const TStderrCapture&) = delete;
  TStderrCapture& operator=(const TStderrCapture&) = delete;

  // Everything written so far.
  std::string Text() const;

 private:
  int savedStderr_;
  std::FILE* capture_;
};

std::string fnReadFile(const std::filesystem::path& file);
void fnWriteFile(const std::filesystem::path& file, const std::string& content);

}  // namespace tessary::testing
