// Inside the Windows platform files only: text between the UTF-8 the rest of
// the program keeps and the UTF-16 the system's wide functions take.
#pragma once

#include <string>

namespace platform {

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::wstring widen(const char* text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(const wchar_t* text);

}  // namespace platform
