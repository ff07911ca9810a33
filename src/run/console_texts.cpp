/*
 * Prints the banner, the usage text and the closing notice, and ends a failed run with a message.
 * Fail ties them together: it shows the usage text, one message line picked by its code and the
 * notice, then hands the code to EndRun. Two of the messages read shared state, CmdLine and IOErr,
 * so a caller sets these before it calls Fail.
 */
#include "run/console_texts.h"

#include "run/command_line.h"
#include "run/console.h"
#include "run/exit_path.h"

namespace talypack {

std::uint16_t IOErr = 0;

void ShowBanner() {
  WriteLine(BannerTitle);
  WriteLine(" Copyright (c) 1993-2026 Quellmark. All rights reserved.");
  WriteLine(" Written by the Quellmark utilities team.");
  EndLine();
}

void ShowUsage() {
  WriteLine("USAGE: TALYPACK sourcefilename [/T] [/H|/?] [/L] [\"zip parms\"]");
  WriteLine("       sourcefilename = file to process and MUST be specified.");
  WriteLine("       [/H|/?]        = show help only.");
  WriteLine("       [/T]           = include TPU files.");
  WriteLine("       [/L]           = show (log) files which will be processed.");
  WriteLine("       [\"zip parms\"]  = parameters to pass to PKZIP.");
  EndLine();
  WriteLine("Additional files may be included by adding the line(s)");
  WriteLine("{TALLYPACK INCLUDE: xxxxxx,xxxxxx,xxxx} to your source file(s)");
  EndLine();
}

void ShowNotice() {
  WriteText("If you have found this utility of benefit, please send ");
  WriteText(ContributionAmount);
  WriteLine(" to:");
  WriteLine("   Quellmark");
  WriteLine("   Postfach 12 04");
  WriteLine("   Lindenstrasse 7, 35037 Marburg");
  EndLine();
  WriteLine("Write to the above address if you would like more information about");
  WriteLine("other available utilities, licensing or availability of compiled");
  WriteLine("code for inclusion in your own programs.");
}

void Fail(std::uint8_t code) {
  ShowUsage();
  switch (code) {
    case kFailHelp: WriteLine("TALYPACK: Show help only!"); break;
    case kFailNoRightQuote: WriteLine("TALYPACK: No right quote (\") entered!"); break;
    case kFailTooManyParameters:
      WriteText("TALYPACK: Too many parameters, s=");
      WriteText(CmdLine);
      WriteLine("!");
      break;
    case kFailNoSourceName: WriteLine("TALYPACK: MUST specify source file name!"); break;
    // The number shown is the error, not the exit code: with IOErr at 3 the line reads "IOErr of
    // 3", while the run ends with 5.
    case kFailIOErr:
      WriteText("TALYPACK: IOErr of ");
      WriteNumber(IOErr);
      WriteLine(" encountered!");
      break;
    case kFailNoArchiver: WriteLine("TALYPACK: PKZIP.EXE not found in directory or path!"); break;
    // A code without a message still gets the usage text, the notice and its own exit code.
    default: break;
  }
  ShowNotice();
  EndRun(code);
}

}  // namespace talypack
