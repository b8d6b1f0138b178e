#pragma once

namespace rqv5 {

// The program: without arguments its window; `station --window` with a display
// the station's window over the station the command checked; any other
// arguments the command line. Returns the exit status.
int runProgram(int argc, char* argv[]);

} // namespace rqv5
