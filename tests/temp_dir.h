#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at scope end.

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace tessary {

class TempDir {
 public:
  // Portable to Windows: a random name, taken only if creating it makes a new folder.
  TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[32];
      std::snprintf(name, sizeof name, "tessary-test-%08x", static_cast<unsigned>(random()));
      const auto candidate = std::filesystem::temp_directory_path() / name;
      if (std::filesystem::create_directory(candidate)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("no fresh temporary folder");
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as a system folder is given: with a trailing separator.
  std::string dir() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

}  // namespace tessary
