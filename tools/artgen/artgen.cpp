// artgen: draws the pictures of issue 1 (title, header, menu caps) as 8-bit indexed PNGs.
//
// Usage: artgen ISSUE_DIR [OUTDIR]
// Reads ISSUE_DIR/font.txt and ISSUE_DIR/masthead.txt (the issue's number and date) and writes
// OUTDIR/title.png, header.png, cap-top.png, cap-bottom.png (OUTDIR defaults to ISSUE_DIR).
// Everything else is computed from the constants of each picture's file; the only randomness is
// a fixed-seed xorshift, so the output is the same on every run. Each picture's rules are checked
// before and after writing.

#include <iostream>
#include <string>

#include "tools/artgen/pictures.hpp"

int main(int argc, char** argv) {
  using namespace vgazine::artgen;
  try {
    if (argc != 2 && argc != 3) {
      std::cerr << "usage: artgen ISSUE_DIR [OUTDIR]\n";
      return 2;
    }
    const std::string issue = argv[1];
    const auto font = read_font(issue + "/font.txt");
    const Masthead masthead = read_masthead(issue + "/masthead.txt");
    const std::string dir = argc == 3 ? argv[2] : issue;
    const Palette title_pal = title_palette();
    write_png(dir + "/title.png", make_title(font, masthead), title_pal);
    write_png(dir + "/header.png", make_header(font, masthead), viewer_palette());
    write_png(dir + "/cap-top.png", make_cap_top(font), title_pal);
    write_png(dir + "/cap-bottom.png", make_cap_bottom(), title_pal);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "artgen: " << e.what() << '\n';
    return 1;
  }
}
