// A live output (fileio::OutputOptions::live), the writer of --stats and --save-keys: the file
// itself, each write in it at once, and otherwise refused and followed as every output is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "fileio/output.hpp"
#include "tests/support/scratch.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

fileio::OutputOptions live(std::vector<std::string> inputs = {}) {
  fileio::OutputOptions o;
  o.inputs = std::move(inputs);
  o.sync = false;
  o.live = true;
  return o;
}

// The message of what opening `path` as a live output throws, or "" when it opens.
std::string refusal(const fs::path& path, std::vector<std::string> inputs = {}) {
  try {
    fileio::Output out(path.string(), live(std::move(inputs)));
    return "";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

TEST(LiveOutput, EachWriteIsInTheFileAtOnceAndStaysWithoutCommit) {
  const fs::path dir = test::fresh_folder("live");
  const fs::path log = dir / "stats";
  test::write_file(log, "an older, longer log that the new one replaces\n");
  const fs::path link = dir / "link";
  fs::create_symlink(log, link);
  {
    // Through the link: the file it names is emptied and written; no temporary beside it.
    fileio::Output out(link.string(), live());
    EXPECT_TRUE(out.in_place());
    EXPECT_EQ(test::read_file(log), "");
    out.write("# first\n");
    EXPECT_EQ(test::read_file(log), "# first\n");
    out.write("1 0.014269 0.015100 6486ef57020d825a\n");
    EXPECT_EQ(test::read_file(log), "# first\n1 0.014269 0.015100 6486ef57020d825a\n");
    for (const auto& e : fs::directory_iterator(dir)) {
      EXPECT_EQ(e.path().filename().string().find(".vgz-"), std::string::npos) << e.path();
    }
  }  // no commit: a process that dies keeps what it wrote
  EXPECT_EQ(test::read_file(log), "# first\n1 0.014269 0.015100 6486ef57020d825a\n");
  EXPECT_TRUE(fs::is_symlink(link));
  {
    fileio::Output out(log.string(), live());
    out.write("# again\n");
    out.commit();
  }
  EXPECT_EQ(test::read_file(log), "# again\n");

  // Refused as any output is, naming the path given.
  fs::create_directory(dir / "folder");
  EXPECT_EQ(refusal(dir / "folder"),
            (dir / "folder").string() + ": is a folder; give a file name to write");
  EXPECT_EQ(refusal(dir / "none" / "stats"),
            (dir / "none" / "stats").string() + ": cannot write (No such file or directory)");
  test::write_file(dir / "issue.img", "the image");
  EXPECT_NE(refusal(dir / "issue.img", {(dir / "issue.img").string()})
                .find("issue.img: is also an input of this command"),
            std::string::npos);
  EXPECT_EQ(test::read_file(dir / "issue.img"), "the image");
  // A FIFO is written into and stays a FIFO.
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  {
    fileio::Output out(fifo.string(), live());
    out.write("7 01\n");
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 5);  // there before the commit
    EXPECT_EQ(std::string(got), "7 01\n");
    out.commit();
  }
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vgazine
