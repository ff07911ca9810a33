// The floor of the scan: what reading and lexing the files of a program
// costs with nothing else around it. Each of N threads takes the next name
// of the list, opens the file, reads it into a buffer of its own until a
// short read, closes it and lexes the bytes with the tool's own reader and
// line scanner into a scan record, as the tool's workers do. Each thread
// first takes a descriptor table of its own (unshare(CLONE_FILES)), so that
// no open or close waits for another thread's. No list, no lookup without
// regard to case, no console: a bound the tool cannot beat.
//
// Usage: read_lex_floor THREADS NAMES-FILE   (one path a line, relative to
// the current directory). Prints the files, bytes, lines and names lexed to
// standard error, which bench/run.sh compares with the tool's own count.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scan/recorded_scan.h"

namespace {

constexpr std::size_t kBufferBytes = 1024 * 1024;

struct Totals {
  std::atomic<long> files{0};
  std::atomic<long> bytes{0};
  std::atomic<long> lines{0};
  std::atomic<long> failed{0};
};

// Reads the whole file into the buffer, growing it for a file larger than
// it; the bytes read, or -1 when it cannot be opened or read.
long ReadWhole(const std::string& name, std::vector<char>& buffer) {
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t filled = 0;
  for (;;) {
    if (filled == buffer.size()) buffer.resize(buffer.size() * 2);
    ssize_t got = read(fd, buffer.data() + filled, buffer.size() - filled);
    if (got < 0) {
      close(fd);
      return -1;
    }
    std::size_t wanted = buffer.size() - filled;
    filled += static_cast<std::size_t>(got);
    // A short read of a plain file is its end.
    if (static_cast<std::size_t>(got) < wanted) break;
  }
  close(fd);
  return static_cast<long>(filled);
}

void Serve(const std::vector<std::string>& names, std::atomic<std::size_t>& next, Totals& totals) {
  if (unshare(CLONE_FILES) != 0) std::perror("read_lex_floor: unshare");
  std::vector<char> buffer(kBufferBytes);
  auto record = std::make_unique<talypack::ScanRecord>();
  long files = 0;
  long bytes = 0;
  long lines = 0;
  for (std::size_t i = next.fetch_add(1); i < names.size(); i = next.fetch_add(1)) {
    long got = ReadWhole(names[i], buffer);
    if (got < 0) {
      totals.failed.fetch_add(1);
      continue;
    }
    // A record that overflows still counts its lines: the lex was done.
    talypack::ScanIntoRecord(std::string_view(buffer.data(), static_cast<std::size_t>(got)),
                             *record);
    ++files;
    bytes += got;
    lines += record->lines;
  }
  totals.files.fetch_add(files);
  totals.bytes.fetch_add(bytes);
  totals.lines.fetch_add(lines);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: read_lex_floor THREADS NAMES-FILE\n");
    return 2;
  }
  int threads = std::atoi(argv[1]);
  std::ifstream list(argv[2]);
  if (threads < 1 || !list) {
    std::fprintf(stderr, "read_lex_floor: need a thread count and a readable list\n");
    return 2;
  }
  std::vector<std::string> names;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty()) names.push_back(line);
  }
  Totals totals;
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i)
    pool.emplace_back(Serve, std::cref(names), std::ref(next), std::ref(totals));
  for (std::thread& thread : pool) thread.join();
  std::fprintf(stderr, "%ld files, %ld bytes, %ld lines, %ld not read\n", totals.files.load(),
               totals.bytes.load(), totals.lines.load(), totals.failed.load());
  return totals.failed.load() == 0 ? 0 : 1;
}
