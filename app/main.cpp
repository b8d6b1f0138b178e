#include "program.h"

int main(int argc, char* argv[]) {
    return rqv5::runProgram(argc, argv);
}
