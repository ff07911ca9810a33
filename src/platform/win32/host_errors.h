// Windows error codes as the DOS error numbers the tool reports.
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace dos::win32 {

// For opening, creating, erasing and searching by name.
Error NameError(std::uint32_t code);
// For a read on an open handle.
Error ReadError(std::uint32_t code);
// For a write on an open handle, or its close: bytes that could not all be
// written are 101 unless a device tells more.
Error WriteError(std::uint32_t code);
// For starting a program.
Error StartError(std::uint32_t code);

}  // namespace dos::win32
