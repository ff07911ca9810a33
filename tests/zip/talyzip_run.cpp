/*
 * Runs talyzip and judges its archives from outside, with unzip, zipinfo, Python's zipfile and 7z,
 * so that a mistake in its own reading code cannot hide one in its writing. The archive helpers
 * quote their paths, pass a command to Shell and pick the answer out of the captured text. The
 * rest makes repeatable inputs: seeded bytes that deflate badly or well, and fixed modification
 * times.
 */
#include "zip/talyzip_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace zip_tests {

e2e::RunResult RunTalyzip(const std::string& cwd, std::vector<std::string> args,
                          std::optional<unsigned long> fileSizeLimit) {
  e2e::RunOptions options;
  options.program = TALYZIP_BINARY;
  options.args = std::move(args);
  options.cwd = cwd;
  options.fileSizeLimit = fileSizeLimit;
  return e2e::RunProgram(options);
}

// Output is read to its end before pclose, or a command that fills the pipe would never finish.
// Only standard output is captured, so callers that want error messages add 2>&1 themselves.
CommandResult Shell(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "popen " << command;
    return result;
  }
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    result.out.append(buffer, n);
  }
  const int status = pclose(pipe);
  // A shell ended by a signal has no exit code; -1 keeps it apart from success.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped one
  // and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// The checks are EXPECTs, so one reader's complaint does not keep the others from being asked.
void ExpectEveryReaderAccepts(const std::string& zipPath) {
  const std::string zip = Quoted(zipPath);
  const CommandResult unzip = Shell("unzip -t " + zip + " 2>&1");
  EXPECT_EQ(unzip.exitCode, 0) << unzip.out;
  EXPECT_NE(unzip.out.find("No errors detected"), std::string::npos) << unzip.out;
  const CommandResult zipinfo = Shell("zipinfo " + zip + " 2>&1");
  EXPECT_EQ(zipinfo.exitCode, 0) << zipinfo.out;
  const CommandResult python = Shell("python3 -m zipfile -t " + zip + " 2>&1");
  EXPECT_EQ(python.exitCode, 0) << python.out;
  // It ends with 0 also after a bad CRC, naming the entry as corrupted.
  EXPECT_NE(python.out.find("Done testing"), std::string::npos) << python.out;
  EXPECT_EQ(python.out.find("corrupted"), std::string::npos) << python.out;
  const CommandResult sevenZip = Shell("7z t -bd " + zip + " 2>&1");
  EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.out;
  EXPECT_NE(sevenZip.out.find("Everything is Ok"), std::string::npos) << sevenZip.out;
}

std::set<std::string> EntryNames(const std::string& zipPath) {
  const CommandResult listing = Shell("zipinfo -1 " + Quoted(zipPath) + " 2>&1");
  EXPECT_EQ(listing.exitCode, 0) << listing.out;
  std::set<std::string> names;
  std::istringstream lines(listing.out);
  // The set drops order and repeats: an entry listed twice shows up once.
  for (std::string line; std::getline(lines, line);) names.insert(line);
  return names;
}

std::string EntryBytes(const std::string& zipPath, const std::string& entry) {
  // unzip reads the name as a wildcard pattern; entry names here have none.
  const CommandResult bytes = Shell("unzip -p " + Quoted(zipPath) + " " + Quoted(entry));
  EXPECT_EQ(bytes.exitCode, 0) << entry;
  return bytes.out;
}

namespace {

// The words of zipinfo's line of one entry: mode, version, system, size,
// type, method, stamp, name.
std::vector<std::string> EntryFields(const std::string& zipPath, const std::string& entry) {
  // -T prints date and time as one word, yyyymmdd.hhmmss, which keeps the count of words fixed for
  // the callers.
  const CommandResult listing = Shell("zipinfo -T " + Quoted(zipPath) + " " + Quoted(entry));
  std::istringstream fields(listing.out);
  std::vector<std::string> words;
  for (std::string word; fields >> word;) words.push_back(word);
  return words;
}

}  // namespace

std::string EntryStamp(const std::string& zipPath, const std::string& entry) {
  const std::vector<std::string> words = EntryFields(zipPath, entry);
  // Counted from the end: of eight words the name is 7, the stamp 6 and the method 5. A name with
  // a space in it would shift them.
  return words.size() >= 2 ? words[words.size() - 2] : std::string("<none>");
}

std::string EntryMethod(const std::string& zipPath, const std::string& entry) {
  const std::vector<std::string> words = EntryFields(zipPath, entry);
  return words.size() >= 3 ? words[words.size() - 3] : std::string("<none>");
}

std::string DosStampText(time_t moment) {
  struct tm local {};
  localtime_r(&moment, &local);
  // DOS times count seconds in twos, so 59 is expected back as 58.
  local.tm_sec -= local.tm_sec % 2;
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d.%H%M%S", &local);
  return text;
}

void SetModificationTime(const std::string& path, time_t moment) {
  // The first time is for access, the second for modification; both get whole seconds.
  const struct timespec times[2] = {{moment, 0}, {moment, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

time_t WholeMinute(int year, int month, int day, int hour, int minute) {
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  // A negative value lets mktime find out whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  return mktime(&local);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that cannot be opened gives an empty string, just as an empty one does.
  bytes << in.rdbuf();
  return bytes.str();
}

std::string NoiseBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  // Three spare bytes let the last word be copied whole: for size 5 the copy at 4 fills bytes 4 to
  // 7 of 8, and the resize cuts back to 5.
  std::string bytes(size + 3, '\0');
  for (std::size_t i = 0; i < size; i += 4) {
    const std::uint32_t word = static_cast<std::uint32_t>(random());
    std::memcpy(&bytes[i], &word, 4);
  }
  bytes.resize(size);
  return bytes;
}

std::string TextBytes(std::size_t size, unsigned seed) {
  // The generator's sequence is fixed by the standard, so the same size and seed give the same
  // text on each run.
  std::mt19937 random(seed);
  static const char* const kWords[] = {"begin", "end",   "Count", "Index",  "WriteLn", ":=", "if",
                                       "then",  "Value", "Inc",   "Buffer", "for",     "to", "do"};
  std::string text;
  text.reserve(size + 64);
  while (text.size() < size) {
    for (int i = 0; i < 6; ++i) {
      text += kWords[random() % std::size(kWords)];
      text += ' ';
      text += std::to_string(random() % 1000);
      text += ' ';
    }
    text += "\r\n";
  }
  // Whole lines overshoot the size, so the last one may be cut in the middle of a word.
  text.resize(size);
  return text;
}

std::vector<std::string> Listing(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order; sorting lets callers compare listings.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zip_tests
