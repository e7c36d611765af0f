// Inside the platform library: the program's argument texts in UTF-8, one
// implementation per system, for Arguments (args.cpp).
#pragma once

#include <string>
#include <vector>

namespace platform {

std::vector<std::string> argument_texts(int argc, char** argv);

}  // namespace platform
