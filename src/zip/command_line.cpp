/*
 * Turns argument strings into Settings, and fits the memory budget and worker count to limits the
 * caller supplies. ParseCommandLine walks the arguments once and hands those starting with '-' to
 * ReadOption, which fills the same Settings; actionGiven carries a chosen action from one option
 * argument to the next. The first error ends the parse with its text in the result and fOk still
 * false. The budget functions share no state with the parser.
 */
#include "zip/command_line.h"

#include <algorithm>
#include <string_view>

#include "platform/dos_rules.h"

namespace talyzip {
namespace {

const char* ActionLetterName(Action action) {
  switch (action) {
    case Action::kAdd: return "-a";
    case Action::kUpdate: return "-u";
    case Action::kFreshen: return "-f";
    case Action::kDelete: return "-d";
    case Action::kView: return "-v";
  }
  return "?";
}

// Reads one option argument ("-ex", "-rp", ...) into the settings. Two
// different actions are refused rather than one silently winning: "-a -d"
// could otherwise delete what the user meant to add.
bool ReadOption(std::string_view option, Settings& settings, bool& actionGiven,
                std::string& error) {
  // A lone "-" has no letter, so the loop below would accept it without effect.
  if (option.size() < 2) {
    error = "unknown option \"" + std::string(option) + "\"";
    return false;
  }
  for (std::size_t i = 1; i < option.size(); ++i) {
    const char letter = option[i];
    Action action{};
    bool isAction = true;
    switch (letter) {
      case 'a':
      case 'A': action = Action::kAdd; break;
      case 'u':
      case 'U': action = Action::kUpdate; break;
      case 'f':
      case 'F': action = Action::kFreshen; break;
      case 'd':
      case 'D': action = Action::kDelete; break;
      case 'v':
      case 'V': action = Action::kView; break;
      default: isAction = false;
    }
    if (isAction) {
      // Repeating one action passes, as in "-a -a". The flag is needed because settings.action
      // already holds kAdd before any option is read.
      if (actionGiven && settings.action != action) {
        error = std::string("options ") + ActionLetterName(settings.action) + " and " +
                ActionLetterName(action) + " cannot be combined";
        return false;
      }
      settings.action = action;
      actionGiven = true;
      continue;
    }
    switch (letter) {
      case 'p':
      case 'P': settings.fPaths = true; continue;
      case 'r':
      case 'R': settings.fRecurse = true; continue;
      case 'e':
      case 'E': {
        // The letter after 'e' belongs to it: "-uex" is u, then e with x. At the end of the
        // argument kind is a null character, which the default case refuses.
        const char kind = i + 1 < option.size() ? option[i + 1] : '\0';
        switch (kind) {
          case 'x':
          case 'X': settings.level = kLevelMaximum; break;
          case 'n':
          case 'N': settings.level = kLevelNormal; break;
          case 'f':
          case 'F': settings.level = kLevelFast; break;
          case 's':
          case 'S': settings.level = kLevelSuperFast; break;
          case '0': settings.level = kLevelStored; break;
          default:
            error = "unknown option \"" + std::string(option) +
                    "\" (compression is -ex, -en, -ef, -es or -e0)";
            return false;
        }
        // Steps past the compression letter; otherwise the f of "-ef" would be read again, as
        // freshen.
        ++i;
        continue;
      }
      default: error = "unknown option \"" + std::string(option) + "\""; return false;
    }
  }
  return true;
}

}  // namespace

std::string WithZipExtension(const std::string& name) {
  // The search starts at the last part, so "V1.2\OUT" becomes "V1.2\OUT.ZIP", while "OUT." keeps
  // its name.
  if (name.find('.', dos::LastPartStart(name)) != std::string::npos) return name;
  return name + ".ZIP";
}

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
  ParseResult result;
  Settings& settings = result.settings;
  bool actionGiven = false;
  bool zipNameGiven = false;
  for (const std::string& argument : arguments) {
    if (!argument.empty() && argument[0] == '-') {
      if (!ReadOption(argument, settings, actionGiven, result.error)) return result;
    } else if (argument.empty()) {
      continue;
    } else if (!zipNameGiven) {
      // Tested before '@', so the first argument that is not an option is the zip name even if it
      // begins with '@'.
      settings.zipName = WithZipExtension(argument);
      zipNameGiven = true;
    } else if (argument[0] == '@') {
      if (argument.size() == 1) {
        result.error = "\"@\" without a list file name";
        return result;
      }
      settings.listFiles.push_back(argument.substr(1));
    } else {
      settings.names.push_back(argument);
    }
  }
  if (!zipNameGiven) {
    result.error = "no zip file name";
    return result;
  }
  result.fOk = true;
  return result;
}

std::uint64_t MemoryBudget(const char* value, std::string& warning) {
  if (value == nullptr) return kDefaultMemoryBudget;
  const std::string_view text(value);
  std::uint64_t mebibytes = 0;
  // Seven digits at most keep the final shift in range: 9999999 MiB is below 2 to the power 44
  // bytes. Other text may wrap mebibytes in the loop, but ok stays false once cleared and the
  // value is dropped.
  bool ok = !text.empty() && text.size() <= 7;
  for (const char c : text) {
    ok = ok && c >= '0' && c <= '9';
    mebibytes = mebibytes * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (!ok || mebibytes == 0) {
    warning = "TALYZIP_MEMORY=" + std::string(text) +
              " is not a number of MiB from 1 on; the default " +
              std::to_string(kDefaultMemoryBudget >> 20) + " is used";
    return kDefaultMemoryBudget;
  }
  return mebibytes << 20;
}

std::uint64_t BudgetWithin(std::uint64_t budget, std::uint64_t memoryLimit) {
  // The floor is applied last and so wins over the quarter: a limit of 128 MiB cuts a 64 MiB
  // budget to 32 MiB, but a limit of 2 MiB gives 1 MiB, not 512 KiB.
  return std::max<std::uint64_t>(std::min(budget, memoryLimit / 4), 1ull << 20);
}

unsigned WorkersWithin(std::uint64_t memoryLimit, std::uint64_t workerBytes) {
  if (memoryLimit == UINT64_MAX) return kAnyNumberOfWorkers;
  // With a limit of 256 MiB and 10 MiB a worker, 64 / 10 gives 6. workerBytes must not be zero.
  // Clamping in 64 bits first keeps the cast from cutting off high bits.
  return static_cast<unsigned>(
      std::clamp<std::uint64_t>(memoryLimit / 4 / workerBytes, 1, kAnyNumberOfWorkers));
}

const char* UsageText() {
  return "usage: talyzip [options] zipfile [@listfile ...] [files ...]\n"
         "  -a   add files, replacing entries of the same name (default)\n"
         "  -u   update: add new files, replace entries older than the file\n"
         "  -f   freshen: replace entries older than the file, add nothing\n"
         "  -d   delete the named entries\n"
         "  -v   view the entries of the archive\n"
         "  -ex -en -ef -es -e0   compression: maximum, normal, fast, super-fast, stored\n"
         "  -p   store the relative paths given\n"
         "  -r   recurse into directories\n";
}

}  // namespace talyzip
