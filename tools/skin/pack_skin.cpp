// skin-pack OUT.zip FILE...: packs the files into a new zip archive, each under its
// plain file name in the archive's root.
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: skin-pack OUT.zip FILE...\n");
    return 2;
  }
  int error = 0;
  ZipHandle archive(zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!archive) {
    std::fprintf(stderr, "skin-pack: cannot create %s (libzip error %d)\n", argv[1], error);
    return 1;
  }
  std::set<std::string> names;
  for (int i = 2; i < argc; ++i) {
    const std::string name = std::filesystem::path(argv[i]).filename().string();
    if (!names.insert(name).second) {
      std::fprintf(stderr, "skin-pack: %s given twice\n", name.c_str());
      return 1;
    }
    zip_source_t* source = zip_source_file(archive.get(), argv[i], 0, -1);  // -1: to the end
    if (source == nullptr) {
      std::fprintf(stderr, "skin-pack: cannot read %s\n", argv[i]);
      return 1;
    }
    // On success the archive owns the source; on failure it stays ours to free.
    if (zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      std::fprintf(stderr, "skin-pack: cannot add %s: %s\n", name.c_str(),
                   zip_strerror(archive.get()));
      return 1;
    }
  }
  if (zip_close(archive.get()) != 0) {
    std::fprintf(stderr, "skin-pack: cannot write %s: %s\n", argv[1], zip_strerror(archive.get()));
    return 1;
  }
  (void)archive.release();  // zip_close freed it
  return 0;
}
