#pragma once
// A named pipe that nobody reads, already full: the test holds it open for
// reading and writing and fills it until it takes no more, so a program
// whose output is sent there waits in its first write, for as long as the
// test keeps it.

#include <string>

namespace support {

class FullPipe {
 public:
  // Makes the pipe at `path` and fills it; the test fails when it cannot.
  explicit FullPipe(std::string path);
  ~FullPipe();  // closes it and takes the name away
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;

  const std::string& path() const { return path_; }
  // Whether it could be made and filled.
  bool ready() const { return fd_ >= 0; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace support
