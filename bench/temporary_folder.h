// A new folder in the system's temporary folder for what a benchmark writes, removed with
// everything in it when the object goes, so that no run leaves anything behind.
//
// Usage (a folder for the whole program; made at the first call, removed when the program ends):
//   const std::string& benchFolder() {
//     static const TemporaryFolder folder;
//     return folder.path();
//   }
// Not: a static path plus std::atexit removing it. A handler registered while the static is
// still being made runs after the static is gone, and removes nothing.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ryx-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
