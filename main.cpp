// The executable: everything lives in the subsystem libraries.
#include "frontend/entry.h"

int main(int argc, char** argv) { return frontend::run_main(argc, argv); }
