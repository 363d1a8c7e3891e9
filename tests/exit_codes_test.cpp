// One exit code rule for every command: 0 success, 1 the content has errors, 2 bad use or an
// input or output failure. A row per command and case: what a user gives, the code, and a piece
// of the message, which names the file the user gave (never a temporary of the output writer).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

// No display, so that the window commands end before a window, as they do on a server.
std::string headless(const std::string& program, const std::string& args) {
  // Both display variables are removed and SDL is held to its X11 driver, so it cannot fall back
  // on another one and open a window after all. The program's path is quoted here, but args goes
  // to the shell as it stands, so callers quote their own paths.
  return "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " + test::quoted(program) + " " +
         args;
}

// The scratch folder in two forms: f / "name" gives a quoted word to paste into a command line,
// while f.dir / "name" gives the plain path for file system calls. Mixing them up would put the
// quotes into a file name.
struct Folder {
  fs::path dir;
  std::string operator/(const std::string& name) const {
    return test::quoted((dir / name).string());
  }
};

// The inputs of the cases: an image and one with an error, a FIFO, a folder, files past their
// bounds, issue folders with a FIFO or a gap among their sources or an article too long.
Folder make_inputs() {
  Folder f{test::fresh_folder("exit-codes")};
  const fs::path& d = f.dir;
  // The tool under test makes the good image, so every row that uses good.img or bad.img also
  // rests on the image command.
  EXPECT_EQ(test::tool("image -o " + (f / "good.img")).code, 0);
  std::string bad = test::read_file(d / "good.img");
  // 0x7F0 is 2032, the length of the program block at the start of the image. The value 0x34 is 52
  // in decimal, the number that the check row for bad.img expects in its message. Only this byte
  // sets the two images apart.
  bad[0x7F0 + 0xEA7A] = 0x34;  // text_pos: not the top of the text
  test::write_file(d / "bad.img", bad);
  // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here. A
  // command that opened it without looking at its kind first would hang the test instead of
  // failing it. Mode 0600 lets the owner read it, so permissions are not what stops the command.
  EXPECT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
  fs::create_directory(d / "folder");
  // The name ends in .webp so that record accepts the extension and gets as far as finding that
  // the output is a folder.
  fs::create_directory(d / "folder.webp");
  // Sparse files one byte past the bounds: of an image, and of a text a command reads.
  test::write_file(d / "big.img", "");
  // resize_file sets the length without writing the contents. An image is 479,600 bytes, so this
  // is the smallest file that is too long.
  fs::resize_file(d / "big.img", 479'601);
  test::write_file(d / "big.txt", "");
  // 16 << 20 is 16,777,216, the bound that the wrap and sim rows expect in their messages; the
  // added byte goes past it.
  fs::resize_file(d / "big.txt", (16u << 20) + 1);
  // A line holds a retrace and then key bytes in hex: 50 arrives at retrace 10 and its release, D0
  // (50 with the top bit set), at 16.
  test::write_file(d / "ok.keys", "10 50\n16 D0\n");
  // G is no hex digit. The sim row expects column 4, where the byte 5G begins, and not column 5,
  // where the G stands.
  test::write_file(d / "bad.keys", "10 5G\n");
  test::write_file(d / "text.txt", "Some prose to wrap.\n");
  // E9 alone is an accented letter in Latin-1, but in UTF-8 it must be followed by continuation
  // bytes, and a line feed is none. It is the fourth byte, hence column 4 in the wrap row.
  test::write_file(d / "latin1.txt", "caf\xE9\n");
  const fs::path issue = fs::path(VGAZINE_SOURCE_DIR) / "issue";
  // Each folder is a full copy of the real issue that then gets a single fault, so a row's message
  // can come from that fault and the source tree stays untouched.
  for (const char* name : {"font-fifo", "article-fifo", "gap", "long"}) {
    fs::copy(issue, d / name, fs::copy_options::recursive);
  }
  // The file has to go first, because mkfifo fails when the name already exists.
  fs::remove(d / "font-fifo/font.txt");
  EXPECT_EQ(::mkfifo((d / "font-fifo/font.txt").c_str(), 0600), 0);
  fs::remove(d / "article-fifo/articles/05.txt");
  EXPECT_EQ(::mkfifo((d / "article-fifo/articles/05.txt").c_str(), 0600), 0);
  // A missing article counts as an error in the content and gives 1, whereas the FIFO in its place
  // above is an input failure and gives 2.
  fs::remove(d / "gap/articles/03.txt");
  std::string text = test::read_file(d / "long/articles/00.txt");
  // Each line is 40 characters and a line feed, so 400 of them add 16,400 characters to the
  // article. Files count from 00 and messages from 1, which is why the build row speaks of article
  // 1.
  for (int i = 0; i < 400; ++i) text += "Слишком длинная статья для своего места.\n";
  test::write_file(d / "long/articles/00.txt", text);
  return f;
}

// Runs each row as a shell command in the shared folder and checks its exit code, a piece of its
// output and that no temporary name shows. Afterwards it looks through the folder itself for
// leftovers. The inputs are made once, so no row may damage a file that a later one reads.
TEST(ExitCodes, EveryCommandFollowsTheRule) {
  const Folder f = make_inputs();
  // Its parent folder does not exist, so no output can be created there. The rows add an extension
  // after the closing quote, and the shell joins the two parts into one word.
  const std::string nodir = f / "no-such-folder/out";
  struct Case {
    std::string args;  // of vgazine-tool, or of the reader for a row that starts with "reader "
    int code;
    std::string message;  // in standard output or error
  };
  // The same bad image gives different codes by command: check, extract and dos return 1, while
  // sim runs it and returns 0. Outputs named here should stay unwritten, since the checks after
  // the loop look for several of them.
  const std::vector<Case> cases = {
      // build
      {"build " + (f / "nope") + " -o " + (f / "x.img"), 2, "nope/manifest.txt: cannot read"},
      {"build " + (f / "fifo") + " -o " + (f / "x.img"), 2, "fifo/manifest.txt: cannot read"},
      {"build " + (f / "font-fifo") + " -o " + (f / "x.img"), 2,
       "font.txt: is a FIFO (named pipe), not a regular file; not read"},
      {"build " + (f / "article-fifo") + " -o " + (f / "x.img"), 2, "05.txt: is a FIFO"},
      {"build " + (f / "gap") + " -o " + (f / "x.img"), 1,
       "03.txt: no such file; every article of the issue needs its source"},
      {"build " + (f / "long") + " -o " + (f / "x.img"), 1, "the slot of article 1 holds"},
      {"build " + (f / "gap"), 2, "--output is required"},
      {"build " + (f / "gap") + " -o " + (f / "x.img") + " --bogus", 2,
       "The following argument was not expected: --bogus"},
      {"build " VGAZINE_SOURCE_DIR "/issue -o " + nodir + ".img", 2,
       "no-such-folder/out.img: cannot write (No such file or directory)"},
      {"build " VGAZINE_SOURCE_DIR "/issue -o " + (f / "folder"), 2,
       "folder: is a folder; give a file name to write"},
      // room
      {"room " + (f / "nope"), 2, "nope/manifest.txt: cannot read"},
      {"room " + (f / "article-fifo"), 2, "05.txt: is a FIFO"},
      {"room " + (f / "long"), 1, "1 article does not fit its slot"},
      {"room", 2, "ISSUE_DIR is required"},
      // check
      {"check " + (f / "none.img"), 2, "none.img: cannot read (No such file or directory)"},
      {"check " + (f / "fifo"), 2, "fifo: is a FIFO (named pipe), not a regular file; not read"},
      {"check " + (f / "folder"), 2, "folder: is a folder, not a file"},
      {"check " + (f / "big.img"), 2, "big.img: more than 479600 bytes (479601)"},
      {"check /dev/zero", 2, "/dev/zero: is a device, not a regular file; not read"},
      {"check " + (f / "bad.img"), 1, "text_pos: initial value 52, must be 2"},
      {"check --strict " + (f / "good.img"), 1, "0 errors, 1 warning"},
      {"check " + (f / "font-fifo"), 2, "font.txt: is a FIFO"},
      {"check " + (f / "long"), 1, "long: does not build: 1 error"},
      {"check " + (f / "good.img") + " --manifest " + (f / "none.txt"), 2, "none.txt: cannot read"},
      {"check " + (f / "good.img") + " --report " + nodir + ".html", 2,
       "no-such-folder/out.html: cannot write"},
      {"check " + (f / "good.img") + " --report " + (f / "folder"), 2, "folder: is a folder"},
      // extract
      {"extract " + (f / "none.img") + " " + (f / "x1"), 2, "none.img: cannot read"},
      {"extract " + (f / "fifo") + " " + (f / "x2"), 2, "fifo: is a FIFO"},
      {"extract " + (f / "bad.img") + " " + (f / "x3"), 1,
       "its sources would not build, so nothing was written"},
      {"extract " + (f / "good.img") + " " + (f / "fifo"), 2, "fifo: exists and is not a folder"},
      {"extract " + (f / "good.img") + " " + nodir, 2, "nothing was written to "},
      {"extract " + (f / "good.img") + " " + (f / "x4") + " --labels " + (f / "none.txt"), 2,
       "none.txt: cannot read"},
      {"extract " + (f / "good.img") + " " + (f / "x5") + " --all", 2,
       "The following argument was not expected: --all"},
      // image
      {"image -o " + nodir + ".img", 2, "no-such-folder/out.img: cannot write"},
      {"image -o " + (f / "folder"), 2, "folder: is a folder; give a file name to write"},
      {"image", 2, "--output is required"},
      // wrap
      {"wrap " + (f / "none.txt"), 2, "none.txt: cannot read"},
      {"wrap " + (f / "fifo"), 2, "fifo: is a FIFO"},
      {"wrap " + (f / "folder"), 2, "folder: is a folder, not a file"},
      {"wrap " + (f / "big.txt"), 2, "big.txt: more than 16777216 bytes"},
      {"wrap " + (f / "latin1.txt"), 1, "latin1.txt, line 1, column 4: not UTF-8"},
      {"wrap --width 3 " + (f / "text.txt"), 2, "--width: Value 3 not in range 8 to 1000"},
      {"wrap --in-place -", 2, "--in-place rewrites a file"},
      // sim
      {"sim --image " + (f / "none.img"), 2, "none.img: cannot read"},
      {"sim --keys " + (f / "fifo"), 2, "fifo: is a FIFO"},
      {"sim --keys " + (f / "big.txt"), 2, "big.txt: more than 16777216 bytes"},
      {"sim --keys " + (f / "bad.keys"), 2, "bad.keys, line 1, column 4: expected a byte in hex"},
      {"sim --pic-mask 1FF", 2, "--pic-mask takes a byte in hex (00..FF), not \"1FF\""},
      {"sim --max-retraces 0", 2, "--max-retraces takes a whole number of retraces"},
      {"sim --frames " + nodir, 2, "no-such-folder/out: cannot write"},
      {"sim --frames " + (f / "folder"), 2, "folder: is a folder"},
      {"sim --all", 2, "The following argument was not expected: --all"},
      // An image with errors is run all the same, its findings printed.
      {"sim --image " + (f / "bad.img") + " --max-retraces 10", 0, "error: " + f.dir.string()},
      // shot
      {"shot --at 0 -o " + (f / "s.png"), 2, "--at 0: the first retrace is 1"},
      {"shot --at 10 --scale 0 -o " + (f / "s.png"), 2, "--scale: Value 0 not in range 1 to 16"},
      {"shot --at 10 --image " + (f / "fifo") + " -o " + (f / "s.png"), 2, "fifo: is a FIFO"},
      {"shot --at 10 --keys " + (f / "none.keys") + " -o " + (f / "s.png"), 2,
       "none.keys: cannot read"},
      {"shot --at 10 -o " + nodir + ".png", 2, "no-such-folder/out.png: cannot write"},
      {"shot --at 10 -o " + (f / "folder"), 2, "folder: is a folder"},
      {"shot --at 10 --all -o " + (f / "s.png"), 2, "The following argument was not expected"},
      // text
      {"text --image " + (f / "none.img"), 2, "none.img: cannot read"},
      {"text --article 28", 2, "--article: Value 28 not in range 1 to 27"},
      {"text -o " + nodir + ".txt", 2, "no-such-folder/out.txt: cannot write"},
      {"text -o " + (f / "folder"), 2, "folder: is a folder"},
      // font
      {"font --image " + (f / "fifo") + " -o " + (f / "f.png"), 2, "fifo: is a FIFO"},
      {"font --labels " + (f / "none.txt") + " -o " + (f / "f.png"), 2, "none.txt: cannot read"},
      {"font -o " + nodir + ".png", 2, "no-such-folder/out.png: cannot write"},
      {"font -o " + (f / "folder"), 2, "folder: is a folder"},
      // record
      {"record --keys " + (f / "none.keys") + " -o " + (f / "r.webp"), 2, "none.keys: cannot read"},
      {"record --keys " + (f / "ok.keys") + " --image " + (f / "fifo") + " -o " + (f / "r.gif"), 2,
       "fifo: is a FIFO"},
      {"record --keys " + (f / "ok.keys") + " -o " + (f / "r.mp4"), 2,
       "r.mp4: the name must end in .webp or .gif"},
      {"record --keys " + (f / "ok.keys") + " --from 0 -o " + (f / "r.gif"), 2,
       "--from takes a whole number of retraces"},
      {"record --keys " + (f / "ok.keys") + " --aspect 2:1 -o " + (f / "r.gif"), 2,
       "--aspect: 2:1 not in {1:1,4:3}"},
      {"record --keys " + (f / "ok.keys") + " -o " + nodir + ".gif", 2,
       "no-such-folder/out.gif: cannot write"},
      {"record --keys " + (f / "ok.keys") + " -o " + nodir + ".webp", 2,
       "no-such-folder/out.webp: cannot write"},
      {"record --keys " + (f / "ok.keys") + " -o " + (f / "folder.webp"), 2,
       "folder.webp: is a folder"},
      // import
      {"import title " + (f / "none.png") + " -o " + (f / "t.png"), 2, "none.png: cannot read"},
      {"import title " + (f / "fifo") + " -o " + (f / "t.png"), 2, "fifo: is a FIFO"},
      {"import title " + (f / "text.txt") + " -o " + (f / "t.png"), 2,
       "text.txt: neither a PNG, a JPEG nor a WebP file"},
      {"import poster " VGAZINE_SOURCE_DIR "/issue/title.png -o " + (f / "t.png"), 2,
       "PICTURE: poster not in {title,header,cap-top,cap-bottom}"},
      {"import title " VGAZINE_SOURCE_DIR "/issue/title.png -o " + nodir + ".png", 2,
       "no-such-folder/out.png: cannot write (No such file or directory)"},
      {"import title " VGAZINE_SOURCE_DIR "/issue/title.png -o " + (f / "folder"), 2,
       "folder: is a folder"},
      // dos (without nasm the tool holds no DOS program, and says so with a 2)
      {"dos --image " + (f / "none.img") + " -o " + (f / "V.EXE"), 2, "none.img: cannot read"},
      {"dos --image " + (f / "bad.img") + " -o " + (f / "V.EXE"), 1,
       "has 1 error; --force writes the executable all the same"},
      {"dos -o " + nodir + ".exe", 2, "no-such-folder/out.exe: cannot write"},
      {"dos -o " + (f / "folder"), 2, "folder: is a folder"},
#ifdef VGAZINE_READER
      // play and the reader: what is refused before a window, and no window without a display
      {"play --image " + (f / "none.img"), 2, "none.img: cannot read"},
      {"play --image " + (f / "bad.img"), 1, "not shown (--force shows it anyway)"},
      {"play --watch " + (f / "nope"), 2, "nope: not an issue folder"},
      {"play --stats " + nodir, 2, "no-such-folder/out: cannot write (No such file or directory)"},
      {"play --stats " + (f / "folder"), 2, "folder: is a folder; give a file name to write"},
      {"play --save-keys " + nodir, 2, "no-such-folder/out: cannot write"},
      {"play --image " + (f / "good.img") + " --save-keys " + (f / "good.img"), 2,
       "good.img: is also an input of this command"},
      {"play --screenshot-dir " + (f / "nope"), 2, "no such folder"},
      {"play --scaling blurry", 2, "--scaling: blurry not in {sharp,nearest,integer}"},
      {"play", 2, "no display available"},
      {"reader " + (f / "none.img"), 2, "none.img: cannot read"},
      {"reader " + (f / "fifo"), 2, "fifo: is a FIFO"},
      {"reader " + (f / "big.img"), 2, "big.img: more than 479600 bytes"},
      {"reader " + (f / "bad.img"), 1, "not shown (--force shows it anyway)"},
      {"reader --scale 0", 2, "--scale: Value 0 not in range 1 to 16"},
      {"reader --save-keys " + (f / "folder"), 2, "folder: is a folder"},
      {"reader --save-keys " + nodir, 2, "no-such-folder/out: cannot write"},
      {"reader --force " + (f / "bad.img"), 2, "no display available"},
#endif
      {"bogus", 2, "unknown command \"bogus\""},
  };
  // The macro is an empty string when nasm was not found at build time.
  const bool with_dos = std::string(VGAZINE_NASM) != "";
  for (const auto& c : cases) {
    // Without nasm these rows are skipped, because the one that expects 1 for the bad image would
    // get 2.
    if (c.args.starts_with("dos ") && !with_dos) continue;
#ifdef VGAZINE_READER
    // The first word only picks the program. substr(7) cuts off "reader " with its space, so
    // "reader --scale 0" runs the reader with "--scale 0".
    const bool reader = c.args.starts_with("reader ");
    const test::Output o = test::shell(reader ? headless(VGAZINE_READER, c.args.substr(7))
                                              : headless(VGAZINE_TOOL, c.args));
#else
    // With no reader built, the table holds no play or reader rows, and every command goes to the
    // tool.
    const test::Output o = test::shell(headless(VGAZINE_TOOL, c.args));
#endif
    // The output is cut to 2000 characters in the failure message, as some commands can print a
    // great deal; the searches below still use all of it.
    EXPECT_EQ(o.code, c.code) << c.args << "\n" << o.text.substr(0, 2000);
    EXPECT_NE(o.text.find(c.message), std::string::npos) << c.args << "\n"
                                                         << o.text.substr(0, 2000);
    // Messages name what the user gave: never the temporary an output is written under.
    EXPECT_EQ(o.text.find(".vgz-"), std::string::npos) << c.args << "\n" << o.text;
  }
  // Nothing was written where a case failed, and no temporary is left.
  for (const auto& e : fs::recursive_directory_iterator(f.dir)) {
    // The walk goes into subfolders too, since a temporary could have been left beside an output
    // deeper down.
    EXPECT_EQ(e.path().filename().string().find(".vgz-"), std::string::npos) << e.path();
  }
  // The rows that name these outputs are all refused, so none of the files or folders may exist.
  // This has to be checked before the folder is removed.
  for (const char* name : {"x.img", "x1", "x2", "x3", "x4", "r.mp4", "V.EXE"}) {
    EXPECT_FALSE(fs::exists(f.dir / name)) << name;
  }
  fs::remove_all(f.dir);
}

// Every option's --help line says what it takes in a word of its own (FILE, N, RETRACE...), not
// CLI11's TEXT or INT, and --all, which lists every finding, belongs to check alone.
TEST(ExitCodes, HelpNamesWhatEachOptionTakes) {
  const test::Output top = test::tool("--help");
  ASSERT_EQ(top.code, 0);
  EXPECT_NE(top.text.find("Exit codes: 0 success, 1 the content has errors, 2 bad use or an "
                          "input/output failure."),
            std::string::npos);
  std::vector<std::string> commands;
  // The command list is read from the tool's own help, so a new command is checked here without
  // being added by hand.
  const auto from = top.text.find("Subcommands:");
  ASSERT_NE(from, std::string::npos);
  for (std::size_t at = top.text.find('\n', from) + 1; at < top.text.size();) {
    const std::size_t nl = top.text.find('\n', at);
    const std::string line = top.text.substr(at, nl - at);
    // A command's line has two spaces and then its name. A shorter line, or one with a third
    // space, ends the list.
    if (line.size() < 3 || line[2] == ' ') break;
    // The name runs from column 2 to the next space: in "  build   ..." that space is at 7, so
    // five characters are taken.
    commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    at = nl + 1;
  }
  // Guards the loop below, which would pass without checking anything if the help's layout changed
  // and no names were found. Thirteen commands have rows in the table above even without the
  // reader.
  EXPECT_GE(commands.size(), 13u);
  for (const auto& c : commands) {
    const test::Output help = test::tool(c + " --help");
    EXPECT_EQ(help.code, 0) << c;
    // The leading space in " INT" keeps it from matching UINT, so that one is listed by itself.
    // ":{" catches a set of choices printed in CLI11's own form.
    for (const char* raw : {" TEXT", " INT", ":{", "UINT"}) {
      EXPECT_EQ(help.text.find(raw), std::string::npos) << c << ": " << raw << "\n" << help.text;
    }
    // Compares two truths, so it fails both when check loses --all and when another command gains
    // it.
    EXPECT_EQ(help.text.find("--all") != std::string::npos, c == "check") << c << "\n" << help.text;
  }
#ifdef VGAZINE_READER
  // The reader is a program of its own, absent from the tool's list, so its help is checked
  // separately. It must succeed even with no display.
  const test::Output reader = test::shell(headless(VGAZINE_READER, "--help"));
  EXPECT_EQ(reader.code, 0);
  EXPECT_EQ(reader.text.find(" TEXT"), std::string::npos) << reader.text;
  EXPECT_EQ(reader.text.find(" INT"), std::string::npos) << reader.text;
  EXPECT_NE(reader.text.find("no window (no display)"), std::string::npos) << reader.text;
#endif
}

}  // namespace
}  // namespace vgazine
