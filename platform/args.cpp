// The pointer array of Arguments over its texts, the same on every system;
// where the texts come from is each system's (args_posix.cpp, args_win32.cpp).
#include "platform/args.h"

#include "platform/args_text.h"

namespace platform {

Arguments::Arguments(int argc, char** argv) : text_(argument_texts(argc, argv)) {
  for (std::string& t : text_) pointers_.push_back(t.data());
  pointers_.push_back(nullptr);
}

}  // namespace platform
