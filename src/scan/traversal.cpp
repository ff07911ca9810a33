#include "scan/traversal.h"

#include "platform/dos.h"
#include "run/console.h"
#include "run/console_texts.h"
#include "run/driver.h"
#include "run/text_file.h"
#include "scan/file_list.h"
#include "scan/line_scanner.h"

namespace talypack {

namespace {

void ScanNode(const FileNode& node) {
  WriteText("PROCESSING: ");
  WriteText(node.Name);
  IOErr = OpenForReading(SourceFile, node.Name);
  if (IOErr == dos::kFileNotFound) {
    WriteText(" not found.");
  } else if (IOErr != dos::kOk) {
    WriteText(" IOErr=");
    WriteNumber(IOErr);
  } else {
    while (!AtEndOfText(SourceFile)) {
      ReadTextLine(SourceFile, LineBuf);
      ScanLine(LineBuf);
    }
    CloseTextFile(SourceFile);
  }
  EndLine();
}

}  // namespace

void ScanListedFiles() {
  if (FileList.Head == nullptr) return;
  FileList.Current = FileList.Head;
  for (;;) {
    if (!FileList.Current->fExplicit) ScanNode(*FileList.Current);
    // Read only now: the scan may have appended behind this node.
    if (FileList.Current->Next == nullptr) return;
    FileList.Current = FileList.Current->Next;
  }
}

}  // namespace talypack
