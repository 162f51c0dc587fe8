// ov_wwwpack: the build's host tool that packs the web interface's source folder into
// www.dat. usage: ov_wwwpack <www folder> <output file>
#include <cstdio>
#include <string>

#include "web/TWwwPacker.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <www folder> <output file>\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!ov::TWwwPacker::Pack(argv[1], argv[2], &error)) {
    std::fprintf(stderr, "ov_wwwpack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
