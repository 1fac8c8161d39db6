#pragma once
// UTF-8 names to the system's wide characters and back, and the system's
// error codes as the errno values the rest of the program reports.

#include <string>
#include <windows.h>

namespace zarn::platform::win32 {

std::wstring Wide(const std::string& text);
std::string Narrow(const wchar_t* text, int length = -1);
inline std::string Narrow(const std::wstring& text) { return Narrow(text.c_str(), static_cast<int>(text.size())); }
// `path` with forward slashes and no separator at its end (but for a drive's root).
std::string Slashed(std::string path);

// The errno value for a system error code.
int ReasonOf(DWORD error);
// Notes the reason of the last failed system call; returns false.
bool NoteLastError();

// The system handle behind a descriptor, or INVALID_HANDLE_VALUE.
HANDLE HandleOf(int fd);
// Opens `path` as a descriptor with the given access, share-all (a file may
// be renamed or deleted while open, as on POSIX), and disposition; -1 with the
// reason noted on failure.
int OpenDescriptorFor(const std::string& path, DWORD access, DWORD disposition, DWORD attributes, int crtFlags);

// Seconds and nanoseconds since 1970 from a FILETIME, and back.
void FromFileTime(const FILETIME& time, std::int64_t& seconds, long& nanoseconds);
FILETIME ToFileTime(std::int64_t seconds, long nanoseconds);

} // namespace zarn::platform::win32
