// image -o FILE
#include <iostream>
#include <memory>
#include <string>

#include "content/embedded_issue.hpp"
#include "tools/commands.hpp"
#include "tools/subcommands.hpp"

namespace vgazine::tools {

void add_image_command(CLI::App& app, int& code) {
  // The parser fills this string and the callback reads it after this function has returned, so
  // the callback's copy of the pointer keeps it alive.
  auto out = std::make_shared<std::string>();
  auto* image = app.add_subcommand("image", "write the embedded content image");
  image->add_option("-o,--output", *out, "the content image to write (- for standard output)")
      ->required()
      ->type_name("FILE");
  image->callback([out, &code] {
    try {
      write_binary(*out, content::embedded_issue(), fileio::or_standard_output());
    } catch (const std::exception& e) {
      std::cerr << "error: " << e.what() << "\n";
      // Set on failure alone; on success the caller's value stands.
      code = kBadUse;
    }
  });
}

}  // namespace vgazine::tools
