// What the whole-run checks take for the tool's own console output: the
// settings echo repeats the archiver parameters as typed, so text that looks
// like a hint may stand there without any hint reaching the console.
#include "support/settings_echo.h"

#include <gtest/gtest.h>

#include <string>

#include "support/simulated_dos.h"
#include "support/whole_run.h"

namespace dos::sim {
namespace {

TEST(SettingsEcho, ParametersThatLookLikeAHintAreLeftOut) {
  SimulatedDos machine;
  machine.AddFile("C:\\MAIN.PAS", "{$L ASM}\r\n");
  machine.SetCommandTail(" MAIN /L \"talypack: ASM.OBJ <<< talypack: x\"");
  ASSERT_EQ(RunWholeTool(machine), 0);
  ASSERT_EQ(machine.ErrorLines().front(), "talypack: ASM.OBJ ({$L} in MAIN.PAS) is missing");

  const std::string& console = machine.ConsoleBytes();
  ASSERT_NE(console.find("ZIP parms : talypack: ASM.OBJ <<< talypack: x<<<\r\n"),
            std::string::npos);
  const std::string written = WithoutEchoedSettings(console);
  EXPECT_EQ(written.find("talypack: "), std::string::npos) << written;
  EXPECT_NE(written.find("\r\nZIP parms : <<<\r\nfLog      : TRUE\r\n"), std::string::npos);
}

TEST(SettingsEcho, WhatTheToolWritesItselfIsKept) {
  struct Case {
    const char* console;
    const char* written;
  };
  const Case cases[] = {
      {"SOURCE    : MAIN.PAS<<<\r\nZipName   : MAIN<<<\r\n",
       "SOURCE    : <<<\r\nZipName   : <<<\r\n"},
      {"ZIP parms : talypack: a <<< b<<<\r\n", "ZIP parms : <<<\r\n"},
      // A console that failed in the middle of the echo.
      {"ZIP parms : talypack: a", "ZIP parms : "},
      {"ZIP parms : <<<\r\ntalypack: X.OBJ is missing\r\n",
       "ZIP parms : <<<\r\ntalypack: X.OBJ is missing\r\n"},
      {"PROCESSING: MAIN.PAStalypack: late\r\n", "PROCESSING: MAIN.PAStalypack: late\r\n"},
      {" ZIP parms : talypack: \r\n", " ZIP parms : talypack: \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.console);
    EXPECT_EQ(WithoutEchoedSettings(c.console), c.written);
  }
}

}  // namespace
}  // namespace dos::sim
