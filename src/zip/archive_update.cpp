/*
 * UpdateArchive adds, replaces or freshens entries and DeleteEntries removes them; both first
 * gather the names and open the archive. Updating turns the collected files into a list of planned
 * changes, whose order the packing pipeline, the progress report and the new entries share, so
 * that entry i means the same file in all of them. Where no archive exists the stream writer makes
 * one; otherwise StoreEntry registers each change with libzip, which asks for the data and writes
 * it during zip_close in CommitArchive. An early return leaves the Archive guard to discard the
 * registered changes.
 */
#include "zip/archive_update.h"

#include <zip.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zip/archive_names.h"
#include "zip/archive_source.h"
#include "zip/archive_stream.h"
#include "zip/dos_time.h"
#include "zip/entry_names.h"
#include "zip/file_collection.h"
#include "zip/host_files.h"
#include "zip/interruption.h"
#include "zip/library_error.h"
#include "zip/packed_source.h"
#include "zip/packing_pipeline.h"

namespace talyzip {
namespace {

// Owns the handle until zip_close succeeds; CommitArchive then clears it, as discarding a closed
// archive would use freed memory. A failed zip_close leaves the archive open, so the destructor
// still has to let it go.
struct Archive {
  zip_t* zip = nullptr;
  ~Archive() {
    if (zip != nullptr) zip_discard(zip);  // abandons every change
  }
};

// A nonzero answer makes zip_close stop with ZIP_ER_CANCELLED, which CommitArchive tells as an
// interruption.
int CancelOnInterruption(zip_t*, void*) { return Interrupted() ? 1 : 0; }

ExitCode TellInterrupted(const std::string& zipName, std::ostream& messages) {
  messages << "talyzip: interrupted; " << zipName << " is unchanged\n";
  return kInterrupted;
}

// Opens the archive for changing. A missing archive is created unless
// mustExist.
ExitCode OpenArchive(const std::string& zipName, const std::string& hostPath, bool mustExist,
                     Archive& archive, std::ostream& messages) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = ArchiveSource(hostPath, &error);
  // A successful open takes over the source; after a failed one it still belongs to this function,
  // which frees it below.
  if (source != nullptr)
    archive.zip = zip_open_from_source(source, mustExist ? 0 : ZIP_CREATE, &error);
  if (archive.zip == nullptr) {
    zip_source_free(source);
    messages << "talyzip: cannot open " << zipName << ": "
             << LibraryError(zip_error_code_zip(&error)) << "\n";
    zip_error_fini(&error);
    return kArchiveUnreadable;
  }
  zip_error_fini(&error);
  zip_register_cancel_callback_with_state(archive.zip, CancelOnInterruption, nullptr, nullptr);
  return kSuccess;
}

// Writes the archive. On failure libzip has removed its temporary file and
// the old archive is untouched. fileFailure tells why a file to be stored
// could not be read, when one could not; beforeMessage runs before a
// failure is told (to end a progress line).
ExitCode CommitArchive(
    const std::string& zipName, Archive& archive, std::ostream& messages,
    const std::string& fileFailure = std::string(),
    const std::function<void()>& beforeMessage = [] {}) {
  if (Interrupted()) {
    beforeMessage();
    return TellInterrupted(zipName, messages);
  }
  if (zip_close(archive.zip) == 0) {
    archive.zip = nullptr;
    return kSuccess;
  }
  beforeMessage();
  zip_error_t* error = zip_get_error(archive.zip);
  const int code = zip_error_code_zip(error);
  // Tested before fileFailure, so a cancelled close ends as an interruption even when a file had
  // failed earlier.
  if (code == ZIP_ER_CANCELLED) return TellInterrupted(zipName, messages);
  if (!fileFailure.empty()) {
    messages << "talyzip: " << fileFailure << "; " << zipName << " is unchanged\n";
    return kFileUnreadable;
  }
  messages << "talyzip: cannot write " << zipName << ": " << LibraryError(error) << "; " << zipName
           << " is unchanged\n";
  return (code == ZIP_ER_READ || code == ZIP_ER_OPEN) ? kFileUnreadable : kWriteFailed;
}

enum class Change { kAdd, kReplace, kKeep };

struct Planned {
  // Points into the collection, which must stay alive and unchanged while the plans are used.
  const SourceFile* file;
  zip_int64_t index;  // the entry replaced
  Change change;
};

// An entry whose date cannot be had counts as older, so the file is stored rather than skipped.
bool FileIsNewer(zip_t* zip, zip_int64_t index, time_t fileTime) {
  zip_stat_t entry;
  if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &entry) != 0 ||
      (entry.valid & ZIP_STAT_MTIME) == 0) {
    return true;
  }
  // Both times go through the same conversion, since a DOS stamp counts in steps of two seconds:
  // an entry cannot hold an odd second, and comparing the plain times could find an unchanged file
  // newer on each run. The date lies in the upper half, so the larger number is the later time.
  return DosStamp(fileTime) > DosStamp(entry.mtime);
}

