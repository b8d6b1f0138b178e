#pragma once

namespace rqv5::cli {

// Exit statuses of the command line.
enum ExitStatus : int {
    ExitSuccess = 0,
    ExitFailure = 1,       // a radio did not complete
    ExitUsage = 2,         // a bad argument or a refused image file; no port was opened
    ExitInterrupted = 130, // Ctrl-C or SIGTERM
};

// Runs `rqv5flash COMMAND ...` without a window: creates the QCoreApplication,
// parses the arguments GNU style and returns the exit status. main() calls it
// whenever the program is given arguments.
int runCommandLine(int argc, char* argv[]);

} // namespace rqv5::cli
