// vgazine-make-icons: writes the program's icon from the embedded issue's header art as RGBA
// PNGs, one per size, for the hicolor icon theme. Run at build time.
//   vgazine-make-icons OUT_DIR SIZE...   writes OUT_DIR/vgazine-SIZE.png
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "content/embedded_issue.hpp"
#include "tools/icon.hpp"

namespace {

bool write_rgba_png(const std::filesystem::path& path, int size,
                    const std::vector<std::uint8_t>& rgba) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y)
    png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * size * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fflush(f.get()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: vgazine-make-icons OUT_DIR SIZE...\n";
    return 2;
  }
  const vgazine::content::Image image(vgazine::content::embedded_issue());
  const std::filesystem::path dir = argv[1];
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 1024) {
      std::cerr << "vgazine-make-icons: " << argv[i] << " is not a size (1..1024)\n";
      return 2;
    }
    const auto path = dir / ("vgazine-" + std::to_string(size) + ".png");
    if (!write_rgba_png(path, size, vgazine::tools::header_icon_rgba(image, size))) {
      std::cerr << "vgazine-make-icons: cannot write " << path << "\n";
      return 2;
    }
  }
  return 0;
}
