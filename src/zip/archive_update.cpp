#include "zip/archive_update.h"

#include <zip.h>

#include <string>
#include <vector>

#include "zip/dos_time.h"
#include "zip/entry_names.h"
#include "zip/file_collection.h"
#include "zip/host_files.h"
#include "zip/interruption.h"
#include "zip/packed_data.h"
#include "zip/packed_source.h"

namespace talyzip {
namespace {

struct Archive {
  zip_t* zip = nullptr;
  ~Archive() {
    if (zip != nullptr) zip_discard(zip);  // abandons every change
  }
};

int CancelOnInterruption(zip_t*, void*) { return Interrupted() ? 1 : 0; }

std::string LibraryError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Opens the archive for changing. A missing archive is created unless
// mustExist.
ExitCode OpenArchive(const std::string& zipName, const std::string& hostPath, bool mustExist,
                     Archive& archive, std::ostream& messages) {
  int code = 0;
  archive.zip = zip_open(hostPath.c_str(), mustExist ? 0 : ZIP_CREATE, &code);
  if (archive.zip == nullptr) {
    messages << "talyzip: cannot open " << zipName << ": " << LibraryError(code) << "\n";
    return kArchiveUnreadable;
  }
  zip_register_cancel_callback_with_state(archive.zip, CancelOnInterruption, nullptr, nullptr);
  return kSuccess;
}

// Writes the archive. On failure libzip has removed its temporary file and
// the old archive is untouched.
ExitCode CommitArchive(const std::string& zipName, Archive& archive, std::ostream& messages) {
  if (Interrupted()) {
    messages << "talyzip: interrupted; " << zipName << " is unchanged\n";
    return kInterrupted;
  }
  if (zip_close(archive.zip) == 0) {
    archive.zip = nullptr;
    return kSuccess;
  }
  zip_error_t* error = zip_get_error(archive.zip);
  const int code = zip_error_code_zip(error);
  if (code == ZIP_ER_CANCELLED) {
    messages << "talyzip: interrupted; " << zipName << " is unchanged\n";
    return kInterrupted;
  }
  messages << "talyzip: cannot write " << zipName << ": " << zip_error_strerror(error) << "; "
           << zipName << " is unchanged\n";
  return (code == ZIP_ER_READ || code == ZIP_ER_OPEN) ? kFileUnreadable : kWriteFailed;
}

enum class Change { kAdd, kReplace, kKeep };

struct Planned {
  const SourceFile* file;
  Change change;
  zip_int64_t index;  // the entry replaced
};

bool FileIsNewer(zip_t* zip, zip_int64_t index, time_t fileTime) {
  zip_stat_t entry;
  if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &entry) != 0 ||
      (entry.valid & ZIP_STAT_MTIME) == 0) {
    return true;
  }
  return DosStamp(fileTime) > DosStamp(entry.mtime);
}

Change Decide(Action action, zip_t* zip, zip_int64_t index, time_t fileTime) {
  if (index < 0) return action == Action::kFreshen ? Change::kKeep : Change::kAdd;
  if (action == Action::kAdd) return Change::kReplace;
  return FileIsNewer(zip, index, fileTime) ? Change::kReplace : Change::kKeep;
}

std::string Ratio(const PackedData& packed) {
  if (!packed.fPacked) return "";
  if (!packed.fDeflated) return " (stored 0%)";
  const auto saved = 100 - packed.bytes.size() * 100 / packed.size;
  return " (deflated " + std::to_string(saved) + "%)";
}

// Puts one file into the archive as a new entry or in place of an old one.
bool StoreEntry(zip_t* zip, const Planned& plan, const PackedData& packed, int level,
                std::ostream& messages) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = packed.fPacked
                             ? PackedSource(packed, &error)
                             : zip_source_file_create(plan.file->hostPath.c_str(), 0, -1, &error);
  if (source == nullptr) {
    messages << "talyzip: " << plan.file->entryName << ": " << zip_error_strerror(&error) << "\n";
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);
  zip_int64_t index = plan.index;
  const char* name = plan.file->entryName.c_str();
  if (plan.change == Change::kAdd) {
    index = zip_file_add(zip, name, source, ZIP_FL_ENC_GUESS);
  } else if (zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0) != 0) {
    index = -1;
  }
  if (index < 0) {
    zip_source_free(source);
    messages << "talyzip: " << name << ": " << zip_strerror(zip) << "\n";
    return false;
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  const bool stored = packed.fPacked ? !packed.fDeflated : level == 0;
  // An entry found regardless of letter case takes the DOS name.
  const char* oldName = zip_get_name(zip, entry, 0);
  const bool keepName = plan.change == Change::kAdd || (oldName != nullptr && plan.file->entryName == oldName);
  const bool ok =
      (keepName || zip_file_rename(zip, entry, name, ZIP_FL_ENC_GUESS) == 0) &&
      zip_set_file_compression(zip, entry, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                               stored ? 0 : static_cast<zip_uint32_t>(level)) == 0 &&
      zip_file_set_mtime(zip, entry, packed.mtime, 0) == 0 &&
      zip_file_set_external_attributes(
          zip, entry, 0, ZIP_OPSYS_UNIX,
          static_cast<zip_uint32_t>(packed.mode & 0xFFFF) << 16 |
              (packed.fReadOnly ? 0x01u : 0u)) == 0;  // DOS read-only bit
  if (!ok) messages << "talyzip: " << name << ": " << zip_strerror(zip) << "\n";
  return ok;
}

}  // namespace

