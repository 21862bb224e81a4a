// A power cut right after a save: the slot holds the old save or the new
// one, never an empty or half-written file.
//
// Each case builds a real file system in an image file, mounts it through a
// loop device in a mount namespace of its own (a child process, so nothing
// is left mounted when it ends in any way: the namespace goes with it, and
// the loop device is released with its last mount), saves, and cuts the file
// system off at once with the shutdown call both XFS and ext4 offer: the
// journal is written up to that moment (so the rename is in it) and nothing
// else ever reaches the disk. Then it mounts the image again (the journal
// is replayed) and reads the slots back. Needs root, loop devices and the
// mkfs tools; skipped with its reason elsewhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/save/FileReplace.h"
#include "game/save/SaveFile.h"
#include "testing/ProcessExit.h"
#include "testing/TempGameFolder.h"

namespace {

namespace fs = std::filesystem;

// XFS_IOC_GOINGDOWN and EXT4_IOC_SHUTDOWN are one request number; flag 1
// flushes the journal first (XFS_FSOP_GOING_FLAGS_LOGFLUSH,
// EXT4_GOING_FLAGS_LOGFLUSH).
constexpr unsigned long kShutdown = _IOR('X', 125, std::uint32_t);
constexpr std::uint32_t kShutdownFlushJournal = 1;

constexpr int kRounds = 20;
constexpr int kSkip = 77;

struct Child {
  int out;
  std::string folder, image, mnt;
  std::string fsType, device;

