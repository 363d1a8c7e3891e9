// vgazine-tool's inputs against hostile paths: a FIFO in the issue folder, and links and files in
// the folder extract writes into.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>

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

TEST(UnsafePaths, AFifoInTheIssueFolderIsRefusedNotWaitedFor) {
  const TestFolder s("unsafe");
  ASSERT_EQ(exec_tool(s.dir(), {"image", "-o", s / "issue.img"}).code, 0);
  ASSERT_EQ(exec_tool(s.dir(), {"extract", s / "issue.img", s / "issue"}).code, 0);
  for (const char* file : {"articles/05.txt", "title.png", "manifest.txt"}) {
    const std::string name = file;
    fs::copy(s / "issue", s / "fifo-issue", fs::copy_options::recursive);
    fs::remove(s / ("fifo-issue/" + name));
    ASSERT_EQ(::mkfifo((s / ("fifo-issue/" + name)).c_str(), 0600), 0);
    for (const char* command : {"build", "room"}) {
      // Stopped after 20 s if it blocks, as it did before.
      std::vector<std::string> args{command, s / "fifo-issue"};
      if (std::string(command) == "build") args.insert(args.end(), {"-o", s / "out.img"});
      const Ran r = exec_tool(s.dir(), args, {nullptr, 0, 0ms, 20s});
      EXPECT_NE(r.code, 128 + SIGKILL) << command << " " << name << ": blocked";
      if (std::string(command) == "room" && name == "title.png") continue;  // room reads no picture
      EXPECT_EQ(r.code, 2) << command << " " << name;  // the input's failure, not the content's
      EXPECT_NE(r.err.find(name + ": is a FIFO (named pipe), not a regular file; not read"),
                std::string::npos)
          << command << " " << name << "\n"
          << r.out << r.err;
    }
    fs::remove_all(s / "fifo-issue");
  }
}

TEST(UnsafePaths, ExtractNeverWritesOutsideItsFolderAndSaysWhatItDid) {
  const TestFolder s("unsafe");
  ASSERT_EQ(exec_tool(s.dir(), {"image", "-o", s / "issue.img"}).code, 0);
  fs::create_directories(s / "outside");
  write_file(s / "outside/victim.txt", "outside");
  // An `articles` link to a folder outside, and an article that is a link to a file outside.
  fs::create_directories(s / "linked-folder");
  write_file(s / "linked-folder/font.txt", "old");
  fs::create_directory_symlink(s / "outside", s / "linked-folder/articles");
  fs::create_directories(s / "linked-file/articles");
  write_file(s / "linked-file/font.txt", "old");
  fs::create_symlink(s / "outside/victim.txt", s / "linked-file/articles/03.txt");
  for (const std::string& dir : {s / "linked-folder", s / "linked-file"}) {
    const Ran r = exec_tool(s.dir(), {"extract", "--force", s / "issue.img", dir});
    EXPECT_EQ(r.code, 2) << dir << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find("is a symbolic link, and extract writes only inside the folder; nothing "
                         "was moved into " +
                         dir),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(dir + "/font.txt"), "old") << "nothing moved in before the refusal";
  }
  EXPECT_EQ(read_file(s / "outside/victim.txt"), "outside");
  EXPECT_EQ(std::distance(fs::directory_iterator(s / "outside"), fs::directory_iterator()), 1);
  // --force over an earlier extract: the files replaced are counted, a stale kept-bytes file
  // that this image does not have is removed.
  ASSERT_EQ(exec_tool(s.dir(), {"extract", s / "issue.img", s / "sources"}).code, 0);
  write_file(s / "sources/unread-bytes.bin", std::string(2033, 'x'));
  const Ran again = exec_tool(s.dir(), {"extract", "--force", s / "issue.img", s / "sources"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("removed " + s / "sources/unread-bytes.bin"), std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("files replaced)"), std::string::npos) << again.out;
  EXPECT_EQ(exec_tool(s.dir(), {"build", s / "sources", "-o", s / "again.img"}).code, 0);
  EXPECT_EQ(read_file(s / "again.img"), read_file(s / "issue.img"));
  EXPECT_EQ(debris(s.dir()), std::vector<std::string>{});
}

}  // namespace
}  // namespace vgazine
