// Archives come with the game's data and may be damaged or made by hand:
// any bytes as <folder>.dat must read as a clear failure or as content
// inside the archive, and the folder walk must list them without harm.
#include "platform/fs/Path.h"
#include "toveSDK/frame/File.h"
#include "toveSDK/frame/FolderWalk.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const std::string& Folder() {
  static std::string folder = [] {
    std::string made;
    if (!platform::fs::MakeTemporaryFolder("tove_fuzz_archive_", made)) std::abort();
    static std::string native = platform::fs::ToNativePath(made, false);
    std::atexit([] { std::filesystem::remove_all(native); });
    return made;
  }();
  return folder;
}

// The archive's bytes live in a memory file; <folder>\etc.dat is a link to
// it made once, so the reader opens the archive by name as the game does
// while no input is ever written to a disk.
int ArchiveImage() {
  static const int fd = [] {
    const int f = memfd_create("tove-archive-fuzz", 0);
    if (f < 0) std::abort();
    const std::string link = platform::fs::ToNativePath(Folder() + "\\etc.dat", false);
    if (symlink(("/proc/self/fd/" + std::to_string(f)).c_str(), link.c_str()) != 0) std::abort();
    return f;
  }();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ArchiveImage();
  if (ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) std::abort();

  // The first entry's name, so the lookup reaches the member itself.
  std::string first = "x.bmp";
  if (size >= 12 + 32) {
    size_t n = 0;
    while (n < 32 && data[12 + n] != 0) ++n;
    first.assign(reinterpret_cast<const char*>(data + 12), n);
  }
  for (const std::string& name : {first, std::string("missing.txt")}) {
    CFile f;
    int rc = f.Read(Folder() + "\\etc\\" + name);
    if (rc == 0) {
      // Every content byte and the terminating NUL must be readable.
      const volatile char* p = static_cast<const char*>(f.GetMemory());
      unsigned sum = 0;
      for (DWORD i = 0; i <= f.GetSize(); ++i) sum += static_cast<unsigned char>(p[i]);
      if (p[f.GetSize()] != 0) std::abort();
      (void)sum;
      char line[64];
      int guard = 0;
      while (f.ReadLine(line, sizeof line) != 1 && ++guard < 100000) {
      }
    } else if (f.GetMemory() != nullptr || f.GetSize() != 0) {
      std::abort();  // a failed read holds no content
    }
  }
  CDir dir;
  dir.SetFolder(Folder());
  std::string path;
  for (int i = 0; i < 5000 && dir.FindNext(path) == 0; ++i) {
  }
  return 0;
}