// Without an entry, freshening keeps and the other actions add. With one, kAdd replaces whatever
// the dates say, while the others, freshening included, replace just when the file is newer; equal
// stamps give kKeep.
Change Decide(Action action, zip_t* zip, zip_int64_t index, time_t fileTime) {
  if (index < 0) return action == Action::kFreshen ? Change::kKeep : Change::kAdd;
  if (action == Action::kAdd) return Change::kReplace;
  return FileIsNewer(zip, index, fileTime) ? Change::kReplace : Change::kKeep;
}

// Tells each entry as the library writes it: its progress line, a warning
// when its file changed size meanwhile, and the first failure.
class ProgressReport : public EntryObserver {
 public:
  ProgressReport(const std::vector<Planned>& plans, zip_t* zip, std::ostream& progress,
                 std::ostream& messages)
      : plans_(plans), zip_(zip), progress_(progress), messages_(messages) {}

  void Began(std::size_t entry) override {
    const Planned& plan = plans_[entry];
    progress_ << (plan.change == Change::kAdd ? "  adding: " : "updating: ")
              << plan.file->EntryName();
    // The entry replaced, deleted by now, by the name it had when it differs.
    const char* oldName =
        plan.change == Change::kReplace
            ? zip_get_name(zip_, static_cast<zip_uint64_t>(plan.index), ZIP_FL_UNCHANGED)
            : nullptr;
    if (oldName != nullptr && std::strcmp(plan.file->EntryName(), oldName) != 0) {
      progress_ << " in place of " << oldName;
    }
    // A large file takes a while: its line is seen before.
    if (plan.file->size >= kBlockSize) {
      Flush();
    } else {
      FlushIfDue();
    }
    lineOpen_ = true;
  }

  void Ended(std::size_t entry, bool deflated, const PackedTotals& totals) override {
    if (!deflated) {
      progress_ << " (stored 0%)\n";
    } else {
      // Integer division rounds the packed share down: 1000 bytes packed to 333 give 33, told as
      // 67%.
      progress_ << " (deflated " << 100 - totals.packed * 100 / totals.size << "%)\n";
    }
    lineOpen_ = false;
    FlushIfDue();
    if (totals.sizeChanged) {
      Flush();  // the warning follows its line
      const SourceFile& file = *plans_[entry].file;
      messages_ << "talyzip: warning: " << file.HostPath()
                << " changed size while it was read: " << totals.size << " bytes stored of "
                << file.size << " expected\n";
      code_ = Worse(code_, kFilesNotFound);
    }
  }

  void Failed(std::size_t entry, const std::string& reason, bool interrupted) override {
    EndOpenLine();
    // An interruption is no fault of the file, and a later failure must not hide the first, which
    // is the one told at the end.
    if (!failure_.empty() || interrupted) return;
    failure_ = std::string("cannot read ") + plans_[entry].file->HostPath() + ": " + reason;
  }

  // A line begun for an entry that was not written.
  void EndOpenLine() {
    if (lineOpen_) progress_ << "\n";
    Flush();
    lineOpen_ = false;
  }

  // The lines are seen as they are made, also when the output is a pipe:
  // written at the latest 100 ms after they are made, and whenever the
  // writer waits for an entry's data, but not one write per line, which
  // for many small files would be the most of the writer's work.
  void Flush() {
    progress_.flush();
    lastFlush_ = std::chrono::steady_clock::now();
  }
  void FlushIfDue() {
    if (std::chrono::steady_clock::now() - lastFlush_ >= std::chrono::milliseconds(100)) Flush();
  }

  const std::string& Failure() const { return failure_; }
  ExitCode Code() const { return code_; }

 private:
  const std::vector<Planned>& plans_;
  zip_t* zip_;
  std::ostream& progress_;
  std::ostream& messages_;
  bool lineOpen_ = false;
  std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
  std::string failure_;  // the first file that could not be read
  ExitCode code_ = kSuccess;
};

