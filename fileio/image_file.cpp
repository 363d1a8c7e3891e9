// Opening a content image from a file.
#include "fileio/image_file.hpp"

#include "content/layout.hpp"
#include "fileio/read.hpp"

namespace vgazine::fileio {

content::Opened open_image_file(const std::string& path, content::Shown shown) {
  const auto bytes =
      read_file(path, content::kImageSize,
                "a content image is " + std::to_string(content::kImageSize) + " bytes");
  return content::open_image(bytes, shown);
}

}  // namespace vgazine::fileio
