// `vgazine` and `vgazine-tool play` before any window opens: which images they refuse, and
// their options.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

using test::read_file;

// `program` goes between single quotes, so that "tool' 'play" names a command of a program.
test::Run run(const std::string& program, const std::string& args) {
  // With both display variables removed and SDL held to X11, no window can open even when the
  // tests run on a desktop. The arguments are not quoted: the shell splits them at spaces, so
  // paths in them must have none.
  return test::run_shell("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 '" + program +
                         "' " + args);
}

// Exit 1 stands for an image refused for its errors. Exit 2 covers bad options, unreadable files
// and the missing display alike, so the text in stderr tells how far the program got.
TEST(WindowCommands, RefuseImagesWithErrorsUnlessForcedAndShowThoseWithWarnings) {
  const fs::path dir = test::fresh_folder("options");
  const std::string issue = (dir / "issue.img").string();
  ASSERT_EQ(run(VGAZINE_TOOL, "image -o " + issue).code, 0);
  // No display here: a window that cannot open is a failure of the output, exit 2.
  // An image of the right size whose article 3 holds a control byte: an error.
  std::string bad = read_file(issue);
  // Overwriting a byte in place keeps the size right, so the image passes the size check and is
  // refused for its content.
  bad[bad.size() / 2] = 0x07;
  // Each unnamed stream is closed at the end of its statement, so the files are complete before a
  // program reads them.
  std::ofstream(dir / "bad.img", std::ios::binary) << bad;
  std::ofstream(dir / "small.img", std::ios::binary) << std::string(1000, 'x');
  const std::string bad_img = (dir / "bad.img").string();

  struct Case {
    const char* name;
    std::string program, args;
    int code;
    std::string err;  // in stderr
  };
  const std::string reader = VGAZINE_READER, tool = std::string(VGAZINE_TOOL) + "' 'play";
  // The reader takes the image as a plain argument, play takes it after --image. Cases that end
  // with "no display available" had their options and image accepted, as --integer beside
  // --scaling shows.
  const Case cases[] = {
      {"vgazine: an image with errors", reader, bad_img, 1, "not shown (--force shows it anyway)"},
      {"play: an image with errors", tool, "--image " + bad_img, 1,
       "not shown (--force shows it anyway)"},
      {"vgazine --force goes on to the window", reader, "--force " + bad_img, 2,
       "no display available"},
      {"play --force goes on to the window", tool, "--force --image " + bad_img, 2,
       "no display available"},
      {"warnings are printed and the image shown", reader, issue, 2,
       "warning: " + issue + ": article 18, line"},
      {"the embedded issue", reader, "", 2, "no display available"},
      {"a file of the wrong size", reader, (dir / "small.img").string(), 2,
       "1000 bytes, a content image is 479600 bytes"},
      {"a missing file", tool, "--image " + (dir / "none.img").string(), 2, "cannot read"},
      {"a missing screenshot folder", reader, "--screenshot-dir " + (dir / "none").string(), 2,
       "no such folder"},
      {"an unknown scaling", tool, "--scaling blurry", 2, "--scaling"},
      {"--integer with --scaling", reader, "--integer --scaling nearest", 2,
       "no display available"},
  };
  for (const auto& c : cases) {
    const test::Run o = run(c.program, c.args);
    EXPECT_EQ(o.code, c.code) << c.name << "\n" << o.out << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << c.name << "\n" << o.err;
    // A refusal must also name the image in an error line and stop before the window is tried.
    if (c.code == 1 && c.err.starts_with("not shown")) {
      EXPECT_NE(o.err.find("error: " + bad_img + ": "), std::string::npos) << c.name;
      EXPECT_EQ(o.err.find("no display"), std::string::npos) << c.name << ": a window was tried";
    }
  }
  fs::remove_all(dir);
}

// Help goes to stdout with exit 0, and needs no display.
TEST(WindowCommands, HelpListsTheKeysOfTheWindow) {
  for (const std::string& program :
       {std::string(VGAZINE_READER), std::string(VGAZINE_TOOL) + "' 'play"}) {
    const test::Run o = run(program, "--help");
    EXPECT_EQ(o.code, 0) << program;
    for (const char* key : {"Alt+Enter, F11", "F12", "--scaling", "--screenshot-dir", "--force"}) {
      EXPECT_NE(o.out.find(key), std::string::npos) << program << ": " << key;
    }
  }
}

}  // namespace
}  // namespace vgazine
