// wrap [--justify] [--width N] [--in-place] FILE|-
#include "tools/wrap_command.hpp"

#include <iostream>
#include <memory>

#include "fileio/output.hpp"
#include "fileio/read.hpp"
#include "tools/commands.hpp"
#include "tools/cp866.hpp"
#include "tools/wrap.hpp"

namespace vgazine::tools {
namespace {

// Runs the wrap subcommand from parsed options to exit code. The parser fills one WrapArgs, and
// the callback hands it to a single function that reads the whole input, checks it for UTF-8,
// optionally substitutes characters, prints warnings and then wraps. The UTF-8 check has to come
// before the later steps, since wrapping takes valid UTF-8 and columns are counted in characters.
// Warnings and errors go to standard error, which keeps them out of wrapped text printed to
// standard output.
struct WrapArgs {
  std::string path;
  int width = 64;
  bool justify = false;
  bool in_place = false;
  bool substitute = false;
};

// Warns of every character of `text` that code page 866 lacks, with its usual substitute.
void warn_outside_cp866(const std::string& name, std::string_view text) {
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Without a final newline nl is npos, and nl + 1 would overflow to 0, remove nothing and loop
    // forever; taking the full size ends the loop instead.
    text.remove_prefix(nl == text.npos ? text.size() : nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string where = "warning: " + name + ", line " + std::to_string(number);
    for (const auto& miss : utf8_to_cp866(line).missing) {
      std::cerr << where << ", column " << miss.column << ": \"" << miss.character
                << "\" is not in code page 866" << substitute_hint(miss.character) << "\n";
    }
    // Code page 866 has a no-break space, 0xFF, but that byte ends an article.
    for (auto at = line.find("\u00A0"); at != line.npos; at = line.find("\u00A0", at + 1)) {
      // Turns a byte offset into a 1-based character column: after two Cyrillic letters of 2 bytes
      // each, at is 4, the prefix counts 2 characters and the column is 3.
      std::cerr << where << ", column " << utf8_length(line.substr(0, at)) + 1
                << ": no-break space (0xFF ends an article)" << substitute_hint("\u00A0") << "\n";
    }
  }
}

int run_wrap(const WrapArgs& a) {
  const bool from_stdin = a.path == "-";
  const std::string name = from_stdin ? "standard input" : a.path;
  if (from_stdin && a.in_place) {
    std::cerr << "error: --in-place rewrites a file; it cannot be used with \"-\" (standard "
                 "input)\n";
    return kBadUse;
  }
  std::string text;
  try {
    const auto bytes = from_stdin ? fileio::read_stream(0, name, kMaxTextBytes)
                                  : fileio::read_file(a.path, kMaxTextBytes);
    text.assign(bytes.begin(), bytes.end());
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kBadUse;
  }
  if (const auto bad = find_invalid_utf8(text)) {
    std::cerr << "error: " << name << ", line " << bad->line << ", column " << bad->column
              << ": not UTF-8; save the text as UTF-8 and run wrap again\n";
    return kContentErrors;
  }
  int replaced = 0;
  if (a.substitute) text = substitute_usual(text, replaced);
  // Runs after the substitution, so a character already replaced draws no warning. Warnings leave
  // the exit code as it is.
  warn_outside_cp866(name, text);
  const std::string wrapped = wrap_text(text, a.width, a.justify);
  // The count goes to standard error here because standard output carries the text itself.
  if (a.substitute && !a.in_place) {
    std::cerr << name << ": " << replaced << (replaced == 1 ? " character" : " characters")
              << " replaced by the usual substitutes\n";
  }
  if (!a.in_place) {
    std::cout << wrapped << std::flush;
    // The flush above comes first so that a failed write already shows in the stream's state when
    // the exit code is chosen.
    return std::cout ? 0 : kBadUse;
  }
  if (wrapped == text) {
    std::cout << a.path << ": unchanged\n";
    return 0;
  }
  try {
    // Whole or not at all; a symbolic link keeps pointing at the file it named, which keeps
    // its mode.
    fileio::write_output(a.path, wrapped);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kBadUse;
  }
  std::cout << "wrote " << a.path;
  if (a.substitute)
    std::cout << " (" << replaced << " characters replaced by the usual substitutes)";
  std::cout << "\n";
  return 0;
}

}  // namespace

void add_wrap_command(CLI::App& app, int& code) {
  // The options are bound to these fields and parsing happens after this function returns; the
  // callback's copy of the pointer keeps them alive until then. The caller's code is held by
  // reference and must live as long.
  auto args = std::make_shared<WrapArgs>();
  auto* wrap = app.add_subcommand(
      "wrap",
      "reflow the paragraphs of plain prose in a UTF-8 text; listings, tables and indented "
      "lines stay as they are");
  wrap->add_option("FILE", args->path, "the UTF-8 text to wrap, or - for standard input")
      ->required()
      ->type_name("");
  wrap->add_option("--width", args->width, "line width in characters, 8 to 1000 (default 64)")
      ->type_name("N")
      ->check(CLI::Range(8, 1000).description(""));
  wrap->add_flag("--justify", args->justify, "spread spaces so that lines fill the width");
  wrap->add_flag("-i,--in-place", args->in_place, "rewrite FILE instead of printing the result");
  wrap->add_flag("--substitute", args->substitute,
                 "write the usual substitutes for characters code page 866 lacks: - for the "
                 "dashes, ... for the ellipsis, \" for the curly and angle quotes, ' for the "
                 "curly apostrophes, a space for the no-break and thin spaces");
  wrap->callback([args, &code] { code = run_wrap(*args); });
}

}  // namespace vgazine::tools
