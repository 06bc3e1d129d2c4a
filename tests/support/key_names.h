#pragma once
// Readable key events in test failures: "ctrlLeft+ctrl", "char 49 released".

#include <ostream>

#include "console/keys/key_event.h"

namespace console {
void PrintTo(const KeyEvent& k, std::ostream* os);
}  // namespace console