// Puts one file into the archive as a new entry; an entry it replaces is
// deleted, so that every entry written is a new one and takes its method
// from the pipeline (see PackedSource).
bool StoreEntry(zip_t* zip, const Planned& plan, EntryWriting& writing, std::size_t entry,
                std::ostream& messages) {
  const char* name = plan.file->EntryName();
  // The deletion has to come first: zip_file_add is called without ZIP_FL_OVERWRITE and refuses a
  // name still in the archive. libzip just marks the entry, so the other indices stay as they were
  // until the close.
  if (plan.change == Change::kReplace &&
      zip_delete(zip, static_cast<zip_uint64_t>(plan.index)) != 0) {
    messages << "talyzip: " << name << ": " << zip_strerror(zip) << "\n";
    return false;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = PackedSource(writing, entry, plan.file->mtime, &error);
  if (source == nullptr) {
    messages << "talyzip: " << name << ": " << LibraryError(&error) << "\n";
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);
  const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_GUESS);
  // The archive takes over the source when the add succeeds, so it is freed here on failure alone.
  if (index < 0) {
    zip_source_free(source);
    messages << "talyzip: " << name << ": " << zip_strerror(zip) << "\n";
    return false;
  }
  const auto added = static_cast<zip_uint64_t>(index);
  const std::uint32_t mode = plan.file->mode;
  // New entries are numbered on from firstIndex in the order of the plans: with 10 entries before,
  // plan 2 must become entry 12. The comparison stands first, so no time or attributes are set on
  // an entry out of step.
  const bool ok = added == writing.firstIndex + entry &&
                  zip_file_set_mtime(zip, added, plan.file->mtime, 0) == 0 &&
                  zip_file_set_external_attributes(zip, added, 0, ZIP_OPSYS_UNIX,
                                                   static_cast<zip_uint32_t>(mode & 0xFFFF) << 16 |
                                                       (plan.file->fReadOnly ? 0x01u : 0u)) ==
                      0;  // DOS read-only bit
  if (!ok) messages << "talyzip: " << name << ": " << zip_strerror(zip) << "\n";
  return ok;
}

}  // namespace

ExitCode GatherNames(const Settings& settings, host::Listings& listings,
                     std::vector<std::string>& names, std::ostream& messages) {
  names = settings.names;
  for (const std::string& list : settings.listFiles) {
    if (ReadListFile(listings, list, names)) continue;
    // Reading can also end because of an interruption, which is told as such instead of blaming
    // the list file.
    if (Interrupted()) return TellInterrupted(settings.zipName, messages);
    messages << "talyzip: cannot read list file " << list << "\n";
    return kFilesNotFound;
  }
  return kSuccess;
}

