#include "base/console.h"

#include <charconv>
#include <cstring>

#include "base/exit_path.h"

namespace talypack {

void WriteText(Context& context, std::string_view text) {
  dos::Error error = context.machine.WriteConsole(text);
  // The console is gone, so there is nowhere to report this: the exit code
  // carries it.
  if (error != dos::kOk) EndRun(context, static_cast<std::uint8_t>(error));
}

void WriteNumber(Context& context, std::uint32_t number) {
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
  WriteText(context, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void WriteFlag(Context& context, bool value) { WriteText(context, value ? "TRUE" : "FALSE"); }

void EndLine(Context& context) { WriteText(context, "\r\n"); }

void WriteLine(Context& context, std::string_view text) {
  // One write per line where it fits, so a line arrives whole.
  char line[512];
  if (text.size() + 2 > sizeof line) {
    WriteText(context, text);
    EndLine(context);
    return;
  }
  std::memcpy(line, text.data(), text.size());
  line[text.size()] = '\r';
  line[text.size() + 1] = '\n';
  WriteText(context, std::string_view(line, text.size() + 2));
}

}  // namespace talypack
