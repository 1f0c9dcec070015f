// Peer: the same rearrangement as a plain C++ program: std::getline, a split
// into strings, and 64 KiB stdio buffers. Usage: rearrange_peer IN > OUT.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

bool IsNumber(const std::string& W) {
  for (char C : W)
    if (C < '0' || C > '9') return false;
  return true;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) return 2;
  static char InBuf[65536];
  static char OutBuf[65536];
  std::ifstream In;
  In.rdbuf()->pubsetbuf(InBuf, sizeof InBuf);
  In.open(Argv[1], std::ios::binary);
  if (!In) return 1;
  std::setvbuf(stdout, OutBuf, _IOFBF, sizeof OutBuf);
  std::string Line;
  std::string Clean;
  std::vector<std::string> Words;
  std::vector<std::string> Numbers;
  while (std::getline(In, Line)) {
    Clean.clear();
    for (char C : Line)
      if (C != '\r') Clean += C;
    Words.clear();
    Numbers.clear();
    std::size_t I = 0;
    const std::size_t N = Clean.size();
    while (I < N) {
      while (I < N && Clean[I] == ' ') ++I;
      std::size_t Start = I;
      while (I < N && Clean[I] != ' ') ++I;
      if (I > Start) {
        std::string W = Clean.substr(Start, I - Start);
        (IsNumber(W) ? Numbers : Words).push_back(std::move(W));
      }
    }
    bool AllSpaces = N > 0 && Clean.find_first_not_of(' ') == std::string::npos;
    bool TwoTrailing = N >= 2 && Clean[N - 1] == ' ' && Clean[N - 2] == ' ';
    if (AllSpaces || TwoTrailing) Numbers.emplace_back();
    for (const std::string& W : Words) {
      std::fwrite(W.data(), 1, W.size(), stdout);
      std::fputc(' ', stdout);
    }
    for (const std::string& W : Numbers) {
      std::fwrite(W.data(), 1, W.size(), stdout);
      std::fputc(' ', stdout);
    }
    std::fputs("\r\n", stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
