// The file library: bounded inputs, outputs written whole, staging folders, signal cleanup.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "fileio/cleanup.hpp"
#include "fileio/output.hpp"
#include "fileio/read.hpp"
#include "fileio/staging.hpp"
#include "tests/support/scratch.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

using test::mount_small_disk;
using test::read_file;
using test::TestFolder;
using test::write_file;

// Names in `dir` other than `expected`: the debris a write leaves.
std::vector<std::string> others(const fs::path& dir, const std::vector<std::string>& expected) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    if (std::find(expected.begin(), expected.end(), rel) == expected.end()) found.push_back(rel);
  }
  return found;
}

std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Runs `f` in a child process; its exit status as the shell shows it (128 + N for signal N).
int in_child(const std::function<void()>& f) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    f();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(FileRead, RefusesWhatIsNotARegularFileAndReadsNoFurtherThanItsBound) {
  const TestFolder s("fileio");
  write_file(s / "five", "12345");
  write_file(s / "six", "123456");
  ASSERT_EQ(::mkfifo((s / "fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, (s / "sock").c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  struct Case {
    const char* name;
    std::string path;
    std::string error;  // empty: read
    std::string bytes;
  };
  const Case cases[] = {
      {"a file within its bound", s / "five", "", "12345"},
      {"a file past its bound", s / "six", s / "six" + ": more than 5 bytes (6), the test's bound",
       ""},
      {"a missing file", s / "none", s / "none" + ": cannot read (No such file or directory)", ""},
      {"a folder", s.dir().string(), s.dir().string() + ": is a folder, not a file", ""},
      // Opened without blocking: before, the read waited for a writer for ever.
      {"a FIFO", s / "fifo", s / "fifo" + ": is a FIFO (named pipe), not a regular file; not read",
       ""},
      {"a device", "/dev/zero", "/dev/zero: is a device, not a regular file; not read", ""},
      {"a socket", s / "sock", "is a socket, not a regular file", ""},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> got;
    const std::string error =
        error_of([&] { got = fileio::read_file(c.path, 5, "the test's bound"); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(error, "") << c.name;
      EXPECT_EQ(std::string(got.begin(), got.end()), c.bytes) << c.name;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
  }
  ::close(sock);
  // A file whose size says 0 (as /proc's do) is read to its end all the same, within the bound.
  const auto status = fileio::read_text("/proc/self/status", 1 << 20);
  EXPECT_NE(status.find("Pid:"), std::string::npos);
  EXPECT_NE(error_of([] { fileio::read_text("/proc/self/status", 10); }).find("more than 10"),
            std::string::npos);
}

TEST(FileOutput, WritesWholeFilesAndNeverReplacesWhatIsNotOne) {
  const TestFolder s("fileio");
  const mode_t old_mask = ::umask(022);
  // A new file: 0666 less the umask.
  fileio::write_output(s / "new.bin", "new");
  EXPECT_EQ(read_file(s / "new.bin"), "new");
  EXPECT_EQ(fs::status(s / "new.bin").permissions(), fs::perms(0644));
  ::umask(002);
  fileio::write_output(s / "group.bin", "g");
  EXPECT_EQ(fs::status(s / "group.bin").permissions(), fs::perms(0664));
  ::umask(022);
  // A replaced file keeps its mode.
  write_file(s / "kept-mode", "old");
  fs::permissions(s / "kept-mode", fs::perms(0600));
  fileio::write_output(s / "kept-mode", "replaced");
  EXPECT_EQ(read_file(s / "kept-mode"), "replaced");
  EXPECT_EQ(fs::status(s / "kept-mode").permissions(), fs::perms(0600));
  // A symbolic link is followed: the link stays and its target is replaced; a dangling one makes
  // its target.
  write_file(s / "target", "old");
  fs::create_symlink("target", s / "link");
  fileio::write_output(s / "link", "through the link");
  EXPECT_TRUE(fs::is_symlink(s / "link"));
  EXPECT_EQ(read_file(s / "target"), "through the link");
  fs::create_symlink("made", s / "dangling");
  fileio::write_output(s / "dangling", "made");
  EXPECT_TRUE(fs::is_symlink(s / "dangling"));
  EXPECT_EQ(read_file(s / "made"), "made");
  // The longest legal name: the temporary beside it is short.
  const std::string longest(255, 'n');
  fileio::write_output(s / longest, "long");
  EXPECT_EQ(read_file(s / longest), "long");
  // A FIFO is written into and stays a FIFO.
  ASSERT_EQ(::mkfifo((s / "fifo").c_str(), 0600), 0);
  std::string through_fifo;
  std::thread reader([&] { through_fifo = read_file(s / "fifo"); });
  fileio::write_output(s / "fifo", "into the pipe");
  reader.join();
  EXPECT_EQ(through_fifo, "into the pipe");
  EXPECT_TRUE(fs::is_fifo(s / "fifo"));
  // A device made here (the null device's numbers) stays a device.
  if (::mknod((s / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    fileio::write_output(s / "null", "nothing");
    EXPECT_TRUE(fs::is_character_file(s / "null"));
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(others(s.dir(), {"new.bin", "group.bin", "kept-mode", "target", "link", "dangling",
                             "made", longest, "fifo", "null"}),
            std::vector<std::string>{});
  ::umask(old_mask);
}

// A link to /proc/self/fd/1, as /dev/stdout is (a link of the scratch folder's own, so that a
// fault replaces nothing of the system's): what is written reaches the command's standard output,
// whether that is a pipe or a file the shell opened, and the link stays a link.
TEST(FileOutput, ALinkToStandardOutputWritesIntoWhatItOpens) {
  const TestFolder s("fileio");
  fs::create_symlink("/proc/self/fd/1", s / "stdout");
  write_file(s / "redirected", "old and longer than what comes");
  const int to_file = in_child([&] {
    const int fd = ::open((s / "redirected").c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(3);
    fileio::write_output(s / "stdout", "through the file");
    ::_exit(0);
  });
  EXPECT_EQ(to_file, 0);
  EXPECT_EQ(read_file(s / "redirected"), "through the file");
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const int to_pipe = in_child([&] {
    if (::dup2(pipe_fds[1], 1) < 0) ::_exit(3);
    fileio::write_output(s / "stdout", "through the pipe");
    ::_exit(0);
  });
  ::close(pipe_fds[1]);
  char got[64] = {};
  EXPECT_EQ(::read(pipe_fds[0], got, sizeof got - 1), 16);
  ::close(pipe_fds[0]);
  EXPECT_EQ(to_pipe, 0);
  EXPECT_STREQ(got, "through the pipe");
  EXPECT_TRUE(fs::is_symlink(s / "stdout"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(s.dir())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"redirected", "stdout"}));
}

TEST(FileOutput, AFailureNamesItsReasonAndKeepsTheOldFile) {
  const TestFolder s("fileio");
  write_file(s / "input", "the input");
  ::link((s / "input").c_str(), (s / "hard").c_str());
  fs::create_symlink("input", s / "soft");
  fs::create_directory(s / "folder");
  const fileio::OutputOptions reads_input{false, {s / "input"}};
  // The full device's numbers in a node of the scratch folder (as root), so that a fault could
  // replace only that; /dev/full itself where no node can be made.
  const std::string full = ::mknod((s / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0
                               ? s / "full"
                               : "/dev/full";
  struct Case {
    const char* name;
    std::string path;
    fileio::OutputOptions options;
    std::string error;
  };
  const Case cases[] = {
      {"the input itself", s / "input", reads_input, "is also an input of this command"},
      {"a hard link to the input", s / "hard", reads_input, "is also an input of this command"},
      {"a symbolic link to the input", s / "soft", reads_input, "is also an input of this command"},
      {"a folder", s / "folder", {}, "is a folder; give a file name to write"},
      {"a missing folder", s / "none/out", {}, "none/out: cannot write (No such file"},
      {"a full device", full, {}, full + ": cannot write (No space left on device)"},
      {"an empty name", "", {}, "an empty name"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(error_of([&] { fileio::write_output(c.path, "new", c.options); }).find(c.error),
              std::string::npos)
        << c.name;
  }
  EXPECT_EQ(read_file(s / "input"), "the input");
  // Past the file size limit (as a quota or a full disk would stop it): the old file stays.
  write_file(s / "old", "the old file");
  const int code = in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string error =
        error_of([&] { fileio::write_output(s / "old", std::string(10000, 'x')); });
    ::_exit(error == s / "old" + ": cannot write (File too large); the old file is kept" ? 0 : 1);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read_file(s / "old"), "the old file");
  EXPECT_TRUE(fs::is_character_file(full));
  EXPECT_EQ(others(s.dir(), {"input", "hard", "soft", "folder", "old", "full"}),
            std::vector<std::string>{});
}

// A full file system, where one can be mounted (as root): the old file stays, nothing is left.
TEST(FileOutput, AFullDiskKeepsTheOldFile) {
  const TestFolder s("fileio");
  const std::string disk = s / "disk";
  if (!mount_small_disk(disk, "64k")) {
    GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
  }
  write_file(disk + "/out.png", "the good picture");
  const std::string error =
      error_of([&] { fileio::write_output(disk + "/out.png", std::string(200'000, 'x')); });
  EXPECT_EQ(read_file(disk + "/out.png"), "the good picture");
  EXPECT_EQ(others(disk, {"out.png"}), std::vector<std::string>{});
  ::umount(disk.c_str());
  EXPECT_EQ(error, disk + "/out.png: cannot write (No space left on device); the old file is kept");
}

TEST(StagingFolder, MovesFilesInOnlyWhenAllAreWrittenAndNeverThroughALink) {
  const TestFolder s("fileio");
  const std::vector<std::uint8_t> a{'a'}, b{'b'};
  // A new folder: made whole by one rename.
  {
    fileio::StagingFolder staging(s / "new");
    staging.add("top.txt", a);
    staging.add("sub/one.txt", b);
    EXPECT_FALSE(fs::exists(s / "new"));
    staging.commit();
  }
  EXPECT_EQ(read_file(s / "new/top.txt"), "a");
  EXPECT_EQ(read_file(s / "new/sub/one.txt"), "b");
  EXPECT_EQ(others(s.dir(), {"new", "new/top.txt", "new/sub", "new/sub/one.txt"}),
            std::vector<std::string>{});
  // An existing folder: its files replaced, the others kept.
  write_file(s / "new/sub/other.txt", "kept");
  {
    fileio::StagingFolder staging(s / "new");
    staging.add("top.txt", b);
    staging.add("sub/one.txt", a);
    EXPECT_EQ(staging.replaced(), (std::vector<std::string>{"top.txt", "sub/one.txt"}));
    staging.commit();
  }
  EXPECT_EQ(read_file(s / "new/top.txt"), "b");
  EXPECT_EQ(read_file(s / "new/sub/other.txt"), "kept");
  // A link in the folder, to a folder or a file outside it: refused before anything moves.
  fs::create_directories(s / "outside");
  fs::create_directories(s / "linked");
  fs::create_directory_symlink(s / "outside", s / "linked/sub");
  fs::create_directories(s / "file-linked/sub");
  fs::create_symlink(s / "outside/victim", s / "file-linked/sub/one.txt");
  write_file(s / "outside/victim", "outside");
  for (const std::string& target : {s / "linked", s / "file-linked"}) {
    fileio::StagingFolder staging(target);
    staging.add("top.txt", a);
    staging.add("sub/one.txt", b);
    const std::string error = error_of([&] { staging.commit(); });
    EXPECT_NE(error.find("is a symbolic link, and extract writes only inside the folder; "
                         "nothing was moved into " +
                         target),
              std::string::npos)
        << error;
    EXPECT_FALSE(fs::exists(target + "/top.txt")) << target;
  }
  EXPECT_EQ(others(s / "outside", {"victim"}), std::vector<std::string>{});
  EXPECT_EQ(read_file(s / "outside/victim"), "outside");
  // Dropped before commit: nothing of it is left.
  { fileio::StagingFolder(s / "new").add("x.txt", a); }
  EXPECT_FALSE(fs::exists(s / "new/x.txt"));
  for (const auto& e : fs::recursive_directory_iterator(s.dir()))
    EXPECT_EQ(e.path().filename().string().find(".vgz-"), std::string::npos) << e.path();
}

TEST(SignalCleanup, SigintAndSigtermRemoveEveryTemporaryAndStagingFolder) {
  const TestFolder s("fileio");
  for (const int sig : {SIGINT, SIGTERM}) {
    write_file(s / "old", "the old file");
    const int code = in_child([&] {
      fileio::remove_temporaries_on_signal();
      fileio::Output out(s / "old");
      out.write(std::string(3 << 20, 'x'));  // past the buffer: on the disk
      fileio::StagingFolder staging(s / "folder");
      staging.add("a.txt", std::vector<std::uint8_t>{'a'});
      staging.add("sub/b.txt", std::vector<std::uint8_t>{'b'});
      ::kill(::getpid(), sig);
      ::_exit(0);  // not reached
    });
    EXPECT_EQ(code, 128 + sig);
    EXPECT_EQ(read_file(s / "old"), "the old file");
    EXPECT_EQ(others(s.dir(), {"old"}), std::vector<std::string>{}) << "signal " << sig;
  }
}

}  // namespace
}  // namespace vgazine
