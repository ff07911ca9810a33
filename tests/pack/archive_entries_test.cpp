// The entry names of an archive that was there before, as the hints read
// them from its central directory.
#include "pack/archive_entries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/simulated_dos.h"

namespace talypack {
namespace {

using testing::ElementsAre;

// The value in size bytes, low byte first; bytes beyond the fourth are 0.
void Little(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(i < 4 ? value >> (8 * i) & 0xFF : 0);
}

// A ZIP archive of empty stored entries, with a comment at its end.
std::string Archive(const std::vector<std::string>& names, const std::string& comment = "") {
  std::string local;
  std::string central;
  for (const std::string& name : names) {
    std::uint32_t offset = static_cast<std::uint32_t>(local.size());
    Little(local, 0x04034b50, 4);
    Little(local, 0, 22);
    Little(local, static_cast<std::uint32_t>(name.size()), 2);
    Little(local, 0, 2);
    local += name;
    Little(central, 0x02014b50, 4);
    Little(central, 0, 24);
    Little(central, static_cast<std::uint32_t>(name.size()), 2);
    Little(central, 0, 12);
    Little(central, offset, 4);
    central += name;
  }
  std::string end;
  Little(end, 0x06054b50, 4);
  Little(end, 0, 4);
  Little(end, static_cast<std::uint32_t>(names.size()), 2);
  Little(end, static_cast<std::uint32_t>(names.size()), 2);
  Little(end, static_cast<std::uint32_t>(central.size()), 4);
  Little(end, static_cast<std::uint32_t>(local.size()), 4);
  Little(end, static_cast<std::uint32_t>(comment.size()), 2);
  return local + central + end + comment;
}

bool EntriesOf(const std::string& bytes, std::vector<std::string>& entries) {
  dos::sim::SimulatedDos machine;
  machine.AddFile("MAIN.ZIP", bytes);
  return ReadArchiveEntries(machine, "MAIN.ZIP", entries);
}

TEST(ArchiveEntries, TheNamesOfTheCentralDirectoryInDosForm) {
  std::vector<std::string> entries;
  ASSERT_TRUE(EntriesOf(Archive({"main.pas", "doc/", "doc/Read.me"}, "a release"), entries));
  EXPECT_THAT(entries, ElementsAre("MAIN.PAS", "DOC\\READ.ME"));
}

TEST(ArchiveEntries, WhatIsNoArchiveOrIsCutShortGivesNoNames) {
  std::vector<std::string> entries;
  EXPECT_FALSE(EntriesOf("program Main;\r\n", entries));
  std::string whole = Archive({"MAIN.PAS", "UTIL.PAS"});
  std::string cut = whole.substr(0, whole.size() - 22 - 10) + whole.substr(whole.size() - 22);
  EXPECT_FALSE(EntriesOf(cut, entries));
  dos::sim::SimulatedDos machine;
  EXPECT_FALSE(ReadArchiveEntries(machine, "MAIN.ZIP", entries));
}

}  // namespace
}  // namespace talypack
