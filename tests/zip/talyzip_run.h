// Runs the built talyzip, and Info-ZIP's unzip to look into what it wrote.
#pragma once

#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace zip_tests {

e2e::RunResult RunTalyzip(const std::string& cwd, std::vector<std::string> args,
                          std::optional<unsigned long> fileSizeLimit = std::nullopt);

struct CommandResult {
  std::string out;
  int exitCode = -1;
};
// Runs a shell command, capturing its standard output.
CommandResult Shell(const std::string& command);

// unzip -t, zipinfo, Python's zipfile -t and 7z t all read the archive
// without a complaint.
void ExpectEveryReaderAccepts(const std::string& zipPath);

std::set<std::string> EntryNames(const std::string& zipPath);
std::string EntryBytes(const std::string& zipPath, const std::string& entry);
// zipinfo's time stamp of an entry, "yyyymmdd.hhmmss".
std::string EntryStamp(const std::string& zipPath, const std::string& entry);
// zipinfo's method of an entry: "stor", or "defX", "defN", "defF", "defS"
// by the level bits of a deflated one.
std::string EntryMethod(const std::string& zipPath, const std::string& entry);

// The local time stamp of a file time as a ZIP entry keeps it: seconds in
// two-second steps.
std::string DosStampText(time_t moment);
void SetModificationTime(const std::string& path, time_t moment);
// A moment on a whole minute, so that it and the next odd second share a
// ZIP time stamp.
time_t WholeMinute(int year, int month, int day, int hour, int minute);

std::string FileBytes(const std::string& path);

// Built with a sanitizer, which maps far more memory than a limit allows.
inline bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#endif
#endif
  return false;
}
// Bytes deflate cannot shrink.
std::string NoiseBytes(std::size_t size, unsigned seed);
// Lines of numbers and words that deflate shrinks by about half.
std::string TextBytes(std::size_t size, unsigned seed);
// The names in a directory, sorted.
std::vector<std::string> Listing(const std::string& directory);

}  // namespace zip_tests
