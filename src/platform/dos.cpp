/*
 * Keeps one unowned machine pointer; Install must run before System dereferences it.
 */
#include "platform/dos.h"

namespace dos {

namespace {
Machine* installed = nullptr;
}  // namespace

Machine& System() { return *installed; }

void Install(Machine* machine) { installed = machine; }

}  // namespace dos
