// RIFF walking over memory images and files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/Mmio.h"
#include "testing/TempGameFolder.h"

namespace {

// Writes a chunk header: four id characters, then the size with its low byte first, so 6 becomes
// 6, 0, 0, 0.
void Put(std::vector<char>& v, const char* id, std::uint32_t size) {
  v.insert(v.end(), id, id + 4);
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<char>(size >> (8 * i)));
}

// RIFF WAVE with an odd-sized chunk (padded) and a LIST before the data.
std::vector<char> Image(std::uint32_t dataSize, std::uint32_t dataBytes) {
  // dataSize is what the data header claims and dataBytes is what really follows, so a test can
  // make the two disagree.
  std::vector<char> v;
  Put(v, "RIFF", 0);
  v.insert(v.end(), {'W', 'A', 'V', 'E'});
  Put(v, "fmt ", 3);
  // The fourth byte is the padding that an odd size requires; it is not counted in the chunk's
  // size of 3.
  v.insert(v.end(), {1, 2, 3, 0});
  Put(v, "LIST", 8);
  v.insert(v.end(), {'I', 'N', 'F', 'O', 'x', 'x', 'x', 'x'});
  Put(v, "data", dataSize);
  v.insert(v.end(), dataBytes, 7);
  // The total is known only now, so the size at offset 4 is patched. It leaves out the 8-byte
  // header: 6 data bytes make a 54-byte image and a size of 46.
  std::uint32_t riff = static_cast<std::uint32_t>(v.size() - 8);
  for (int i = 0; i < 4; ++i) v[4 + i] = static_cast<char>(riff >> (8 * i));
  return v;
}

HMMIO OpenMem(std::vector<char>& v) {
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = v.data();
  info.cchBuffer = static_cast<LONG>(v.size());
  return mmioOpen(nullptr, &info, MMIO_READ);
}

TEST(MmioTest, FindsChunksInsideTheRiffFormAndSkipsPadding) {
  auto v = Image(6, 6);
  HMMIO h = OpenMem(v);
  ASSERT_NE(h, nullptr);
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  // The data offset points at the form type, right after the id and the size.
  EXPECT_EQ(riff.dwDataOffset, 8u);
  MMCKINFO fmt{};
  fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
  ASSERT_EQ(mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(fmt.cksize, 3u);
  char b[3];
  EXPECT_EQ(mmioRead(h, b, 3), 3);
  EXPECT_EQ(b[2], 3);
  // Moves past the chunk and its padding byte, so that the next search starts on the LIST header.
  mmioAscend(h, &fmt, 0);
  MMCKINFO data{};
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  ASSERT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(data.cksize, 6u);
  EXPECT_EQ(data.dwDataOffset, v.size() - 6);
  // Descending leaves the position at the chunk's first data byte, 48 in this image.
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR_MMIO), static_cast<LONG>(v.size() - 6));
  EXPECT_EQ(mmioSeek(h, 1, SEEK_END_MMIO), -1);
  mmioClose(h, 0);
}

TEST(MmioTest, ChunkSizesPastTheFileAreNotFound) {
  auto v = Image(0x7FFFFFF0, 6);  // a data chunk that claims far more than there is
  HMMIO h = OpenMem(v);
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  // The RIFF size was computed over the real bytes, so the form is found...
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  MMCKINFO data{};
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  // ...but not a data chunk larger than the form that holds it.
  EXPECT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  mmioClose(h, 0);

  // Six bytes are fewer than the 8 of a chunk header, so the search must end without a match.
  std::vector<char> tiny = {'R', 'I', 'F', 'F', 1, 0};
  h = OpenMem(tiny);
  EXPECT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMIOERR_CHUNKNOTFOUND);
  mmioClose(h, 0);
}

TEST(MmioTest, OpensFilesByProgramPath) {
  auto v = Image(2, 2);
  std::string name = tove_testing::TemporaryPath("tove-mmio-XXXXXX");
  // mkstemp creates the file and writes the final name over the X characters in place, so name is
  // the real path from here on.
  int fd = mkstemp(name.data());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, v.data(), v.size()), static_cast<ssize_t>(v.size()));
  close(fd);
  HMMIO h = mmioOpen(name.data(), nullptr, MMIO_READ);
  ASSERT_NE(h, nullptr);
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  EXPECT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  mmioClose(h, 0);
  std::remove(name.c_str());
  MMIOINFO info{};
  // Opening a missing file gives null, and the reason is reported through info.
  EXPECT_EQ(mmioOpen("/no/such/file.wav", &info, MMIO_READ), nullptr);
  EXPECT_EQ(info.wErrorRet, MMIOERR_CANNOTOPEN);
}

}  // namespace
