#include "run/command_line.h"

#include "base/console_texts.h"

namespace talypack {

namespace {

// Removes the first two characters of the switch when the text holds it.
bool TakeSwitch(ShortText& text, std::string_view switchText) {
  int at = TextFind(switchText, text);
  if (at == 0) return false;
  TextDelete(text, at, 2);
  return true;
}

}  // namespace

void ParseCommandLine(Context& context) {
  dos::Machine& machine = context.machine;
  Settings& settings = context.settings;
  ShortText& cmdLine = settings.CmdLine;
  ShortText& zipParms = settings.ZipParms;
  int count = machine.ParamCount();
  if (count == 0) Fail(context, kFailHelp);
  // Archiver parameters the host could not hand over whole would make a
  // wrong run: they are refused as too many, naming where they began.
  if (!machine.ParamsCarried()) {
    cmdLine = "--";
    Fail(context, kFailTooManyParameters);
  }

  cmdLine = machine.ParamStr(1);
  for (int i = 2; i <= count; ++i) {
    cmdLine = TextConcat({cmdLine, " ", machine.ParamStr(i)});
  }
  zipParms = std::string_view();
  settings.fLog = false;
  settings.fTPU = false;

  // The quoted part is archiver text: cut it out before anything else.
  int q1 = TextFind("\"", cmdLine);
  if (q1 != 0) {
    TextDelete(cmdLine, q1, 1);
    int q2 = TextFind("\"", cmdLine);
    if (q2 == 0) Fail(context, kFailNoRightQuote);
    zipParms = TextCopy(cmdLine, q1, q2 - q1);
    TextDelete(cmdLine, q1, q2 - q1 + 1);
  }

  UpperCaseText(cmdLine);
  RemoveSpaces(cmdLine);

  if (TextFind("/H", cmdLine) != 0 || TextFind("/?", cmdLine) != 0) Fail(context, kFailHelp);
  settings.fTPU = TakeSwitch(cmdLine, "/T");
  settings.fLog = TakeSwitch(cmdLine, "/L");
  if (TextFind("/", cmdLine) != 0) Fail(context, kFailTooManyParameters);

  settings.SourceName = cmdLine;
  if (settings.SourceName.Empty()) Fail(context, kFailNoSourceName);
}

}  // namespace talypack