ExitCode UpdateArchive(const Settings& settings, host::Listings& listings, std::ostream& progress,
                       std::ostream& messages) {
  std::vector<std::string> names;
  if (ExitCode code = GatherNames(settings, listings, names, messages)) return code;
  if (names.empty()) {
    messages << "talyzip: nothing to do: no file names given\n";
    return kNothingToDo;
  }
  const std::string hostPath = host::HostPath(listings, settings.zipName);
  // A new archive is written as a stream; the library changes one that is
  // there.
  host::FileStatus existing;
  // errno is read right after the failed Status. Another error, such as a directory that may not
  // be searched, does not pass for a missing archive and is left to libzip to report.
  const bool fNew = !host::Status(hostPath, existing) && errno == ENOENT;
  // Opened for a new archive as well, where it is an empty list of entries to plan against. That
  // path does not call zip_close, so the guard discards the handle and the library writes nothing.
  Archive archive;
  if (ExitCode code = OpenArchive(settings.zipName, hostPath, settings.action == Action::kFreshen,
                                  archive, messages)) {
    return code;
  }
  const zip_int64_t entriesBefore = zip_get_num_entries(archive.zip, 0);
  const Collection collection = CollectFiles(names, settings, listings, hostPath, messages);
  listings.Forget();  // their memory serves the archive's entries

  std::vector<Planned> plans;
  plans.reserve(collection.files.size());
  std::size_t unchanged = 0;
  {
    ArchiveNames archiveNames(archive.zip);
    for (const SourceFile& file : collection.files) {
      const zip_int64_t index = archiveNames.Find(file.EntryName());
      const Change change = Decide(settings.action, archive.zip, index, file.mtime);
      if (change == Change::kKeep) {
        // A file without an entry, passed over when freshening, is not in the archive and so not
        // counted as unchanged.
        if (index >= 0) ++unchanged;
        continue;
      }
      plans.push_back({&file, index, change});
    }
  }
  // An archive that has entries goes on even with no plans and ends with its summary line.
  if (plans.empty() && entriesBefore == 0) {
    messages << "talyzip: nothing to store; " << settings.zipName << " was not written\n";
    return collection.code != kSuccess ? collection.code : kNothingToDo;
  }

  std::vector<FileToPack> files;
  files.reserve(plans.size());
  // Kept in the order of the plans, because the pipeline's index also picks the plan in the report
  // and the file in the stream writer.
  for (const Planned& plan : plans) files.push_back({plan.file->HostPath(), plan.file->size});
  PackingPipeline pipeline(files, settings.level, settings.memoryBudget, settings.mostWorkers);
  std::vector<FileToPack>().swap(files);
  // Without a worker nothing would deliver the entries' data, so the run stops before anything is
  // written.
  if (!plans.empty() && pipeline.Workers() == 0) {
    messages << "talyzip: cannot start a thread to read the files; " << settings.zipName
             << " is unchanged\n";
    return kWriteFailed;
  }
  ProgressReport report(plans, archive.zip, progress, messages);
  pipeline.BeforeWaiting([&report] { report.Flush(); });
  if (fNew) {
    std::vector<const SourceFile*> stored;
    stored.reserve(plans.size());
    for (const Planned& plan : plans) stored.push_back(plan.file);
    const StreamEnding ending = WriteNewArchive(hostPath, stored, pipeline, settings.level, report);
    if (!ending.fWritten) {
      report.EndOpenLine();
      if (ending.fInterrupted) return TellInterrupted(settings.zipName, messages);
      if (ending.fFileFailed) {
        messages << "talyzip: " << report.Failure() << "; " << settings.zipName
                 << " is unchanged\n";
        return kFileUnreadable;
      }
      messages << "talyzip: cannot write " << settings.zipName << ": " << ending.writeError << "; "
               << settings.zipName << " is unchanged\n";
      return kWriteFailed;
    }
    progress << settings.zipName << ": " << plans.size() << " added, 0 replaced, " << unchanged
             << " unchanged; " << plans.size() << " entries\n";
    return Worse(collection.code, report.Code());
  }
  EntryWriting writing{&pipeline,
                       &report,
                       settings.level,
                       archive.zip,
                       static_cast<zip_uint64_t>(entriesBefore),
                       std::vector<PackedReader>(plans.size(), PackedReader{nullptr, 0, 0})};
  std::size_t added = 0, replaced = 0;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (!StoreEntry(archive.zip, plans[i], writing, i, messages)) return kWriteFailed;
    (plans[i].change == Change::kAdd ? added : replaced)++;
  }
  if (ExitCode code = CommitArchive(settings.zipName, archive, messages, report.Failure(),
                                    [&report] { report.EndOpenLine(); })) {
    return code;
  }
  // A replaced entry is one deleted and one new, which leaves the count alone: 10 entries with 2
  // added and 3 replaced end as 12.
  progress << settings.zipName << ": " << added << " added, " << replaced << " replaced, "
           << unchanged << " unchanged; " << entriesBefore + static_cast<zip_int64_t>(added)
           << " entries\n";
  return Worse(collection.code, report.Code());
}

ExitCode DeleteEntries(const Settings& settings, host::Listings& listings, std::ostream& progress,
                       std::ostream& messages) {
  std::vector<std::string> names;
  if (ExitCode code = GatherNames(settings, listings, names, messages)) return code;
  if (names.empty()) {
    messages << "talyzip: nothing to do: no entry names given\n";
    return kNothingToDo;
  }
  const std::string hostPath = host::HostPath(listings, settings.zipName);
  Archive archive;
  if (ExitCode code = OpenArchive(settings.zipName, hostPath, true, archive, messages)) return code;
  const zip_int64_t entries = zip_get_num_entries(archive.zip, 0);
  EntrySelection selection(names);
  zip_int64_t deleted = 0;
  // The count taken before the loop holds throughout: zip_delete marks an entry without moving the
  // later ones, so none is skipped.
  for (zip_int64_t i = 0; i < entries; ++i) {
    const char* entryName = zip_get_name(archive.zip, static_cast<zip_uint64_t>(i), 0);
    if (entryName == nullptr || !selection.Selects(entryName)) continue;
    progress << "deleting: " << entryName << "\n";
    if (zip_delete(archive.zip, static_cast<zip_uint64_t>(i)) != 0) {
      messages << "talyzip: " << entryName << ": " << zip_strerror(archive.zip) << "\n";
      return kWriteFailed;
    }
    ++deleted;
  }
  ExitCode result = kSuccess;
  // Asked for after the loop, once the entries have been offered to the selection. A name that
  // matched nothing gives a warning and changes the exit code, but the deletions still go ahead.
  for (const std::string& name : selection.Unused()) {
    messages << "talyzip: warning: no entry " << name << " in " << settings.zipName << "\n";
    result = kFilesNotFound;
  }
  // A failed commit outranks the code for unmatched names, and the summary waits until the archive
  // is written.
  if (ExitCode code = CommitArchive(settings.zipName, archive, messages)) return code;
  progress << settings.zipName << ": " << deleted << " deleted; " << entries - deleted
           << " entries\n";
  return result;
}

}  // namespace talyzip
