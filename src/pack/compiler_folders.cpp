/*
 * Collects the folders that compiler switches name. ReadCompilerFolders opens the configuration
 * files first and then the scripts, and hands their lines to one FolderReader: a configuration
 * line whole, a script line only from behind the call that CompilerCall finds. The reader splits
 * lines into words and words into folders and appends each new folder to the result, so files read
 * earlier decide both the order and the file given as a folder's source. A file that cannot be
 * opened is passed over.
 */
#include "pack/compiler_folders.h"

#include <algorithm>
#include <string_view>

#include "base/text_file.h"
#include "platform/dos_rules.h"

namespace talypack {

namespace {

bool EndsWith(std::string_view name, std::string_view end) { return name.ends_with(end); }

bool IsConfiguration(std::string_view name) { return name == "TPC.CFG" || name == "BPC.CFG"; }

// The casts matter: where char is signed, a character above 127 would be negative and be trimmed
// as a blank.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

class FolderReader {
 public:
  explicit FolderReader(std::vector<CompilerFolder>& folders) : folders_(folders) {}

  // A switch "/U..\UNITS;C:\TP\UNITS" (or "-I...") of the file from.
  void TakeSwitch(std::string_view word, const std::string& from) {
    if (word.size() < 3 || (word[0] != '/' && word[0] != '-')) return;
    char letter = dos::UpperChar(word[1]);
    if (letter != 'U' && letter != 'I' && letter != 'O') return;
    std::string_view rest = word.substr(2);
    while (!rest.empty()) {
      // In "/U..\UNITS;C:\TP\UNITS" the first ";" is at 8 of the rest, so "..\UNITS" is added and
      // 9 characters go; the next find gives npos, which takes what is left and ends the loop.
      std::size_t end = rest.find(';');
      Add(rest.substr(0, end), from);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
  }

  // Every switch of a line: words split at blanks, quotes dropped.
  void TakeLine(std::string_view line, const std::string& from) {
    std::string word;
    // One step past the end acts as a blank, so that the last word of the line is handed over too.
    for (std::size_t i = 0; i <= line.size(); ++i) {
      char c = i < line.size() ? line[i] : ' ';
      if (c == '"') continue;
      if (static_cast<unsigned char>(c) <= ' ') {
        TakeSwitch(word, from);
        word.clear();
      } else {
        word += c;
      }
    }
  }

 private:
  void Add(std::string_view folder, const std::string& from) {
    folder = Trimmed(folder);
    // "C:\TP\\" becomes "C:\TP", but "C:\" and "\" keep their backslash, without which they would
    // no longer name a root.
    while (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':') {
      folder.remove_suffix(1);
    }
    if (folder.empty()) return;
    std::string upper = dos::UpperName(folder);
    for (char& c : upper) {
      if (c == '/') c = '\\';
    }
    // Compared only after the change to upper case and "\", so "src/units" and "SRC\UNITS" are one
    // folder, and the first file that gave it stays as its source.
    bool fKnown = std::any_of(folders_.begin(), folders_.end(),
                              [&](const CompilerFolder& known) { return known.folder == upper; });
    if (!fKnown) folders_.push_back({upper, from});
  }

  std::vector<CompilerFolder>& folders_;
};

// The part of a script line behind a call of the compiler ("tpc",
// "bpc", "tpc.exe", "C:\TP\BIN\TPC"), or none.
bool CompilerCall(std::string_view line, std::string_view& switches) {
  std::string upper = dos::UpperName(line);
  for (std::string_view command : {"TPC", "BPC"}) {
    std::size_t at = 0;
    while ((at = upper.find(command, at)) != std::string::npos) {
      // Both ends of the match must be bounded: "MYTPC" and "TPCX" are passed over, while in
      // "C:\BIN\TPC.EXE /UX" the match at 7 ends at 14 and " /UX" is returned.
      bool fStarts = at == 0 || upper[at - 1] == ' ' || upper[at - 1] == '\\' ||
                     upper[at - 1] == '/' || upper[at - 1] == '\t' || upper[at - 1] == '@';
      std::size_t end = at + command.size();
      if (end + 4 <= upper.size() && upper.compare(end, 4, ".EXE") == 0) end += 4;
      bool fEnds = end == upper.size() || upper[end] == ' ' || upper[end] == '\t';
      if (fStarts && fEnds) {
        switches = line.substr(end);
        return true;
      }
      at = end;
    }
  }
  return false;
}

}  // namespace

bool ReadFileStart(dos::Machine& machine, const std::string& name, std::size_t limit,
                   std::string& bytes) {
  dos::Handle handle;
  if (machine.OpenForRead(name, handle) != dos::kOk) return false;
  bytes.clear();
  char chunk[16 * 1024];
  while (bytes.size() < limit) {
    std::size_t got = 0;
    std::size_t wanted = std::min(sizeof chunk, limit - bytes.size());
    // A read error ends the loop like the end of the file: what was read so far is kept and the
    // answer is still yes.
    if (machine.ReadFile(handle, chunk, wanted, got) != dos::kOk || got == 0) break;
    bytes.append(chunk, got);
  }
  machine.CloseFile(handle);
  return true;
}

bool IsBuildScript(const std::string& name) {
  return EndsWith(name, ".BAT") || EndsWith(name, ".CMD") || name == "MAKEFILE" ||
         name.starts_with("MAKEFILE.") || IsConfiguration(name);
}

std::vector<CompilerFolder> ReadCompilerFolders(dos::Machine& machine, const std::string& sourceDir,
                                                const std::vector<std::string>& scripts) {
  std::vector<CompilerFolder> folders;
  FolderReader reader(folders);
  std::vector<std::string> configurations = {sourceDir + "TPC.CFG"};
  // With an empty sourceDir both names would be the same file, read and counted twice.
  if (!sourceDir.empty()) configurations.push_back("TPC.CFG");
  std::size_t read = 0;
  std::string bytes;
  for (const std::string& name : configurations) {
    if (read == kFileLimit || !ReadFileStart(machine, name, kReadLimit, bytes)) continue;
    ++read;
    TextInMemory text{bytes};
    while (!AtEndOfText(text)) reader.TakeLine(ReadTextLine(text), name);
  }
  for (const std::string& script : scripts) {
    if (IsConfiguration(script)) continue;
    std::string name = sourceDir + script;
    if (read == kFileLimit || !ReadFileStart(machine, name, kReadLimit, bytes)) continue;
    ++read;
    TextInMemory text{bytes};
    std::string_view switches;
    while (!AtEndOfText(text)) {
      if (CompilerCall(ReadTextLine(text), switches)) reader.TakeLine(switches, name);
    }
  }
  return folders;
}

}  // namespace talypack
