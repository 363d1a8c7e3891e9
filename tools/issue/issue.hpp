// The magazine's editable sources and their build into a content image, and back.
//
// An issue folder holds:
//   manifest.txt          "article N ENDING LABEL" per article, "allow N long-line COUNT"
//   articles/NN.txt       UTF-8 text, one source line per screen line; U+2400 writes a NUL
//   font.txt              the 5 x 8 font (see font_text.hpp)
//   labels.txt            the label alphabet: each character's form in a menu label (label.hpp)
//   title.png, header.png indexed pictures whose PLTE is their palette
//   cap-top.png, cap-bottom.png   the menu strip's 80 x 16 caps
//   listings.txt          the programs printed in the articles (see listings.hpp); not built
//   masthead.txt          the issue's number and date, for tools/artgen's pictures; not built
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/check.hpp"
#include "content/image.hpp"
#include "tools/issue/article.hpp"
#include "tools/issue/label.hpp"
#include "tools/issue/manifest.hpp"

namespace vgazine::tools {

// How one article fills its slot: the report behind `room` and `build --room`.
struct ArticleRoom {
  std::string label;
  std::size_t slot = 0;             // bytes
  std::optional<std::size_t> size;  // code page 866 bytes before filling; none: not encoded
  bool fits = false;                // the build made its slot's bytes
  bool placeholder = false;         // no source file: a stand-in, filled however short
  bool unreadable = false;          // its source is there but cannot be read (a FIFO, a folder)
  std::vector<std::string> errors;  // the article's own
};

struct BuildResult {
  std::optional<content::Image> image;  // set only when the build succeeded
  std::vector<std::string> notes;       // placeholders, filler, declared warnings
  std::vector<std::string> warnings;    // of the sources: labels that do not show whole
  std::vector<std::string> errors;
  std::vector<content::Finding> findings;                // the checker's, on the assembled image
  std::array<ArticleRoom, content::kArticleCount> room;  // once the manifest is read
  bool manifest_read = false;
  // A source is there but cannot be read (a FIFO, a device, a folder, past its bound): the
  // failure is the input's (exit 2), not the content's.
  bool unreadable = false;
};

BuildResult build_issue(const std::filesystem::path& issue_dir);

// unread-bytes.bin, beside the manifest when an image holds other than zeros where no operation
// reads: the program block's 2,032 bytes, then the initial saved_pic_mask. extract writes it and
// build takes it back, so that the round trip of an image the checker passes is exact.
inline constexpr const char* kUnreadBytesFile = "unread-bytes.bin";
inline constexpr std::size_t kUnreadBytes = 2'033;
std::string unread_bytes(const content::Image& image);

// The label alphabet of an issue folder: its labels.txt, or none (labels drawn from the font).
LabelAlphabet read_label_alphabet(const std::filesystem::path& issue_dir);

// One source file of an issue: its name in the issue folder ("articles/00.txt") and its bytes.
struct SourceFile {
  std::string name;
  std::string bytes;
};

// The sources of `image`, in the order they are written (the manifest last), the labels read
// as extract_issue reads them. Throws std::runtime_error as extract_issue does.
std::vector<SourceFile> extract_sources(const content::Image& image,
                                        std::string_view labels = shipped_label_alphabet());

// Writes the sources of `image` into `dir` (created if missing). The labels are read with
// `labels` (the text of a labels.txt), which goes into `dir` with them; when they are not text
// in it, they are read in the image's font alone. Throws std::runtime_error for content the
// sources cannot express (a lone CR, a control byte, a label in neither).
// The files are checked as they are written but not synced to the disk: this is the form of the
// tests and fuzz targets; `extract` stages extract_sources, synced.
void extract_issue(const content::Image& image, const std::filesystem::path& dir,
                   std::string_view labels = shipped_label_alphabet());

}  // namespace vgazine::tools
