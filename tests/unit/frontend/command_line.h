// Runs the second pass over a command line given as strings, for the tests
// of the run options.
#pragma once

#include <string>
#include <vector>

#include "frontend/options.h"

namespace frontend {

class CommandLine {
 public:
  // The arguments after the program name.
  RunOptions parse(std::vector<std::string> args) {
    args.insert(args.begin(), "vornminer");
    storage_ = args;
    argv_.clear();
    for (auto& a : storage_) argv_.push_back(a.data());
    return parse_run_options(static_cast<int>(argv_.size()), argv_.data());
  }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> argv_;
};

}  // namespace frontend
