// vgazine-tool's outputs against hostile and unlucky paths: special files, links, long names,
// the file the command reads, full disks and failed writes, and signals in the middle of one.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <thread>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test;

// What a FIFO passes within 10 s, read by a reader opened before the writer comes: one that
// never comes (the FIFO replaced by a file) leaves it empty, and the test goes on.
std::string read_fifo(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO to read waits until a writer opens it, and the time limit
  // below would never be reached.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::string got;
  if (fd < 0) return got;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // A read gives 0 both before a writer has come and after the last one has closed. Only once
  // bytes have arrived does 0 mean the end.
  bool written = false;
  char buffer[1 << 16];
  while (std::chrono::steady_clock::now() < deadline) {
    // With a writer connected but nothing to read yet, this gives -1, and the loop sleeps and
    // tries again just as it does before the writer comes.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
      written = true;
    } else if (n == 0 && written) {
      break;
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  ::close(fd);
  // At the deadline this is whatever had arrived by then, so a writer that stalls shows as a size
  // that does not match.
  return got;
}

// lstat does not follow links, so a link to a device does not count as one, nor does a regular
// file put in the device's place.
bool is_char_device(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

TEST(UnsafePaths, OutputsIntoSpecialFilesLinksAndLongNames) {
  const TestFolder s("unsafe");
  ASSERT_EQ(exec_tool(s.dir(), {"image", "-o", s / "issue.img"}).code, 0);
  const std::string issue = read_file(s / "issue.img");
  // Stops the test early if the reference image has the wrong size, since later cases compare
  // their output with it.
  ASSERT_EQ(issue.size(), 479'600u);
  ASSERT_EQ(::mkfifo((s / "fifo").c_str(), 0600), 0);
  // Device 1, 3 is Linux's null device. Making a node needs privileges; where that fails, the
  // device case uses /dev/null itself.
  const bool have_device = ::mknod((s / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  write_file(s / "target.img", "old");
  // The target is relative and is looked up from the link's own folder, so it means the target.img
  // beside it.
  fs::create_symlink("target.img", s / "link.img");
  // 255 bytes is the usual limit for one file name on Linux, so a temporary named by adding to
  // this name could not be created.
  const std::string longest = s / std::string(255, 'n');

  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string message;  // in stdout or stderr
    std::function<void()> check;
  };
  // Declared before the cases because their checks capture both by reference. The reader thread
  // writes from_fifo, so the string may be read only after the join.
  std::string from_fifo;
  std::thread fifo_reader;
  const Case cases[] = {
      {"a FIFO is written into and stays a FIFO",
       {"image", "-o", s / "fifo"},
       0,
       "",
       [&] {
         // The join comes first: it waits for the reader to finish and makes its result visible to
         // this thread. It also has to happen before fifo_reader is destroyed, since destroying a
         // joinable thread ends the process.
         fifo_reader.join();
         EXPECT_EQ(from_fifo.size(), issue.size());
         EXPECT_TRUE(fs::is_fifo(s / "fifo"));
       }},
      {"a device node stays a device (as /dev/null must)",
       {"image", "-o", have_device ? s / "null" : "/dev/null"},
       0,
       "",
       [&] { EXPECT_TRUE(is_char_device(have_device ? s / "null" : "/dev/null")); }},
      {"a full device: the reason named, exit 2",
       {"image", "-o", "/dev/full"},
       2,
       "error: /dev/full: cannot write (No space left on device)",
       [] { EXPECT_TRUE(is_char_device("/dev/full")); }},
      {"- is standard output", {"image", "-o", "-"}, 0, "", nullptr},
      {"a link is followed; it stays a link",
       {"image", "-o", s / "link.img"},
       0,
       "",
       [&] {
         EXPECT_TRUE(fs::is_symlink(s / "link.img"));
         EXPECT_EQ(read_file(s / "target.img"), issue);
       }},
      {"a name of 255 bytes",
       {"image", "-o", longest},
       0,
       "",
       [&] { EXPECT_EQ(read_file(longest), issue); }},
      {"the image a command reads is not its output",
       {"text", "--image", s / "issue.img", "-o", s / "issue.img"},
       2,
       "issue.img: is also an input of this command (" + s / "issue.img" + ")",
       [&] { EXPECT_EQ(read_file(s / "issue.img"), issue); }},
      {"nor through a link",
       {"shot", "--image", s / "issue.img", "--at", "5", "-o", s / "issue-link"},
       2,
       "is also an input of this command",
       [&] { EXPECT_EQ(read_file(s / "issue.img"), issue); }},
      {"nor a report over its image",
       {"check", s / "issue.img", "--report", s / "issue.img"},
       2,
       "is also an input of this command",
       [&] { EXPECT_EQ(read_file(s / "issue.img"), issue); }},
  };
  // The cases hold only path strings, so the link can be made after them as long as it exists
  // before the loop runs the command that writes through it.
  fs::create_symlink("issue.img", s / "issue-link");
  for (const auto& c : cases) {
    // Only the FIFO case starts a reader, and that case's own check joins it.
    if (c.args.back() == s / "fifo") {
      fifo_reader = std::thread([&] { from_fifo = read_fifo(s / "fifo"); });
      std::this_thread::sleep_for(50ms);  // the reader first
    }
    const Ran r = exec_tool(s.dir(), c.args);
    EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << c.name << "\n" << r.err;
    if (c.args.back() == "-") {
      // The whole image has to arrive byte for byte, so a status line mixed into standard output
      // would fail here.
      EXPECT_EQ(r.out, issue) << c.name;
    }
    if (c.check) c.check();
  }
  EXPECT_TRUE(is_char_device("/dev/null"));
  EXPECT_EQ(debris(s.dir()), std::vector<std::string>{});
}

TEST(UnsafePaths, AFailedWriteKeepsTheOldFileAndExits2WithTheReason) {
  const TestFolder s("unsafe");
  write_file(s / "old.img", "the old image");
  // Past the file size limit (ulimit -f): before, SIGXFSZ killed the command mid-write.
  const Ran limited = exec_tool(s.dir(), {"image", "-o", s / "old.img"}, {[] {
                                  // Below the image's 479,600 bytes, so the limit is met part-way
                                  // through the write. Resource limits survive exec, which is how
                                  // one set in the child reaches the tool.
                                  const rlimit limit{100'000, 100'000};
                                  ::setrlimit(RLIMIT_FSIZE, &limit);
                                }});
  EXPECT_EQ(limited.code, 2) << limited.err;
  EXPECT_NE(limited.err.find("old.img: cannot write (File too large); the old file is kept"),
            std::string::npos)
      << limited.err;
  EXPECT_EQ(read_file(s / "old.img"), "the old image");
  // New files take 0666 less the umask.
  const Ran made = exec_tool(s.dir(), {"image", "-o", s / "new.img"}, {[] { ::umask(027); }});
  EXPECT_EQ(made.code, 0);
  // 0666 without the bits of 027 is 0640: the group loses write and others lose everything.
  EXPECT_EQ(fs::status(s / "new.img").permissions(), fs::perms(0640));
  EXPECT_EQ(debris(s.dir()), std::vector<std::string>{});

  // Opens the first article and holds Down: the text scrolls, a frame at every step.
  write_file(s / "hold.keys", "10 39\n11 B9\n20 50\n100000000 D0\n");
  // The name matters: the TestFolder destructor unmounts "disk" and nothing else, so a file system
  // mounted under another name would stay.
  const std::string disk = s / "disk";
  // A skip returns from the test, so the checks above it still count where no mount is possible.
  if (!mount_small_disk(disk, "256k")) GTEST_SKIP() << "no tmpfs can be mounted here";
  // A nearly full disk: before, shot printed "wrote" over a truncated PNG and exited 0.
  write_file(disk + "/shot.png", "the good picture");
  write_file(disk + "/text.txt", "the good text");
  struct statvfs free_space {};
  ASSERT_EQ(::statvfs(disk.c_str(), &free_space), 0);
  // Measured after the two old files are written, so their blocks are already taken. With 50 free
  // blocks of 4096 bytes the filler is 204800 - 8192 = 196608 bytes, leaving about two blocks for
  // each command to run out of.
  write_file(disk + "/filler", std::string(free_space.f_bavail * free_space.f_frsize - 8192, 'f'));
  // The inputs come from the roomy folder and only the outputs go to the full disk. shot and text
  // have an old file there that must survive; image, sim and extract have none, so nothing of
  // theirs may appear.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"shot", "--at", "200", "--scale", "4", "-o", disk + "/shot.png"},
           {"image", "-o", disk + "/image.img"},
           {"text", "-o", disk + "/text.txt", "--image", s / "new.img"},
           {"sim", "--keys", s / "hold.keys", "--max-retraces", "3000", "--frames",
            disk + "/frames.bin"},
           {"extract", s / "new.img", disk + "/sources"}}) {
    const Ran r = exec_tool(s.dir(), args);
    EXPECT_EQ(r.code, 2) << args[0] << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << args[0] << r.err;
    EXPECT_EQ(r.out.find("wrote"), std::string::npos) << args[0] << r.out;
  }
  EXPECT_EQ(read_file(disk + "/shot.png"), "the good picture");
  EXPECT_EQ(read_file(disk + "/text.txt"), "the good text");
  EXPECT_FALSE(fs::exists(disk + "/image.img"));
  EXPECT_FALSE(fs::exists(disk + "/sources"));
  EXPECT_EQ(debris(disk), std::vector<std::string>{});
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(disk)) names.push_back(e.path().filename());
  // A directory is listed in no set order, so the names are sorted before the comparison. The
  // exact list also shows that frames.bin was not left there.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "shot.png", "text.txt"}));
}

TEST(UnsafePaths, SignalsLeaveNoTemporaryBehind) {
  const TestFolder s("unsafe");
  ASSERT_EQ(exec_tool(s.dir(), {"image", "-o", s / "issue.img"}).code, 0);
  ASSERT_EQ(exec_tool(s.dir(), {"extract", s / "issue.img", s / "issue"}).code, 0);
  write_file(s / "frames.bin", "old frames");
  // Opens the first article and holds Down for 10^8 retraces, minutes of simulated reading.
  write_file(s / "hold.keys", "10 39\n11 B9\n20 50\n100000000 D0\n");
  // sim --frames writes for as long as it runs: stopped half-way, its temporary goes.
  for (const int sig : {SIGINT, SIGTERM}) {
    // The first 700 ms let the run get under way before the signal. The timeout keeps its default,
    // so a run that ignores the signal is killed later and fails the check on its code with 137.
    const Ran r = exec_tool(s.dir(),
                            {"sim", "--keys", s / "hold.keys", "--max-retraces", "100000000",
                             "--frames", s / "frames.bin"},
                            {nullptr, sig, 700ms});
    EXPECT_EQ(r.code, 128 + sig) << r.err;
    EXPECT_EQ(read_file(s / "frames.bin"), "old frames");
    EXPECT_EQ(debris(s.dir()), std::vector<std::string>{}) << "signal " << sig;
  }
  // Commands whose temporaries live a few milliseconds, stopped at many points of their run:
  // each ends whole (0) or by the signal, and leaves nothing behind either way.
  const std::vector<std::vector<std::string>> commands{
      {"build", s / "issue", "-o", s / "built.img"},
      {"extract", "--force", s / "issue.img", s / "extracted"},
      {"shot", "--at", "300", "--scale", "8", "-o", s / "shot.png"},
  };
  for (const auto& args : commands) {
    int stopped = 0;
    // The delays run from 0 to 115 ms in steps of 5, with SIGINT on even rounds and SIGTERM on odd
    // ones: round 7 sends SIGTERM after 35 ms. Rounds share their output paths, so a later one may
    // write over what an earlier one finished.
    for (int i = 0; i < 24; ++i) {
      const int sig = i % 2 == 0 ? SIGINT : SIGTERM;
      const Ran r = exec_tool(s.dir(), args, {nullptr, sig, std::chrono::milliseconds(i * 5)});
      EXPECT_TRUE(r.code == 0 || r.code == 128 + sig) << args[0] << " " << r.code << r.err;
      // The comparison adds 1 for a run ended by the signal and 0 for one that finished first.
      stopped += r.code != 0;
      EXPECT_EQ(debris(s.dir()), std::vector<std::string>{})
          << args[0] << " after " << i * 5 << " ms";
    }
    // If every run finished before its signal, the checks for leftovers would say nothing about
    // interrupted writes, so at least one has to be stopped.
    EXPECT_GT(stopped, 0) << args[0] << ": never stopped by a signal";
  }
}

}  // namespace
}  // namespace vgazine
