// Console output: standard output, lines ended by CR LF (or by the line end
// the console line is given), numbers in plain decimal. The text of a line is
// held until the line ends and then written in one piece; a write that fails
// ends the run with the error number of the write as its exit code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "platform/dos.h"

namespace talypack {

void WriteText(Context& context, std::string_view text);
void WriteNumber(Context& context, std::uint32_t number);
void WriteFlag(Context& context, bool value);  // "TRUE" or "FALSE"
void EndLine(Context& context);
void WriteLine(Context& context, std::string_view text);  // the text, then the line end

// Writes the lines to standard error in one piece, each as "talypack: ",
// the line and CR LF, after every console line written so far; nothing for
// no lines. A failure is no failure of the run.
void WriteErrorLines(Context& context, const std::vector<std::string>& lines);

// Writes the text held of a line not ended yet, for a run that ends: the
// error of the write, without ending the run for it.
dos::Error WriteHeldText(Context& context);

// Has every line written so far reach the console (before the scan, before
// a child shares it); a failure ends the run as a failed line does.
void FlushConsole(Context& context);

}  // namespace talypack
