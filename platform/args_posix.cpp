// The arguments as main received them: on these systems they are the bytes
// the caller passed, UTF-8 in any UTF-8 locale.
#include "platform/args_text.h"

namespace platform {

std::vector<std::string> argument_texts(int argc, char** argv) {
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) texts.emplace_back(argv[i] ? argv[i] : "");
  return texts;
}

}  // namespace platform
