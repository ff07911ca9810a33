// Scanning files: one file read line by line through the scanner, and the
// walk over the dependency list, in which every listed file that is not
// explicit is scanned in list order, once, with a progress line of its own:
// opened and read here, or replayed from its scan ahead. Names found on the
// way are appended behind the walk and reached by it.
#pragma once

#include "base/context.h"
#include "base/short_text.h"
#include "base/text_file.h"
#include "platform/dos.h"
#include "scan/file_list.h"
#include "scan/line_scanner.h"
#include "scan/recorded_scan.h"
#include "scan/scan_ahead.h"

namespace talypack {

// The handle and the line buffer through which every scanned file is read,
// one file at a time; the scan ahead of the run, and the record of a file
// it scanned.
struct SourceReader {
  explicit SourceReader(dos::Machine& machine) : ahead(machine) {}

  TextFile SourceFile;
  ShortText LineBuf;
  ScanAhead ahead;
  ScanRecord record;
};

// Has the machine start the workers that scan the listed files ahead of
// the walk, while the run reads its main source.
void StartScanAhead(Context& context, SourceReader& reader);

// Opens the file through reader.SourceFile and, when it opens, feeds every
// line to ScanLine, then closes it (the close is not tested). Returns the
// error of the open; a read error ends the file as its end does.
dos::Error ScanFile(Context& context, ScanState& scan, SourceReader& reader, const ShortText& name,
                    NameSink& names);

// Scans every listed file through the reader, appending to the list; a
// file scanned ahead is replayed from its record, and the workers end with
// the walk. A file that cannot be opened is reported on its progress line (IOErr holds
// its error) and the walk goes on. A file not found where it is named is
// looked for in the unit folders, and goes on under the path it is found at.
void ScanListedFiles(Context& context, ScanState& scan, SourceReader& reader, FileList& list);

}  // namespace talypack
