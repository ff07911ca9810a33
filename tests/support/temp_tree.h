// The temporary directory of every test that works on real files: the
// end-to-end tests, the host layer's tests and the companion archiver's.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace support {

// A fresh directory below the system's temporary directory, removed at the
// end of a test that passed and kept (its path printed) after one that failed.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& Path() const { return root_; }
  std::string PathOf(std::string_view relative) const;
  // Writes a file, creating the directories on its way.
  void Write(std::string_view relative, std::string_view bytes) const;
  void MakeDirectory(std::string_view relative) const;
  std::string Read(std::string_view relative) const;  // "<missing>" when absent
  bool Exists(std::string_view relative) const;
  void Chmod(std::string_view relative, mode_t mode) const;

 private:
  std::string root_;
};

}  // namespace support
