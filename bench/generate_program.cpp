// Writes a synthetic program of N units into a directory, and the list of
// the files the tool will read (the main source first) into a second file,
// one host name per line, for the `cat` baseline.
// Usage: generate_program DIR UNITS READ-LIST [SEED [deep|shallow]]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "pascal_source.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::cerr << "usage: generate_program DIR UNITS READ-LIST [SEED [deep|shallow]]\n";
    return 2;
  }
  std::filesystem::path dir = argv[1];
  int units = std::atoi(argv[2]);
  std::uint32_t seed =
      argc >= 5 ? static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)) : 1989u;
  std::string shapeName = argc == 6 ? argv[5] : "deep";
  if (shapeName != "deep" && shapeName != "shallow") {
    std::cerr << "generate_program: the shape is deep or shallow\n";
    return 2;
  }
  bench::Shape shape = shapeName == "shallow" ? bench::Shape::kShallow : bench::Shape::kDeep;
  if (units < 1 || units > 999999) {
    std::cerr << "generate_program: UNITS must be 1 to 999999\n";
    return 2;
  }
  std::filesystem::create_directories(dir);
  std::ofstream readList(argv[3], std::ios::binary);
  long files = 0, bytes = 0, readBytes = 0;
  bool ok = static_cast<bool>(readList);
  bench::GenerateProgram(units, seed, shape, [&](const bench::GeneratedFile& file) {
    std::ofstream out(dir / file.hostName, std::ios::binary);
    out << file.text;
    ok = ok && static_cast<bool>(out);
    ++files;
    bytes += static_cast<long>(file.text.size());
    if (file.fRead) {
      readList << (dir / file.hostName).string() << '\n';
      readBytes += static_cast<long>(file.text.size());
    }
  });
  readList.close();
  if (!ok || !readList) {
    std::cerr << "generate_program: cannot write the files\n";
    return 1;
  }
  std::printf("%d units: %ld files, %ld bytes, %ld bytes read by the tool\n", units, files, bytes,
              readBytes);
  return 0;
}
