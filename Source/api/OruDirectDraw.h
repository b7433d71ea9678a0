// Direct drawing of a host text engine's elements (_ORUPDF_ORUTEXEC).
#pragma once

#include <cstdint>

#include "api/OruT2PDFDLL.h"

// Draws one element of the command record on the current page at the page's fixed scale;
// rect holds Left, Top, Right, Bottom in host units. Raises TOruError on failure; the fixed
// scale is taken off again on every path.
void OruDrawHostElement(TOruEngineHandle& handle, TOruDrawCommand& command, const int32_t* rect, const char* text);
