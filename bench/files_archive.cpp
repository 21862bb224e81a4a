// Reading one member of an archive of 1,000 members (each lookup opens the
// archive and scans its entry table), beside reading the same bytes as a
// plain file through CFile and through stdio.
#include "platform/fs/Path.h"
#include "toveSDK/frame/File.h"
#include "testing/TempGameFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// This count is written to the archive header and sets the number of table entries, so valid
// member indexes run from 0 to 999, the largest argument registered below.
constexpr int kMembers = 1000;
constexpr size_t kMemberSize = 4096;

// Both input files are built once here and shared by the benchmarks. The root member must stay
// declared before folder, whose initializer reads it.
struct Fixture {
  tove_testing::TempGameFolder root{"tove-bench-archive"};
  std::string folder = root.GamePath();  // program form
  Fixture() {
    const size_t entry = tove_pack::kEntrySizePacked;
    // Header and table are sized up front and zero-filled, so each name is zero-padded and
    // payloads can simply be appended behind the table.
    std::vector<BYTE> a(tove_pack::kHeaderSize + entry * kMembers, 0);
    std::memcpy(a.data(), tove_pack::kMagicPacked, 8);
    tove_pack::WriteLE32(&a[8], kMembers);
    for (int i = 0; i < kMembers; ++i) {
      // This pointer is taken afresh for each entry because the insert at the end of the loop body
      // may reallocate the vector.
      BYTE* e = &a[tove_pack::kHeaderSize + entry * i];
      std::string name = "member" + std::to_string(i) + ".bmp";
      std::memcpy(e, name.data(), name.size());
      // The current size is where this member's bytes will begin, so it must be stored before they
      // are appended: member 2 starts 8192 bytes past the table's end.
      tove_pack::WriteLE32(e + 32, static_cast<DWORD>(a.size()));
      tove_pack::WriteLE32(e + 36, kMemberSize);
      tove_pack::WriteLE32(e + 40, kMemberSize);
      a.insert(a.end(), kMemberSize, static_cast<BYTE>(i));
    }
    CFile::WriteBuffer(folder + "\\data.dat", a.data(), static_cast<DWORD>(a.size()));
    std::vector<BYTE> plain(kMemberSize, 7);
    CFile::WriteBuffer(folder + "\\plain.bmp", plain.data(), kMemberSize);
  }
  static Fixture& Get() {
    static Fixture f;
    return f;
  }
};

void BM_ArchiveMember(benchmark::State& state) {
  Fixture& fx = Fixture::Get();
  const std::string name = fx.folder + "\\data\\member" + std::to_string(state.range(0)) + ".bmp";
  for (auto _ : state) {
    // A new object per iteration keeps the open and the table scan inside the timing.
    CFile f;
    if (f.Read(name) != 0) state.SkipWithError("member not found");
    benchmark::DoNotOptimize(f.GetMemory());
  }
  state.SetLabel("entry " + std::to_string(state.range(0)) + " of 1000");
}

void BM_PlainFileCFile(benchmark::State& state) {
  Fixture& fx = Fixture::Get();
  const std::string name = fx.folder + "\\plain.bmp";
  for (auto _ : state) {
    CFile f;
    if (f.Read(name) != 0) state.SkipWithError("file not found");
    benchmark::DoNotOptimize(f.GetMemory());
  }
}

// The peer: stdio on the same 4 KB file.
void BM_PlainFileStdio(benchmark::State& state) {
  Fixture& fx = Fixture::Get();
  const std::string native = fx.root / "plain.bmp";
  std::vector<BYTE> buf(kMemberSize);
  for (auto _ : state) {
    std::FILE* f = std::fopen(native.c_str(), "rb");
    if (!f || std::fread(buf.data(), 1, kMemberSize, f) != kMemberSize) state.SkipWithError("read failed");
    // A short read still has an open stream to close, while a failed open has none, and fclose
    // must not get null.
    if (f) std::fclose(f);
    benchmark::DoNotOptimize(buf.data());
  }
}

}  // namespace

BENCHMARK(BM_ArchiveMember)->Arg(0)->Arg(500)->Arg(999)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFileCFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFileStdio)->Unit(benchmark::kMicrosecond);
