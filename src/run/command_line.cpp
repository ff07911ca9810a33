#include "run/command_line.h"

#include "base/console_texts.h"
#include "pack/directory_search.h"
#include "platform/dos_rules.h"

namespace talypack {

namespace {

// A source named with "/" between its folders (as a POSIX shell would
// complete it) reads as a switch: when the name with "\" is a file, the
// hint says how to name it, and better, where to run the tool from.
std::string SlashedSourceHint(Context& context, const ShortText& cmdLine) {
  std::string name(cmdLine.View());
  std::size_t slash = name.find('/');
  if (slash == 0 || slash == std::string::npos) return "";
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  ShortText path;
  path = name;
  PathParts parts = SplitPath(path);
  if (parts.Ext.Empty()) path = TextConcat({path, ".PAS"});
  if (!EntryExists(context.machine, path)) return "";
  std::string dir = parts.Dir.Str();
  dir.pop_back();
  std::string typed = name.substr(dos::LastPartStart(name));
  // A POSIX shell takes a bare backslash for itself: there the name is quoted.
  return "a folder is written with \\ here ('" + name +
         "' to a POSIX shell); better, run talypack " + typed + " from " + dir;
}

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
  if (TextFind("/", cmdLine) != 0) {
    Fail(context, kFailTooManyParameters, SlashedSourceHint(context, cmdLine));
  }

  settings.SourceName = cmdLine;
  if (settings.SourceName.Empty()) Fail(context, kFailNoSourceName);
}

}  // namespace talypack
