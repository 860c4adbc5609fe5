// A child program for the process runner's tests, the same on every host:
//   exit N              ends with exit code N
//   args FILE ARG...    writes each ARG to FILE as its length, ":" and bytes
//   stdin               reads its standard input to the end, then ends
//   sleep MS            sleeps MS milliseconds
//   late FILE MS        sleeps MS milliseconds, then writes FILE
//   tree FILE MS        starts "late FILE MS" as a child of its own and
//                       waits for it (a grandchild of the test)
// Copied under the name "arj" it is an archiver that never ends: whatever
// its arguments, it sleeps for a minute.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "platform/process.h"

namespace {

void Sleep(const char* ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
}

}  // namespace

int main(int argc, char** argv) {
  if (std::filesystem::path(argv[0]).stem() == "arj") {
    Sleep("60000");
    return 0;
  }
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
  if (mode == "args" && argc >= 3) {
    std::ofstream out(argv[2], std::ios::binary);
    for (int i = 3; i < argc; ++i) out << std::string(argv[i]).size() << ":" << argv[i];
    return 0;
  }
  if (mode == "stdin") {
    std::string all;
    for (std::string line; std::getline(std::cin, line);) all += line;
    return 0;
  }
  if (mode == "sleep" && argc == 3) {
    Sleep(argv[2]);
    return 0;
  }
  if (mode == "late" && argc == 4) {
    Sleep(argv[3]);
    std::ofstream(argv[2]) << "late";
    return 0;
  }
  if (mode == "tree" && argc == 4) {
#ifdef _WIN32
    HostProcessRunner runner;
    runner.Run({argv[0], "late", argv[2], argv[3]}, 60000);
#else
    // Through the shell, so that the grandchild stays in the child's group.
    const std::string command = std::string("'") + argv[0] + "' late '" + argv[2] + "' " + argv[3];
    return std::system(command.c_str()) == 0 ? 0 : 1;
#endif
    return 0;
  }
  return 2;
}
