// vgazine-tool against hostile and unlucky paths: special files, links, full disks, long names,
// files the command reads, FIFOs in the issue folder, links in extract's folder, and signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/support/scratch.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fresh folder for one test, removed at its end.
class Scratch {
 public:
  Scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = test::fresh_folder(info->name());
  }
  ~Scratch() {
    std::error_code ec;
    ::umount2((dir_ / "disk").c_str(), MNT_DETACH);
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }
  std::string operator/(const std::string& name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

void put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Ran {
  int code = -1;  // the exit code, or 128 + N for signal N
  std::string out, err;
};

struct RunOptions {
  std::function<void()> in_child;  // before exec: limits, umask
  int signal = 0;                  // sent after `after`
  std::chrono::milliseconds after{0};
  std::chrono::seconds timeout{60};  // then SIGKILL: a command that blocks fails, never hangs
};

// Runs vgazine-tool with `args`, its output in files of `dir`; never through a shell.
Ran tool(const fs::path& dir, const std::vector<std::string>& args, const RunOptions& o = {}) {
  static int calls = 0;
  const std::string out = (dir / ("run-" + std::to_string(++calls) + ".out")).string();
  const std::string err = out + ".err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fo = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fe = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fo, 1);
    ::dup2(fe, 2);
    if (o.in_child) o.in_child();
    std::vector<char*> argv{const_cast<char*>(VGAZINE_TOOL)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VGAZINE_TOOL, argv.data());
    ::_exit(127);
  }
  if (o.signal != 0) {
    std::this_thread::sleep_for(o.after);
    ::kill(pid, o.signal);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + o.timeout;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(2ms);
  }
  Ran r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), get(out), get(err)};
  fs::remove(out);
  fs::remove(err);
  return r;
}

// Hidden temporaries and staging folders anywhere under `dir`.
std::vector<std::string> debris(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".vgz-") || name.find(".tmp") != std::string::npos ||
        name.ends_with(".part"))
      found.push_back(it->path().string());
  }
  return found;
}

