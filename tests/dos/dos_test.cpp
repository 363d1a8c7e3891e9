// The DOS edition as files: the MZ executable that `vgazine-tool dos` writes, the program block
// inside it, and what the checker says of an image that carries the program.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/check.hpp"
#include "content/embedded_issue.hpp"
#include "content/layout.hpp"
#include "dos/executable.hpp"
#include "dos/program.hpp"
#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

using test::read_file;

TEST(DosExecutable, HeaderStartsTheImageAtItsFirstByteWithTheStackAt7E0) {
  const auto image = content::embedded_issue();
  const auto exe = dos::make_executable(image, dos::program_block());
  ASSERT_EQ(exe.size(), 32u + 479'600u);
  const auto parsed = dos::read_header(exe);
  ASSERT_TRUE(parsed.valid);
  const dos::MzHeader& h = parsed.header;
  // 479,632 bytes: 936 full pages and 400 bytes in the 937th.
  EXPECT_EQ(h.pages, 937);
  EXPECT_EQ(h.last_page_bytes, 400);
  EXPECT_EQ(h.relocations, 0);
  EXPECT_EQ(h.header_paragraphs, 2);
  EXPECT_EQ(h.min_extra_paragraphs, 0);
  EXPECT_EQ(h.cs, 0);
  EXPECT_EQ(h.ip, 0);
  EXPECT_EQ(h.ss, 0);
  EXPECT_EQ(h.sp, 0x7E0);
  // Behind the header: the program block, then every other byte of the image as it was.
  const std::span<const std::uint8_t> body(exe.data() + 32, exe.size() - 32);
  EXPECT_TRUE(std::equal(dos::program_block().begin(), dos::program_block().end(), body.begin()));
  EXPECT_TRUE(std::equal(image.begin() + 2032, image.end(), body.begin() + 2032));
}

TEST(DosExecutable, RefusesWhatIsNoImageAndAProgramLongerThanItsBlock) {
  const std::vector<std::uint8_t> small(1000, 0);
  EXPECT_THROW(dos::make_executable(small, dos::program_block()), std::invalid_argument);
  const std::vector<std::uint8_t> long_program(2033, 0x90);
  EXPECT_THROW(dos::make_executable(content::embedded_issue(), long_program),
               std::invalid_argument);
  // A short program is padded with zeros over whatever the block held.
  std::vector<std::uint8_t> image(content::embedded_issue().begin(),
                                  content::embedded_issue().end());
  std::fill_n(image.begin(), 2032, 0xAA);
  const std::vector<std::uint8_t> tiny{0xB4, 0x4C, 0xCD, 0x21};
  const auto exe = dos::make_executable(image, tiny);
  EXPECT_TRUE(std::equal(tiny.begin(), tiny.end(), exe.begin() + 32));
  EXPECT_TRUE(
      std::all_of(exe.begin() + 36, exe.begin() + 32 + 2032, [](auto b) { return b == 0; }));
}

// The program fits its block with room for its stack below 0x7E0, within the 1,507 bytes of code
// that the layout gives it, and the rest of the block is zero.
TEST(DosProgram, FitsItsBlockWithRoomForItsStack) {
  const auto block = dos::program_block();
  ASSERT_EQ(block.size(), content::field::program_size);
  const std::size_t code = dos::program_size();
  EXPECT_GT(code, 0u);
  EXPECT_LE(code, content::field::program_code_size);
  EXPECT_GE(content::field::program_stack_top - code, 256u);
  EXPECT_TRUE(std::all_of(block.begin() + static_cast<std::ptrdiff_t>(code), block.end(),
                          [](auto b) { return b == 0; }));
  EXPECT_NE(block[code - 1], 0) << "the code's length ends on its last byte";
}

// Every operation has its label in the program, under the name the reader's C++ uses.
TEST(DosProgram, HasALabelForEveryOperation) {
  const std::string map = read_file(VGAZINE_DOS_MAP);
  for (const char* name : {"entry",
                           "mask_keyboard_irq",
                           "set_video_mode",
                           "load_palette",
                           "build_article_table",
                           "show_title_screen",
                           "menu_step",
                           "draw_menu_window",
                           "open_article",
                           "show_header",
                           "load_article",
                           "render_page",
                           "present_page",
                           "shift_page_up",
                           "shift_page_down",
                           "next_line",
                           "prev_line",
                           "viewer_loop",
                           "wait_retrace",
                           "wait_retraces",
                           "latest_scan_code",
                           "restore_irq_mask",
                           "exit_to_dos"}) {
    EXPECT_NE(map.find(std::string("  ") + name + "\n"), std::string::npos) << name;
  }
}

// The program's dealings with the machine, read from its code by ndisasm: BIOS video (the two
// mode sets), the DAC's two ports and the status register through DX, the keyboard port, the
// interrupt mask read once and written twice, and of DOS only the exit (function 0x4C).
TEST(DosProgram, UsesNoServiceButTheVideoModeAndTheExit) {
  if (std::string(VGAZINE_NDISASM).empty()) GTEST_SKIP() << "ndisasm is not installed";
  const std::string map = read_file(VGAZINE_DOS_MAP);
  const std::size_t at = map.find("  zero_row\n");
  ASSERT_NE(at, std::string::npos);
  // "Real  Virtual  Name": the code ends where the data (the blank row) begins.
  const std::size_t line = map.rfind('\n', at) + 1;
  std::size_t code = 0;
  std::istringstream(map.substr(line, at - line)) >> std::hex >> code;
  ASSERT_GT(code, 0u);
  const fs::path dir = test::fresh_folder("ndisasm");
  std::ofstream(dir / "code.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(dos::program_block().data()),
             static_cast<std::streamsize>(code));
  const std::string cmd = std::string("'") + VGAZINE_NDISASM + "' -b 16 '" +
                          (dir / "code.bin").string() + "' > '" + (dir / "code.txt").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::istringstream listing(read_file(dir / "code.txt"));
  std::vector<std::string> io;
  std::string text, previous;
  bool exit_call = false;
  while (std::getline(listing, text)) {
    const std::string insn = text.substr(std::min<std::size_t>(28, text.size()));
    if (insn.rfind("int ", 0) == 0 || insn.rfind("in ", 0) == 0 || insn.rfind("out ", 0) == 0) {
      io.push_back(insn);
      if (insn == "int 0x21") exit_call = previous == "mov ah,0x4c";
    }
    previous = insn;
  }
  const std::vector<std::string> expected{"int 0x10",    "out dx,al",  "out dx,al",  "in al,dx",
                                          "in al,dx",    "in al,0x60", "in al,0x21", "out 0x21,al",
                                          "out 0x21,al", "int 0x21"};
  EXPECT_EQ(io, expected);
  EXPECT_TRUE(exit_call) << "int 0x21 follows mov ah,0x4c";
}

// An image that carries the program (VGAZINE.EXE less its header) checks as the issue does: the
// program block draws no finding; bytes in the stack's room do.
TEST(DosProgram, TheCheckerAcceptsTheProgramBlock) {
  const auto exe = dos::make_executable(content::embedded_issue(), dos::program_block());
  std::vector<std::uint8_t> image(exe.begin() + 32, exe.end());
  const auto rule_count = [](const std::vector<content::Finding>& findings) {
    return std::count_if(findings.begin(), findings.end(), [](const content::Finding& f) {
      return f.rule == content::Rule::unread_bytes;
    });
  };
  EXPECT_EQ(rule_count(content::check_image(image)), 0);
  EXPECT_EQ(content::count_errors(content::check_image(image)), 0);
  image[0x6E0] = 0x90;
  EXPECT_EQ(rule_count(content::check_image(image)), 1);
}

// FILE_ID.DIZ as the diskmag archives read it: code page 866, lines of at most 45 columns ended
// by CR LF, at most 10 of them, no other control bytes.
TEST(DosEdition, FileIdDizIsTenLinesOf45ColumnsInCodePage866) {
  const std::string diz = read_file(VGAZINE_DOS_DIZ);
  ASSERT_FALSE(diz.empty());
  ASSERT_EQ(diz.substr(diz.size() - 2), "\r\n");
  int lines = 0;
  for (std::size_t at = 0; at < diz.size();) {
    const std::size_t end = diz.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = diz.substr(at, end - at);
    EXPECT_LE(line.size(), 45u) << "line " << lines + 1;
    EXPECT_TRUE(std::none_of(line.begin(), line.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        << "line " << lines + 1;
    ++lines;
    at = end + 2;
  }
  EXPECT_LE(lines, 10);
  // Cyrillic in code page 866: «ТРИНАДЦАТЫЙ» is 92 90 88 8D 80 84 96 80 92 9B 89.
  EXPECT_NE(diz.find("\x92\x90\x88\x8D\x80\x84\x96\x80\x92\x9B\x89"), std::string::npos);
}

using test::tool;
using ToolRun = test::Output;

TEST(DosCommand, WritesTheExecutableAndRefusesAnImageWithErrorsUnlessForced) {
  const fs::path dir = test::fresh_folder("dos");
  const fs::path exe = dir / "VGAZINE.EXE";
  ToolRun r = tool("dos -o '" + exe.string() + "'");
  ASSERT_EQ(r.code, 0) << r.text;
  EXPECT_NE(r.text.find("the program " + std::to_string(dos::program_size()) +
                        " of its block's 2032 bytes"),
            std::string::npos)
      << r.text;
  const std::string written = read_file(exe);
  const auto expected = dos::make_executable(content::embedded_issue(), dos::program_block());
  EXPECT_EQ(written, std::string(expected.begin(), expected.end()));

  // No terminator in text block 5: an error, so no file unless --force.
  std::vector<std::uint8_t> bad(content::embedded_issue().begin(), content::embedded_issue().end());
  std::fill(bad.begin() + content::block::text5.offset() + 0x2CFB,
            bad.begin() + content::block::text5.end(), 'x');
  const fs::path bad_image = dir / "bad.img";
  std::ofstream(bad_image, std::ios::binary)
      .write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
  const fs::path out = dir / "BAD.EXE";
  r = tool("dos --image '" + bad_image.string() + "' -o '" + out.string() + "'");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.text.find("article 27: no terminator 0xFF inside text block 5"), std::string::npos)
      << r.text;
  EXPECT_NE(r.text.find("--force"), std::string::npos) << r.text;
  EXPECT_FALSE(fs::exists(out));
  r = tool("dos --force --image '" + bad_image.string() + "' -o '" + out.string() + "'");
  EXPECT_EQ(r.code, 0) << r.text;
  EXPECT_EQ(fs::file_size(out), 479'632u);

  // Not an image; an output that cannot be written; the input as the output.
  r = tool("dos --image '" + exe.string() + "' -o '" + (dir / "X.EXE").string() + "'");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.text.find("a content image is 479600 bytes"), std::string::npos) << r.text;
  r = tool("dos -o '" + (dir / "no" / "such" / "X.EXE").string() + "'");
  EXPECT_EQ(r.code, 2);
  r = tool("dos --force --image '" + bad_image.string() + "' -o '" + bad_image.string() + "'");
  EXPECT_EQ(r.code, 2) << r.text;
  EXPECT_EQ(fs::file_size(bad_image), 479'600u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vgazine
