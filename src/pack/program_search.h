// Finding an outside program from its bare name: first in the directory
// given with the name (else the current directory), then in each directory
// of PATH; in each directory as ".COM", ".EXE" and ".BAT", in that order.
// It takes nothing from the list's memory (what it holds is on the stack and
// the C heap), so it still works once the list has been handed back. Paths are
// held as long as the machine holds them (dos::PathCapacities): cut to DOS's
// lengths on DOS, skipped elsewhere when they do not fit.
#pragma once

#include "base/short_text.h"
#include "platform/dos.h"

namespace talypack {

// The directory as probed, with its "\", followed by the entry's name as the
// directory lists it; empty text when no candidate exists. Reports nothing.
ShortText FindProgram(dos::Machine& machine, const ShortText& name);

}  // namespace talypack
