// vgazine-make-icons: writes the program's icon from the embedded issue's header art as RGBA
// PNGs, one per size, for the hicolor icon theme. Run at build time.
//   vgazine-make-icons OUT_DIR SIZE...   writes OUT_DIR/vgazine-SIZE.png
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "content/embedded_issue.hpp"
#include "content/image.hpp"
#include "pixels/icon.hpp"
#include "pixels/png_io.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: vgazine-make-icons OUT_DIR SIZE...\n";
    return 2;
  }
  vgazine::content::Image image(vgazine::content::embedded_issue());
  const std::filesystem::path dir = argv[1];
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 1024) {
      std::cerr << "vgazine-make-icons: " << argv[i] << " is not a size (1..1024)\n";
      return 2;
    }
    try {
      vgazine::pixels::write_rgba_png(
          dir / ("vgazine-" + std::to_string(size) + ".png"), size, size,
          vgazine::pixels::header_icon_rgba(image.header_picture(), image.viewer_palette(), size));
    } catch (const std::exception& e) {
      std::cerr << "vgazine-make-icons: " << e.what() << "\n";
      return 2;
    }
  }
  return 0;
}
