#pragma once
// A temporary folder for one test, removed with everything in it at the end.

#include <string>

namespace support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file inside the folder with the given mode.
  void write(const std::string& name, const std::string& text, unsigned mode = 0644) const;

 private:
  std::string path_;
};

// The whole contents of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace support
