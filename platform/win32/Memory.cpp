/*
 * Reports the physical memory available now, in bytes, or 0 when the system does not say.
 */
#include "platform/Memory.h"

#include <windows.h>

namespace zarn::platform {

std::uint64_t AvailableMemory()
{
    MEMORYSTATUSEX status {};
    // GlobalMemoryStatusEx fails unless the size is filled in first.
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}

} // namespace zarn::platform
