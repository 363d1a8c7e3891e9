// artgen: draws the pictures of issue 1 (title, header, menu caps) as 8-bit indexed PNGs.
//
// Usage: artgen issue/font.txt OUTDIR
// Writes OUTDIR/title.png, header.png, cap-top.png, cap-bottom.png. Everything is computed from
// the font and the constants of each picture's file; the only randomness is a fixed-seed xorshift,
// so the output is the same on every run. Each picture's rules are checked before and after
// writing.

#include <iostream>
#include <string>

#include "tools/artgen/pictures.hpp"

int main(int argc, char** argv) {
  using namespace vgazine::artgen;
  try {
    if (argc != 3) {
      std::cerr << "usage: artgen font.txt OUTDIR\n";
      return 2;
    }
    const auto font = read_font(argv[1]);
    const std::string dir = argv[2];
    const Palette title_pal = title_palette();
    write_png(dir + "/title.png", make_title(font), title_pal);
    write_png(dir + "/header.png", make_header(font), viewer_palette());
    write_png(dir + "/cap-top.png", make_cap_top(font), title_pal);
    write_png(dir + "/cap-bottom.png", make_cap_bottom(), title_pal);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "artgen: " << e.what() << '\n';
    return 1;
  }
}
