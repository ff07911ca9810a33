/*
 * Prints an archive's entries as a table, in index order, with a line of totals below. ViewArchive
 * opens the file read-only, formats each selected entry through EntryLine and sums the sizes as it
 * goes. Names that selected nothing are warned about after the table and turn the exit code into
 * kFilesNotFound.
 */
#include "zip/archive_view.h"

#include <zip.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "zip/archive_update.h"
#include "zip/entry_names.h"
#include "zip/host_files.h"
#include "zip/library_error.h"

namespace talyzip {
namespace {

// The column is six characters wide, so a longer name would push the rest of the line to the
// right.
const char* MethodName(zip_uint16_t method) {
  switch (method) {
    case ZIP_CM_STORE: return "Stored";
    case ZIP_CM_DEFLATE: return "Defl";
    case ZIP_CM_DEFLATE64: return "Defl64";
    case ZIP_CM_BZIP2: return "BZip2";
    case ZIP_CM_LZMA: return "LZMA";
    case ZIP_CM_XZ: return "XZ";
    default: return "Other";
  }
}

// The share saved, in percent: 1000 bytes packed to 250 give 75. The guard avoids dividing by zero
// and shows 0 for data that grew.
int Ratio(zip_uint64_t size, zip_uint64_t packed) {
  if (size == 0 || packed >= size) return 0;
  return static_cast<int>(100 - packed * 100 / size);
}

std::string EntryLine(const zip_stat_t& entry) {
  struct tm local {};
  host::LocalTime(entry.mtime, local);
  char fields[128];
  std::snprintf(fields, sizeof fields,
                "%10llu  %-6s %10llu %3d%%  %04d-%02d-%02d %02d:%02d  %08x  ",
                static_cast<unsigned long long>(entry.size), MethodName(entry.comp_method),
                static_cast<unsigned long long>(entry.comp_size),
                Ratio(entry.size, entry.comp_size), local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, entry.crc);
  return fields + std::string(entry.name);  // a name of any length
}

}  // namespace

ExitCode ViewArchive(const Settings& settings, host::Listings& listings, std::ostream& out,
                     std::ostream& messages) {
  std::vector<std::string> names;
  if (ExitCode code = GatherNames(settings, listings, names, messages)) return code;
  const std::string hostPath = host::HostPath(listings, settings.zipName);
  int code = 0;
  zip_t* zip = zip_open(hostPath.c_str(), ZIP_RDONLY, &code);
  if (zip == nullptr) {
    messages << "talyzip: cannot open " << settings.zipName << ": " << LibraryError(code) << "\n";
    return kArchiveUnreadable;
  }
  out << "    Length  Method       Size  Ratio  Date       Time   CRC-32    Name\n"
      << "  --------  ------ ----------  -----  ---------- -----  --------  ----\n";
  zip_uint64_t totalSize = 0, totalPacked = 0, shown = 0;
  EntrySelection selection(names);
  const zip_int64_t entries = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    zip_stat_t entry;
    // An entry that cannot be read is left out of the lines and the totals, and is not offered to
    // the selection.
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &entry) != 0) continue;
    if (!names.empty() && !selection.Selects(entry.name)) continue;
    out << EntryLine(entry) << "\n";
    totalSize += entry.size;
    totalPacked += entry.comp_size;
    ++shown;
  }
  char totals[160];
  // The ratio comes from the sums, not from the entries' ratios: 1000 packed to 100 and 100 kept
  // at 100 give 82%, not 45%.
  std::snprintf(totals, sizeof totals, "%10llu         %10llu %3d%%  %llu entries",
                static_cast<unsigned long long>(totalSize),
                static_cast<unsigned long long>(totalPacked), Ratio(totalSize, totalPacked),
                static_cast<unsigned long long>(shown));
  out << "  --------         ----------  -----\n" << totals << "\n";
  // Frees the handle without writing; the entry names belong to it, so the lines must be printed
  // before this.
  zip_discard(zip);
  ExitCode result = kSuccess;
  for (const std::string& name : selection.Unused()) {
    messages << "talyzip: warning: no entry " << name << " in " << settings.zipName << "\n";
    result = kFilesNotFound;
  }
  return result;
}

}  // namespace talyzip
