#include "base/console.h"

#include <charconv>
#include <cstring>
#include <new>

#include "base/exit_path.h"

namespace talypack {

namespace {

// The console is gone, so there is nowhere to report a failure: the exit
// code carries it.
void EndOnFailure(Context& context, dos::Error error) {
  if (error != dos::kOk) CutRunShort(context, static_cast<std::uint8_t>(error));
}

void WriteOrEnd(Context& context, std::string_view bytes) {
  EndOnFailure(context, context.machine.WriteConsole(bytes));
}

// The held text, taken out of the line: a run that ends while it is being
// written must not write it a second time.
std::string_view TakeHeldText(ConsoleLine& line) {
  std::string_view held(line.bytes, line.size);
  line.size = 0;
  return held;
}

void Hold(Context& context, std::string_view text) {
  ConsoleLine& line = context.consoleLine;
  if (line.size + text.size() > ConsoleLine::kCapacity) {
    // Longer than any line the tool makes: written in order as it comes.
    WriteOrEnd(context, TakeHeldText(line));
    WriteOrEnd(context, text);
    return;
  }
  std::memcpy(line.bytes + line.size, text.data(), text.size());
  line.size += text.size();
}

}  // namespace

void WriteText(Context& context, std::string_view text) { Hold(context, text); }

void WriteNumber(Context& context, std::uint32_t number) {
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
  WriteText(context, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void WriteFlag(Context& context, bool value) { WriteText(context, value ? "TRUE" : "FALSE"); }

void EndLine(Context& context) {
  Hold(context, context.consoleLine.end);
  WriteOrEnd(context, TakeHeldText(context.consoleLine));
}

void WriteLine(Context& context, std::string_view text) {
  WriteText(context, text);
  EndLine(context);
}

void WriteErrorLines(Context& context, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string bytes;
  try {
    for (const std::string& line : lines) bytes.append("talypack: ").append(line).append("\r\n");
  } catch (const std::bad_alloc&) {
    // No room to gather them: the same bytes go out piece by piece.
    for (const std::string& line : lines) {
      for (std::string_view piece :
           {std::string_view("talypack: "), std::string_view(line), std::string_view("\r\n")}) {
        context.machine.WriteStandardError(piece);
      }
    }
    return;
  }
  context.machine.WriteStandardError(bytes);
}

void FlushConsole(Context& context) { EndOnFailure(context, context.machine.FlushConsole()); }

dos::Error WriteHeldText(Context& context) {
  if (context.consoleLine.size == 0) return dos::kOk;
  return context.machine.WriteConsole(TakeHeldText(context.consoleLine));
}

}  // namespace talypack
