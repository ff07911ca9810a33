/*
 * Builds two independent one-line hints and returns each as text, or nothing when there is nothing
 * to tell. The layout hint matches the paths in the list against context.UnitFolders and turns the
 * folders that matched into stored paths and compiler switches. The kept-entries hint compares the
 * last parts of an existing archive's entry names with the main source and the list.
 */
#include "pack/archive_hints.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "pack/archive_entries.h"
#include "platform/dos_rules.h"

namespace talypack {

namespace {

bool AsksForPaths(std::string_view zipParms) {
  for (const std::string& word : dos::SplitCommandTail(zipParms)) {
    if (word == "-p" || word == "-P") return true;
  }
  return false;
}

// Keeps first-seen order, which becomes the order of the folders in the hint and its switches.
void AddOnce(std::vector<std::string>& values, const std::string& value) {
  if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

std::string Joined(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) text += (text.empty() ? "" : ";") + value;
  return text;
}

// The stored path -p gives a folder: its parts without drive, "." and "..".
std::string StoredFolder(std::string_view folder) {
  // "C:\TP\UNITS" loses "C:", its empty first part is skipped, and "TP\UNITS" is left; "..\LIB"
  // gives "LIB", and ".." alone gives "".
  if (folder.size() >= 2 && folder[1] == ':') folder.remove_prefix(2);
  std::string stored;
  std::size_t start = 0;
  while (start <= folder.size()) {
    std::size_t end = folder.find('\\', start);
    if (end == std::string_view::npos) end = folder.size();
    std::string_view part = folder.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") {
      stored += (stored.empty() ? "" : "\\") + std::string(part);
    }
    start = end + 1;
  }
  return stored;
}

}  // namespace

std::optional<std::string> MakePathLayoutHint(const Context& context, const FileList& list) {
  if (!AsksForPaths(context.settings.ZipParms)) return std::nullopt;
  std::vector<std::string> folders;
  std::vector<std::string> units;
  std::vector<std::string> includes;
  for (const FileNode* node = list.Head; node != nullptr; node = node->Next) {
    if (node->Found == nullptr) continue;
    std::string_view found = *node->Found;
    for (const std::string& folder : context.UnitFolders) {
      // The closing separator keeps folder "LIB" from matching "LIBOLD\A.PAS". After "C:" none is
      // added, since "C:\" would be another directory. back() needs a folder that is not empty.
      std::string prefix = folder.back() == '\\' || folder.back() == ':' ? folder : folder + "\\";
      if (!found.starts_with(prefix)) continue;
      AddOnce(folders, folder);
      std::string stored = StoredFolder(folder);
      if (!stored.empty()) {
        // A folder that gave both kinds of file goes into both switches. One stored at the
        // archive's root goes into neither.
        AddOnce(node->Name.View().ends_with(".PAS") ? units : includes, stored);
      }
      // The first matching folder in UnitFolders order takes the file.
      break;
    }
  }
  if (folders.empty()) return std::nullopt;
  std::string line = "with -p the archive stores ";
  for (std::size_t i = 0; i < folders.size(); ++i) {
    std::string stored = StoredFolder(folders[i]);
    line += i == 0 ? "" : (i + 1 == folders.size() ? " and " : ", ");
    line += folders[i] + " as " + (stored.empty() ? "the archive's root" : stored + "\\");
  }
  std::string switches;
  if (!units.empty()) switches += "/U" + Joined(units);
  if (!includes.empty()) switches += (switches.empty() ? "/I" : " /I") + Joined(includes);
  if (!switches.empty()) line += ": build the unpacked tree with " + switches;
  return line;
}

std::optional<std::string> MakeKeptEntriesHint(Context& context, ListedNames& listed) {
  if (context.settings.fLog) return std::nullopt;
  std::string archive = context.settings.ZipName.Str() + ".ZIP";
  std::vector<std::string> entries;
  // A failed read may leave some entries behind, so they are dropped with the vector rather than
  // counted.
  if (!ReadArchiveEntries(context.machine, archive, entries)) return std::nullopt;
  std::string source(dos::LastPart(context.settings.SourceName));
  int kept = 0;
  for (const std::string& entry : entries) {
    std::string_view last = dos::LastPart(entry);
    // Folders play no part here: for "OLD\UTIL.PAS" only "UTIL.PAS" is compared. Entry names come
    // in upper case, so the source name must be too.
    if (last == source || listed.HoldsLastPart(last)) continue;
    // A compiled unit goes with its source.
    if (last.ends_with(".TPU")) {
      std::string unit = std::string(last.substr(0, last.size() - 4)) + ".PAS";
      if (unit == source || listed.HoldsLastPart(unit)) continue;
    }
    ++kept;
  }
  if (kept == 0) return std::nullopt;
  return archive + " was there before with " + std::to_string(kept) +
         " entries the list does not name, and the archiver kept them: delete " + archive +
         " first for an archive of the list alone";
}

}  // namespace talypack
