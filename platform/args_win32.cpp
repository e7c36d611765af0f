// The arguments from the UTF-16 command line, split the way the C runtime
// splits it (CommandLineToArgvW), each turned into UTF-8.
#include <windows.h>
#include <shellapi.h>

#include "platform/args_text.h"
#include "platform/wide_text_win32.h"

namespace platform {

std::vector<std::string> argument_texts(int argc, char** argv) {
  std::vector<std::string> texts;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr && count == argc) {
    for (int i = 0; i < count; ++i) texts.push_back(narrow(wide[i]));
  } else {
    // The system could not split it as the runtime did: the runtime's texts.
    for (int i = 0; i < argc; ++i) texts.emplace_back(argv[i] ? argv[i] : "");
  }
  if (wide != nullptr) LocalFree(wide);
  return texts;
}

}  // namespace platform