// What a FIFO passes within 10 s, read by a reader opened before the writer comes: one that
// never comes (the FIFO replaced by a file) leaves it empty, and the test goes on.
std::string read_fifo(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::string got;
  if (fd < 0) return got;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  bool written = false;
  char buffer[1 << 16];
  while (std::chrono::steady_clock::now() < deadline) {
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
  return got;
}

bool is_char_device(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A small file system that fills up, where one can be mounted (as root); false otherwise.
bool mount_small_disk(const std::string& at, const char* size) {
  fs::create_directories(at);
  return ::mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
}

TEST(UnsafePaths, OutputsIntoSpecialFilesLinksAndLongNames) {
  const Scratch s;
  ASSERT_EQ(tool(s.dir(), {"image", "-o", s / "issue.img"}).code, 0);
  const std::string issue = get(s / "issue.img");
  ASSERT_EQ(issue.size(), 479'600u);
  ASSERT_EQ(::mkfifo((s / "fifo").c_str(), 0600), 0);
  const bool have_device = ::mknod((s / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  put(s / "target.img", "old");
  fs::create_symlink("target.img", s / "link.img");
  const std::string longest = s / std::string(255, 'n');

  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string message;  // in stdout or stderr
    std::function<void()> check;
  };
  std::string from_fifo;
  std::thread fifo_reader;
  const Case cases[] = {
      {"a FIFO is written into and stays a FIFO",
       {"image", "-o", s / "fifo"},
       0,
       "",
       [&] {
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
         EXPECT_EQ(get(s / "target.img"), issue);
       }},
      {"a name of 255 bytes",
       {"image", "-o", longest},
       0,
       "",
       [&] { EXPECT_EQ(get(longest), issue); }},
      {"the image a command reads is not its output",
       {"text", "--image", s / "issue.img", "-o", s / "issue.img"},
       2,
       "issue.img: is also an input of this command (" + s / "issue.img" + ")",
       [&] { EXPECT_EQ(get(s / "issue.img"), issue); }},
      {"nor through a link",
       {"shot", "--image", s / "issue.img", "--at", "5", "-o", s / "issue-link"},
       2,
       "is also an input of this command",
       [&] { EXPECT_EQ(get(s / "issue.img"), issue); }},
      {"nor a report over its image",
       {"check", s / "issue.img", "--report", s / "issue.img"},
       2,
       "is also an input of this command",
       [&] { EXPECT_EQ(get(s / "issue.img"), issue); }},
  };
  fs::create_symlink("issue.img", s / "issue-link");
  for (const auto& c : cases) {
    if (c.args.back() == s / "fifo") {
      fifo_reader = std::thread([&] { from_fifo = read_fifo(s / "fifo"); });
      std::this_thread::sleep_for(50ms);  // the reader first
    }
    const Ran r = tool(s.dir(), c.args);
    EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << c.name << "\n" << r.err;
    if (c.args.back() == "-") {
      EXPECT_EQ(r.out, issue) << c.name;
    }
    if (c.check) c.check();
  }
  EXPECT_TRUE(is_char_device("/dev/null"));
  EXPECT_EQ(debris(s.dir()), std::vector<std::string>{});
}

TEST(UnsafePaths, AFailedWriteKeepsTheOldFileAndExits2WithTheReason) {
  const Scratch s;
  put(s / "old.img", "the old image");
  // Past the file size limit (ulimit -f): before, SIGXFSZ killed the command mid-write.
  const Ran limited = tool(s.dir(), {"image", "-o", s / "old.img"}, {[] {
                             const rlimit limit{100'000, 100'000};
                             ::setrlimit(RLIMIT_FSIZE, &limit);
                           }});
  EXPECT_EQ(limited.code, 2) << limited.err;
  EXPECT_NE(limited.err.find("old.img: cannot write (File too large); the old file is kept"),
            std::string::npos)
      << limited.err;
  EXPECT_EQ(get(s / "old.img"), "the old image");
  // New files take 0666 less the umask.
  const Ran made = tool(s.dir(), {"image", "-o", s / "new.img"}, {[] { ::umask(027); }});
  EXPECT_EQ(made.code, 0);
  EXPECT_EQ(fs::status(s / "new.img").permissions(), fs::perms(0640));
  EXPECT_EQ(debris(s.dir()), std::vector<std::string>{});

  // Opens the first article and holds Down: the text scrolls, a frame at every step.
  put(s / "hold.keys", "10 39\n11 B9\n20 50\n100000000 D0\n");
  const std::string disk = s / "disk";
  if (!mount_small_disk(disk, "256k")) GTEST_SKIP() << "no tmpfs can be mounted here";
  // A nearly full disk: before, shot printed "wrote" over a truncated PNG and exited 0.
  put(disk + "/shot.png", "the good picture");
  put(disk + "/text.txt", "the good text");
  struct statvfs free_space {};
  ASSERT_EQ(::statvfs(disk.c_str(), &free_space), 0);
  put(disk + "/filler", std::string(free_space.f_bavail * free_space.f_frsize - 8192, 'f'));
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"shot", "--at", "200", "--scale", "4", "-o", disk + "/shot.png"},
           {"image", "-o", disk + "/image.img"},
           {"text", "-o", disk + "/text.txt", "--image", s / "new.img"},
           {"sim", "--keys", s / "hold.keys", "--max-retraces", "3000", "--frames",
            disk + "/frames.bin"},
           {"extract", s / "new.img", disk + "/sources"}}) {
    const Ran r = tool(s.dir(), args);
    EXPECT_EQ(r.code, 2) << args[0] << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << args[0] << r.err;
    EXPECT_EQ(r.out.find("wrote"), std::string::npos) << args[0] << r.out;
  }
  EXPECT_EQ(get(disk + "/shot.png"), "the good picture");
  EXPECT_EQ(get(disk + "/text.txt"), "the good text");
  EXPECT_FALSE(fs::exists(disk + "/image.img"));
  EXPECT_FALSE(fs::exists(disk + "/sources"));
  EXPECT_EQ(debris(disk), std::vector<std::string>{});
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(disk)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "shot.png", "text.txt"}));
}

TEST(UnsafePaths, AFifoInTheIssueFolderIsRefusedNotWaitedFor) {
  const Scratch s;
  ASSERT_EQ(tool(s.dir(), {"image", "-o", s / "issue.img"}).code, 0);
  ASSERT_EQ(tool(s.dir(), {"extract", s / "issue.img", s / "issue"}).code, 0);
  for (const char* file : {"articles/05.txt", "title.png", "manifest.txt"}) {
    const std::string name = file;
    fs::copy(s / "issue", s / "fifo-issue", fs::copy_options::recursive);
    fs::remove(s / ("fifo-issue/" + name));
    ASSERT_EQ(::mkfifo((s / ("fifo-issue/" + name)).c_str(), 0600), 0);
    for (const char* command : {"build", "room"}) {
      // Stopped after 20 s if it blocks, as it did before.
      std::vector<std::string> args{command, s / "fifo-issue"};
      if (std::string(command) == "build") args.insert(args.end(), {"-o", s / "out.img"});
      const Ran r = tool(s.dir(), args, {nullptr, 0, 0ms, 20s});
      EXPECT_NE(r.code, 128 + SIGKILL) << command << " " << name << ": blocked";
      if (std::string(command) == "room" && name == "title.png") continue;  // room reads no picture
      EXPECT_EQ(r.code, name == "manifest.txt" ? 2 : 1);
      EXPECT_NE(r.err.find(name + ": is a FIFO (named pipe), not a regular file; not read"),
                std::string::npos)
          << command << " " << name << "\n"
          << r.out << r.err;
    }
    fs::remove_all(s / "fifo-issue");
  }
}

