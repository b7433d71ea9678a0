// The debugger-output channel: a process-wide hook the host may install; silent by default.
#pragma once

#include <string>

#include "Quov200A.h"

void OruSetDebugOutput(TOruDebugOutput output, void* userData);
// Hands text to the installed hook, if any.
void OruDebugOutput(const std::string& text);
