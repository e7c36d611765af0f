// The executable: everything lives in the subsystem libraries.
#include "frontend/entry.h"
#include "platform/args.h"

int main(int argc, char** argv) {
  platform::Arguments args(argc, argv);
  return frontend::run_main(args.argc(), args.argv());
}
