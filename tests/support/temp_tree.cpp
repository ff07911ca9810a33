/*
 * Makes a uniquely named directory on the real file system and works on names relative to it. The
 * constructor fixes root_, and the other methods build their paths from it through PathOf. Trouble
 * in making the tree, writing or changing a mode is reported as a test failure, and the destructor
 * reads the test's result to decide whether the tree stays.
 */
#include "support/temp_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace support {

namespace fs = std::filesystem;

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "talypack-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  // The path as the host spells it back (getcwd, realpath), links resolved.
  std::error_code ignored;
  root_ = made == nullptr ? pattern : fs::canonical(pattern, ignored).string();
  // The unprivileged runs must be able to enter and write the tree.
  chmod(root_.c_str(), 0777);
}

TempTree::~TempTree() {
  if (testing::Test::HasFailure()) {
    std::fprintf(stderr, "test tree kept at %s\n", root_.c_str());
    return;
  }
  std::error_code ignored;
  // Restore permissions a test took away, so everything can be removed.
  for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::end(it);
       it.increment(ignored)) {
    // Links are left out because setting permissions follows them and could change a directory
    // outside the tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      // Done before the iterator moves on, as that step is what opens this directory.
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(root_, ignored);
}

std::string TempTree::PathOf(std::string_view relative) const {
  return root_ + "/" + std::string(relative);
}

void TempTree::Write(std::string_view relative, std::string_view bytes) const {
  fs::path path = PathOf(relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check covers both a failed open and a failed write.
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

void TempTree::MakeDirectory(std::string_view relative) const {
  fs::create_directories(PathOf(relative));
}

std::string TempTree::Read(std::string_view relative) const {
  std::ifstream in(PathOf(relative), std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempTree::Exists(std::string_view relative) const {
  struct stat st;
  // lstat does not follow links, so a link whose target is missing still exists.
  return lstat(PathOf(relative).c_str(), &st) == 0;
}

void TempTree::Chmod(std::string_view relative, mode_t mode) const {
  if (chmod(PathOf(relative).c_str(), mode) != 0) ADD_FAILURE() << "chmod " << relative;
}

}  // namespace support