TEST(UnsafePaths, ExtractNeverWritesOutsideItsFolderAndSaysWhatItDid) {
  const Scratch s;
  ASSERT_EQ(tool(s.dir(), {"image", "-o", s / "issue.img"}).code, 0);
  fs::create_directories(s / "outside");
  put(s / "outside/victim.txt", "outside");
  // An `articles` link to a folder outside, and an article that is a link to a file outside.
  fs::create_directories(s / "linked-folder");
  put(s / "linked-folder/font.txt", "old");
  fs::create_directory_symlink(s / "outside", s / "linked-folder/articles");
  fs::create_directories(s / "linked-file/articles");
  put(s / "linked-file/font.txt", "old");
  fs::create_symlink(s / "outside/victim.txt", s / "linked-file/articles/03.txt");
  for (const std::string& dir : {s / "linked-folder", s / "linked-file"}) {
    const Ran r = tool(s.dir(), {"extract", "--force", s / "issue.img", dir});
    EXPECT_EQ(r.code, 2) << dir << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find("is a symbolic link, and extract writes only inside the folder; nothing "
                         "was moved into " +
                         dir),
              std::string::npos)
        << r.err;
    EXPECT_EQ(get(dir + "/font.txt"), "old") << "nothing moved in before the refusal";
  }
  EXPECT_EQ(get(s / "outside/victim.txt"), "outside");
  EXPECT_EQ(std::distance(fs::directory_iterator(s / "outside"), fs::directory_iterator()), 1);
  // --force over an earlier extract: the files replaced are counted, a stale kept-bytes file
  // that this image does not have is removed.
  ASSERT_EQ(tool(s.dir(), {"extract", s / "issue.img", s / "sources"}).code, 0);
  put(s / "sources/unread-bytes.bin", std::string(2033, 'x'));
  const Ran again = tool(s.dir(), {"extract", "--force", s / "issue.img", s / "sources"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("removed " + s / "sources/unread-bytes.bin"), std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("files replaced)"), std::string::npos) << again.out;
  EXPECT_EQ(tool(s.dir(), {"build", s / "sources", "-o", s / "again.img"}).code, 0);
  EXPECT_EQ(get(s / "again.img"), get(s / "issue.img"));
  EXPECT_EQ(debris(s.dir()), std::vector<std::string>{});
}

TEST(UnsafePaths, SignalsLeaveNoTemporaryBehind) {
  const Scratch s;
  ASSERT_EQ(tool(s.dir(), {"image", "-o", s / "issue.img"}).code, 0);
  ASSERT_EQ(tool(s.dir(), {"extract", s / "issue.img", s / "issue"}).code, 0);
  put(s / "frames.bin", "old frames");
  // Opens the first article and holds Down for 10^8 retraces, minutes of simulated reading.
  put(s / "hold.keys", "10 39\n11 B9\n20 50\n100000000 D0\n");
  // sim --frames writes for as long as it runs: stopped half-way, its temporary goes.
  for (const int sig : {SIGINT, SIGTERM}) {
    const Ran r = tool(s.dir(),
                       {"sim", "--keys", s / "hold.keys", "--max-retraces", "100000000", "--frames",
                        s / "frames.bin"},
                       {nullptr, sig, 700ms});
    EXPECT_EQ(r.code, 128 + sig) << r.err;
    EXPECT_EQ(get(s / "frames.bin"), "old frames");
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
    for (int i = 0; i < 24; ++i) {
      const int sig = i % 2 == 0 ? SIGINT : SIGTERM;
      const Ran r = tool(s.dir(), args, {nullptr, sig, std::chrono::milliseconds(i * 5)});
      EXPECT_TRUE(r.code == 0 || r.code == 128 + sig) << args[0] << " " << r.code << r.err;
      stopped += r.code != 0;
      EXPECT_EQ(debris(s.dir()), std::vector<std::string>{})
          << args[0] << " after " << i * 5 << " ms";
    }
    EXPECT_GT(stopped, 0) << args[0] << ": never stopped by a signal";
  }
}

}  // namespace
}  // namespace vgazine
