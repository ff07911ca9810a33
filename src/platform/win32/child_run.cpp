#include "platform/win32/child_run.h"

#include <string>

#include "platform/win32/host_errors.h"
#include "platform/win32/oem_text.h"
#include "platform/win32/windows_api.h"

namespace dos::win32 {

int DosExitStatus(unsigned long exitCode) {
  constexpr unsigned long kErrorSeverity = 0xC0000000;
  if ((exitCode & kErrorSeverity) == kErrorSeverity) return kKilled;
  return exitCode > 255 ? 255 : static_cast<int>(exitCode);
}

Error RunChild(std::string_view program, std::string_view tail, int& exitStatus) {
  std::wstring application = WideFromOem(program);
  std::wstring commandLine = L"\"" + application + L"\"";
  if (!tail.empty() && static_cast<unsigned char>(tail.front()) > 32) commandLine += L' ';
  commandLine += WideFromOem(tail);

  // Windows refuses a directory with access denied; wine says invalid handle.
  DWORD attributes = GetFileAttributesW(application.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return kAccessDenied;
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Only inheritable handles pass, which the tool's own files are not: the
  // child gets the console (or the pipe) the tool writes to.
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return StartError(GetLastError());
  }
  CloseHandle(process.hThread);
  DWORD exitCode = 0;
  bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  if (!ended) return kGeneralFailure;
  exitStatus = DosExitStatus(exitCode);
  return kOk;
}

}  // namespace dos::win32
