// The walk over the dependency list: every listed file that is not explicit
// is opened and scanned in list order, once, with a progress line of its own.
// Names found on the way are appended behind the walk and reached by it.
#pragma once

namespace talypack {

// Scans every listed file through SourceFile and LineBuf. A file that cannot
// be opened is reported on its progress line and the walk goes on.
void ScanListedFiles();

}  // namespace talypack
