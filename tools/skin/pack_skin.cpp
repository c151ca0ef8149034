// skin-pack OUT.zip FILE...: packs the files into a new zip archive, each under its
// plain file name in the archive's root.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/skin/ZipWriter.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: skin-pack OUT.zip FILE...\n");
    return 2;
  }
  std::unique_ptr<skin::ZipWriter> archive = skin::ZipWriter::Create(argv[1]);
  if (!archive) {
    std::fprintf(stderr, "skin-pack: cannot create %s\n", argv[1]);
    return 1;
  }
  std::set<std::string> names;
  for (int i = 2; i < argc; ++i) {
    const std::string name = std::filesystem::path(argv[i]).filename().string();
    if (!names.insert(name).second) {
      std::fprintf(stderr, "skin-pack: %s given twice\n", name.c_str());
      return 1;
    }
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "skin-pack: cannot read %s\n", argv[i]);
      return 1;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    if (in.bad() || !archive->Add(name, bytes)) {
      std::fprintf(stderr, "skin-pack: cannot add %s\n", name.c_str());
      return 1;
    }
  }
  if (!archive->Close()) {
    std::fprintf(stderr, "skin-pack: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
