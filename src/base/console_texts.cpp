/*
 * Writes the banner, the usage text and the closing notice line by line through the console's held
 * line, and builds the run's error exit from them. Fail sets one message line between the usage
 * text and the notice, sends the hint to standard error after both, and leaves through EndRun, so
 * it never returns. A console write that fails on the way ends the run inside the writing call:
 * the remaining texts are not written, and the write's error replaces the code given to Fail.
 */
#include "base/console_texts.h"

#include "base/console.h"
#include "base/exit_path.h"

namespace talypack {

void ShowBanner(Context& context) {
  WriteLine(context, BannerTitle);
  WriteLine(context, " Copyright (c) 1993-2026 Quellmark. All rights reserved.");
  WriteLine(context, " Written by the Quellmark utilities team.");
  EndLine(context);
}

void ShowUsage(Context& context) {
  WriteLine(context, "USAGE: TALYPACK sourcefilename [/T] [/H|/?] [/L] [\"zip parms\"]");
  WriteLine(context, "       sourcefilename = file to process and MUST be specified.");
  WriteLine(context, "       [/H|/?]        = show help only.");
  WriteLine(context, "       [/T]           = include TPU files.");
  WriteLine(context, "       [/L]           = show (log) files which will be processed.");
  WriteLine(context, "       [\"zip parms\"]  = parameters to pass to PKZIP.");
  EndLine(context);
  WriteLine(context, "Additional files may be included by adding the line(s)");
  WriteLine(context, "{TALLYPACK INCLUDE: xxxxxx,xxxxxx,xxxx} to your source file(s)");
  EndLine(context);
}

void ShowNotice(Context& context) {
  // WriteText only holds its piece until a line ends, so these three calls reach the console as
  // one line.
  WriteText(context, "If you have found this utility of benefit, please send ");
  WriteText(context, ContributionAmount);
  WriteLine(context, " to:");
  WriteLine(context, "   Quellmark");
  WriteLine(context, "   Postfach 12 04");
  WriteLine(context, "   Lindenstrasse 7, 35037 Marburg");
  EndLine(context);
  WriteLine(context, "Write to the above address if you would like more information about");
  WriteLine(context, "other available utilities, licensing or availability of compiled");
  WriteLine(context, "code for inclusion in your own programs.");
}

void Fail(Context& context, std::uint8_t code, std::string_view hint) {
  ShowUsage(context);
  switch (code) {
    case kFailHelp: WriteLine(context, "TALYPACK: Show help only!"); break;
    case kFailNoRightQuote: WriteLine(context, "TALYPACK: No right quote (\") entered!"); break;
    case kFailTooManyParameters:
      WriteText(context, "TALYPACK: Too many parameters, s=");
      WriteText(context, context.settings.CmdLine);
      WriteLine(context, "!");
      break;
    case kFailNoSourceName: WriteLine(context, "TALYPACK: MUST specify source file name!"); break;
    case kFailIOErr:
      WriteText(context, "TALYPACK: IOErr of ");
      // Read from the context, not passed in: IOErr must still hold the failed operation's number
      // when Fail is called.
      WriteNumber(context, context.IOErr);
      WriteLine(context, " encountered!");
      break;
    case kFailNoArchiver:
      WriteLine(context, "TALYPACK: PKZIP.EXE not found in directory or path!");
      break;
    // A code without a message line still gets the usage text and the notice, and is still the
    // exit code.
    default: break;
  }
  ShowNotice(context);
  if (!hint.empty()) WriteErrorLines(context, {std::string(hint)});
  EndRun(context, code);
}

}  // namespace talypack
