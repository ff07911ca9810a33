// A fresh tree per test and the built talyzip run in it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "zip/talyzip_run.h"

namespace zip_tests {

// Every test gets its own object and so its own tree: it writes files there, runs the binary with
// the tree as working directory, and looks at the archives through Path.
class Talyzip : public testing::Test {
 protected:
  std::string Path(const std::string& relative) const { return tree.PathOf(relative); }
  e2e::RunResult Run(std::vector<std::string> args,
                     std::optional<unsigned long> fileSizeLimit = std::nullopt) {
    return RunTalyzip(tree.Path(), std::move(args), fileSizeLimit);
  }
  // Standard output and standard error together.
  e2e::RunResult RunWithMessages(std::vector<std::string> args,
                                 std::optional<unsigned long> fileSizeLimit = std::nullopt,
                                 std::vector<std::string> env = {}) {
    // The options are filled in here because RunTalyzip takes neither an environment nor the
    // joining of the two streams.
    e2e::RunOptions options;
    options.program = TALYZIP_BINARY;
    options.args = std::move(args);
    options.cwd = tree.Path();
    options.fileSizeLimit = fileSizeLimit;
    options.env = std::move(env);
    options.fStderrToStdout = true;
    return e2e::RunProgram(options);
  }
  void WriteAt(const std::string& relative, const std::string& bytes, time_t moment) {
    // The write comes first, since writing after the stamp would move the modification time to
    // now.
    tree.Write(relative, bytes);
    SetModificationTime(Path(relative), moment);
  }
  void ExpectTestsClean(const std::string& zip) { ExpectEveryReaderAccepts(Path(zip)); }

  e2e::TempTree tree;
  // Local time with zero seconds, so the two-second steps of a zip entry's DOS time lose nothing.
  const time_t t0 = WholeMinute(2001, 2, 3, 4, 5);
};

}  // namespace zip_tests
