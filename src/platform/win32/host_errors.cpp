/*
 * Sorts Windows error codes into DOS errors by the kind of call that failed. Name, read and write
 * errors first go through one shared table of device conditions, and only what it does not know is
 * judged by the call. Start errors pick out bad program formats and leave the rest to the name
 * table.
 */
#include "platform/win32/host_errors.h"

#include "platform/win32/windows_api.h"

namespace dos::win32 {

namespace {

// What a device or a volume reports, the same for every kind of call.
bool DeviceError(DWORD code, Error& error) {
  switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: error = kWriteIncomplete; return true;
    case ERROR_WRITE_PROTECT: error = kWriteProtected; return true;
    case ERROR_NOT_READY: error = kDriveNotReady; return true;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: error = kNotEnoughMemory; return true;
    case ERROR_INVALID_HANDLE: error = kInvalidHandle; return true;
    default: return false;
  }
}

}  // namespace

Error NameError(std::uint32_t code) {
  Error error = kOk;
  if (DeviceError(code, error)) return error;
  switch (code) {
    // Kept apart from a missing path because the directory search turns this one into "no more
    // files".
    case ERROR_FILE_NOT_FOUND: return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_CANT_RESOLVE_FILENAME: return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CURRENT_DIRECTORY: return kAccessDenied;
    default: return kGeneralFailure;
  }
}

Error ReadError(std::uint32_t code) {
  Error error = kOk;
  if (DeviceError(code, error)) return error;
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION: return kAccessDenied;
    // End of file is not handled here: the machine's ReadFile catches it before asking.
    default: return kGeneralFailure;
  }
}

Error WriteError(std::uint32_t code) {
  Error error = kOk;
  if (DeviceError(code, error)) return error;
  return kWriteIncomplete;
}

Error StartError(std::uint32_t code) {
  switch (code) {
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_BAD_FORMAT: return kInvalidFormat;
    // A missing program is thus reported like any missing file.
    default: return NameError(code);
  }
}

}  // namespace dos::win32
