// <windows.h> for the layer's files: without the macro that would rename
// the machine's WriteConsole to WriteConsoleA or WriteConsoleW wherever both
// meet.
#pragma once

#include <windows.h>

#undef WriteConsole
