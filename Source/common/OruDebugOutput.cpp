// The debugger-output channel: a process-wide hook the host may install; silent by default.
#include "common/OruDebugOutput.h"

#include <mutex>

namespace
{
std::mutex gLock;
TOruDebugOutput gOutput = nullptr;
void* gUserData = nullptr;
}

void OruSetDebugOutput(TOruDebugOutput output, void* userData)
{
    const std::lock_guard<std::mutex> lock(gLock);
    gOutput = output;
    gUserData = userData;
}

void OruDebugOutput(const std::string& text)
{
    TOruDebugOutput output;
    void* userData;
    {
        const std::lock_guard<std::mutex> lock(gLock);
        output = gOutput;
        userData = gUserData;
    }
    if (output)
        output(userData, text.c_str());
}