bool GatherNames(const Settings& settings, std::vector<std::string>& names,
                 std::ostream& messages) {
  names = settings.names;
  for (const std::string& list : settings.listFiles) {
    if (!ReadListFile(list, names)) {
      messages << "talyzip: cannot read list file " << list << "\n";
      return false;
    }
  }
  return true;
}

ExitCode UpdateArchive(const Settings& settings, std::ostream& progress, std::ostream& messages) {
  std::vector<std::string> names;
  if (!GatherNames(settings, names, messages)) return kFilesNotFound;
  if (names.empty()) {
    messages << "talyzip: nothing to do: no file names given\n";
    return kNothingToDo;
  }
  const std::string hostPath = host::HostPath(settings.zipName);
  Archive archive;
  if (ExitCode code = OpenArchive(settings.zipName, hostPath,
                                  settings.action == Action::kFreshen, archive, messages)) {
    return code;
  }
  const zip_int64_t entriesBefore = zip_get_num_entries(archive.zip, 0);
  const Collection collection = CollectFiles(names, settings, hostPath, messages);

  std::vector<Planned> plans;
  std::vector<std::string> toPack;
  std::size_t unchanged = 0;
  for (const SourceFile& file : collection.files) {
    const zip_int64_t index = zip_name_locate(archive.zip, file.entryName.c_str(), ZIP_FL_NOCASE);
    const Change change = Decide(settings.action, archive.zip, index, file.mtime);
    if (change == Change::kKeep) {
      if (index >= 0) ++unchanged;
      continue;
    }
    plans.push_back({&file, change, index});
    toPack.push_back(file.hostPath);
  }

  const std::vector<PackedData> packed = PackFiles(toPack, settings.level);
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (!packed[i].error.empty()) {
      messages << "talyzip: cannot read " << plans[i].file->hostPath << ": " << packed[i].error
               << "; " << settings.zipName << " is unchanged\n";
      return kFileUnreadable;
    }
  }
  std::size_t added = 0, replaced = 0;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (!StoreEntry(archive.zip, plans[i], packed[i], settings.level, messages)) {
      return kWriteFailed;
    }
    const bool isNew = plans[i].change == Change::kAdd;
    (isNew ? added : replaced)++;
    progress << (isNew ? "  adding: " : "updating: ") << plans[i].file->entryName
             << Ratio(packed[i]) << "\n"
             << std::flush;  // seen at once, also when the output is a pipe
  }
  if (ExitCode code = CommitArchive(settings.zipName, archive, messages)) return code;
  progress << settings.zipName << ": " << added << " added, " << replaced << " replaced, "
           << unchanged << " unchanged; " << entriesBefore + static_cast<zip_int64_t>(added)
           << " entries\n";
  return collection.code;
}

ExitCode DeleteEntries(const Settings& settings, std::ostream& progress, std::ostream& messages) {
  std::vector<std::string> names;
  if (!GatherNames(settings, names, messages)) return kFilesNotFound;
  if (names.empty()) {
    messages << "talyzip: nothing to do: no entry names given\n";
    return kNothingToDo;
  }
  const std::string hostPath = host::HostPath(settings.zipName);
  Archive archive;
  if (ExitCode code = OpenArchive(settings.zipName, hostPath, true, archive, messages)) return code;
  const zip_int64_t entries = zip_get_num_entries(archive.zip, 0);
  std::vector<bool> used(names.size(), false);
  zip_int64_t deleted = 0;
  for (zip_int64_t i = 0; i < entries; ++i) {
    const char* entryName = zip_get_name(archive.zip, static_cast<zip_uint64_t>(i), 0);
    if (entryName == nullptr) continue;
    bool selected = false;
    for (std::size_t n = 0; n < names.size(); ++n) {
      if (SelectsEntry(names[n], entryName)) used[n] = selected = true;
    }
    if (!selected) continue;
    progress << "deleting: " << entryName << "\n";
    if (zip_delete(archive.zip, static_cast<zip_uint64_t>(i)) != 0) {
      messages << "talyzip: " << entryName << ": " << zip_strerror(archive.zip) << "\n";
      return kWriteFailed;
    }
    ++deleted;
  }
  ExitCode result = kSuccess;
  for (std::size_t n = 0; n < names.size(); ++n) {
    if (!used[n]) {
      messages << "talyzip: warning: no entry " << names[n] << " in " << settings.zipName << "\n";
      result = kFilesNotFound;
    }
  }
  if (ExitCode code = CommitArchive(settings.zipName, archive, messages)) return code;
  progress << settings.zipName << ": " << deleted << " deleted; " << entries - deleted
           << " entries\n";
  return result;
}

}  // namespace talyzip