  [[noreturn]] void End(int code, const std::string& text) {
    const std::string line = text + "\n";
    if (write(out, line.data(), line.size()) < 0) {
    }
    umount2(mnt.c_str(), MNT_DETACH);
    tove_testing::ExitProcessNow(code);
  }
  bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
  // The image on a loop device that clears itself when its last user
  // closes it: this process holds it open, so it goes when the process
  // ends, however it ends.
  void Attach() {
    const int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
    if (backing < 0) End(kSkip, "cannot open the image: " + std::string(std::strerror(errno)));
    // Another process may take the free device first: then ask again.
    for (int attempt = 0; attempt < 20; ++attempt) {
      const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
      const int number = control >= 0 ? ioctl(control, LOOP_CTL_GET_FREE) : -1;
      if (control >= 0) close(control);
      if (number < 0) End(kSkip, std::string("no free loop device: ") + std::strerror(errno));
      device = "/dev/loop" + std::to_string(number);
      const int loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
      if (loop < 0) End(kSkip, "cannot open " + device + ": " + std::strerror(errno));
      loop_config config{};
      config.fd = static_cast<std::uint32_t>(backing);
      config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
      if (ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
        close(backing);  // the loop device keeps the file; `loop` stays open
        return;
      }
      const int err = errno;
      close(loop);
      if (err != EBUSY) End(kSkip, std::string("no loop device set up: ") + std::strerror(err));
    }
    End(kSkip, "every free loop device was taken by others");
  }
  void Mount() {
    if (mount(device.c_str(), mnt.c_str(), fsType.c_str(), 0, nullptr) != 0)
      End(1, "mounting " + device + ": " + std::strerror(errno));
  }
  // The file system stops where it is, as at a power cut, and is mounted
  // again from what reached the image.
  void CutAndRemount() {
    const int fd = open(mnt.c_str(), O_RDONLY | O_DIRECTORY);
    std::uint32_t flags = kShutdownFlushJournal;
    if (fd < 0 || ioctl(fd, kShutdown, &flags) != 0) End(kSkip, std::string("no shutdown call: ") + std::strerror(errno));
    close(fd);
    if (umount2(mnt.c_str(), 0) != 0) End(1, std::string("umount after the cut: ") + std::strerror(errno));
    Mount();
  }
  bool Read(const std::string& name, std::string& bytes) {
    std::ifstream in(mnt + "/" + name, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  }
};

// A save of some tens of kilobytes that differs from round to round.
std::string SaveBytes(int round, char kind) {
  std::string text = "MapName=街\nRia=" + std::to_string(round) + kind + "\n";
  std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(round * 131 + kind);
  while (text.size() < 30000) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    text += "Item=" + std::to_string(x) + "\n";
  }
  std::vector<BYTE> file;
  EncodeSaveFile(text, file);
  return std::string(file.begin(), file.end());
}

// What a writer without any flush does: write, close, rename.
void SaveWithoutFlush(const std::string& path, const std::string& bytes) {
  std::ofstream(path + ".tmp", std::ios::binary) << bytes;
  std::rename((path + ".tmp").c_str(), path.c_str());
}

std::string Describe(bool present, const std::string& got, const std::string& a, const std::string& b) {
  if (!present) return "missing";
  if (got.empty()) return "0 bytes";
  if (got == a) return "the old save";
  if (got == b) return "the new save";
  return std::to_string(got.size()) + " bytes of neither";
}

[[noreturn]] void RunChild(Child c, const std::string& mkfs) {
  if (unshare(CLONE_NEWNS) != 0) c.End(kSkip, std::string("no mount namespace: ") + std::strerror(errno));
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    c.End(kSkip, std::string("mounts cannot be made private: ") + std::strerror(errno));
  {
    // XFS wants at least 300 MB; the image is sparse.
    std::ofstream image(c.image, std::ios::binary);
  }
  if (truncate(c.image.c_str(), (c.fsType == "xfs" ? 300l : 32l) << 20) != 0) c.End(kSkip, "no room for an image");
  if (!c.Run(mkfs + " " + c.image)) c.End(kSkip, mkfs + " failed");
  fs::create_directory(c.mnt);
  c.Attach();
  c.Mount();

  const std::string slot = c.mnt + "/save0.dat";
  std::string old = SaveBytes(0, 'n');
  if (ReplaceFileContents(slot, old.data(), old.size(), "PowerCutTest") != 0) c.End(1, "the first save failed");
  c.CutAndRemount();
  std::string report;
  int freshKept = 0;
  for (int round = 1; round <= kRounds; ++round) {
    const std::string now = SaveBytes(round, 'n'), fresh = SaveBytes(round, 'f');
    const std::string freshName = "save" + std::to_string(round) + ".dat";
    if (ReplaceFileContents(slot, now.data(), now.size(), "PowerCutTest") != 0 ||
        ReplaceFileContents(c.mnt + "/" + freshName, fresh.data(), fresh.size(), "PowerCutTest") != 0)
      c.End(1, "a save failed in round " + std::to_string(round));
    c.CutAndRemount();
    std::string got, gotFresh;
    const bool present = c.Read("save0.dat", got);
    const bool freshPresent = c.Read(freshName, gotFresh);
    if (!present || (got != old && got != now))
      report += "round " + std::to_string(round) + ": save0.dat holds " + Describe(present, got, old, now) + "\n";
    if (freshPresent && gotFresh != fresh)
      report += "round " + std::to_string(round) + ": " + freshName + " holds " + Describe(true, gotFresh, "", fresh) + "\n";
    if (freshPresent && gotFresh == fresh) ++freshKept;
    if (present) old = got;
  }
  if (!report.empty()) c.End(1, report);

  // The same cut loses what a writer without a flush wrote, so the cut above
  // is one that would have shown a missing flush.
  const std::string naive = SaveBytes(99, 'x');
  SaveWithoutFlush(slot, naive);
  SaveWithoutFlush(c.mnt + "/naive.dat", naive);
  c.CutAndRemount();
  std::string got, gotFresh;
  const bool present = c.Read("save0.dat", got), freshPresent = c.Read("naive.dat", gotFresh);
  if (present && got == naive && freshPresent && gotFresh == naive)
    c.End(1, "writes without a flush survived the cut too: it shows nothing here");
  c.End(0, "new slots kept " + std::to_string(freshKept) + " of " + std::to_string(kRounds) +
               "; without a flush: save0.dat " + Describe(present, got, old, naive) + ", a new slot " +
               Describe(freshPresent, gotFresh, "", naive));
}

struct Outcome {
  int code;
  std::string text;
};

Outcome RunCase(const std::string& kind, const std::string& mkfs) {
  std::string pattern = tove_testing::TemporaryPath("tove-powercut-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) return {kSkip, "no temporary folder"};
  const std::string folder = pattern;
  int pipe_[2];
  if (pipe(pipe_) != 0) return {kSkip, "no pipe"};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_[0]);
    RunChild(Child{pipe_[1], folder, folder + "/fs.img", folder + "/mnt", kind, ""}, mkfs);
  }
  close(pipe_[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(pipe_[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(pipe_[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (!WIFEXITED(status)) return {1, "the child ended by a signal " + std::to_string(WTERMSIG(status))};
  return {WEXITSTATUS(status), text};
}

bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1 || test -x /usr/sbin/" + name + " || test -x /sbin/" + name).c_str()) == 0;
}

class PowerCut : public ::testing::TestWithParam<const char*> {};

TEST_P(PowerCut, EverySaveIsTheOldOrTheNewOne) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for loop devices and mounts";
  const std::string kind = GetParam();
  const std::string program = "mkfs." + kind;
  if (!HaveProgram(program)) GTEST_SKIP() << program << " is not installed (xfsprogs, e2fsprogs)";
  if (access("/dev/loop-control", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/loop-control";
  const std::string mkfs = "PATH=$PATH:/usr/sbin:/sbin " + program + (kind == "xfs" ? " -q -f" : " -q -F");
  const Outcome o = RunCase(kind, mkfs);
  if (o.code == kSkip) GTEST_SKIP() << o.text;
  EXPECT_EQ(o.code, 0) << o.text;
  std::printf("%s: %s", kind.c_str(), o.text.c_str());
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PowerCut, ::testing::Values("xfs", "ext4"));

}  // namespace
