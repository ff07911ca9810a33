#include "run/command_line.h"

#include "platform/dos.h"
#include "run/console_texts.h"

namespace talypack {

ShortText CmdLine;
ShortText SourceName;
ShortText ZipParms;
bool fLog = false;
bool fTPU = false;

namespace {

// Removes the first two characters of the switch when the text holds it.
bool TakeSwitch(ShortText& text, std::string_view switchText) {
  int at = TextFind(switchText, text);
  if (at == 0) return false;
  TextDelete(text, at, 2);
  return true;
}

}  // namespace

void ParseCommandLine() {
  dos::Machine& machine = dos::System();
  int count = machine.ParamCount();
  if (count == 0) Fail(kFailHelp);
  // Archiver parameters the host could not hand over whole would make a
  // wrong run: they are refused as too many, naming where they began.
  if (!machine.ParamsCarried()) {
    CmdLine = "--";
    Fail(kFailTooManyParameters);
  }

  CmdLine = machine.ParamStr(1);
  for (int i = 2; i <= count; ++i) {
    CmdLine = TextConcat({CmdLine, " ", machine.ParamStr(i)});
  }
  ZipParms = std::string_view();
  fLog = false;
  fTPU = false;

  // The quoted part is archiver text: cut it out before anything else.
  int q1 = TextFind("\"", CmdLine);
  if (q1 != 0) {
    TextDelete(CmdLine, q1, 1);
    int q2 = TextFind("\"", CmdLine);
    if (q2 == 0) Fail(kFailNoRightQuote);
    ZipParms = TextCopy(CmdLine, q1, q2 - q1);
    TextDelete(CmdLine, q1, q2 - q1 + 1);
  }

  UpperCaseText(CmdLine);
  for (int at = TextFind(" ", CmdLine); at != 0; at = TextFind(" ", CmdLine)) {
    TextDelete(CmdLine, at, 1);
  }

  if (TextFind("/H", CmdLine) != 0 || TextFind("/?", CmdLine) != 0) Fail(kFailHelp);
  fTPU = TakeSwitch(CmdLine, "/T");
  fLog = TakeSwitch(CmdLine, "/L");
  if (TextFind("/", CmdLine) != 0) Fail(kFailTooManyParameters);

  SourceName = CmdLine;
  if (SourceName.Empty()) Fail(kFailNoSourceName);
}

}  // namespace talypack
