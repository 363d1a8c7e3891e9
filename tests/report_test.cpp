// The check report: the page's bars against the image's articles, its pictures decoded again
// and compared with the image, every finding listed, nothing that runs.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "content/check.hpp"
#include "content/embedded_issue.hpp"
#include "content/findings.hpp"
#include "pixels/levels.hpp"
#include "tests/fixtures.hpp"
#include "tests/support/run.hpp"
#include "tests/support/scratch.hpp"
#include "tools/commands.hpp"
#include "tools/issue/article.hpp"
#include "tools/issue/issue.hpp"
#include "tools/report.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

using test::scratch;

// The exit code of vgazine-tool run with `args`; what it wrote goes to `log`.
int tool(const std::string& args, std::string* log = nullptr) {
  const test::Run r = test::run_tool(args, "", test::Streams::together);
  if (log) *log = r.out;
  return r.code;
}

using test::read_file;

std::vector<std::uint8_t> unbase64(const std::string& s) {
  std::vector<std::uint8_t> out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(digits, c);
    if (c == '=' || !at) break;
    acc = (acc << 6) | static_cast<std::uint32_t>(at - digits);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// The RGB pixels of a PNG held in memory.
std::vector<std::uint8_t> decode_png(const std::vector<std::uint8_t>& png, int& w, int& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  return rgb;
}

std::vector<std::uint8_t> shown(std::span<const std::uint8_t> px,
                                std::span<const std::uint8_t> dac) {
  std::vector<std::uint8_t> rgb;
  for (std::uint8_t p : px)
    for (unsigned c = 0; c < 3; ++c) rgb.push_back(pixels::widen_level(dac[p * 3u + c]));
  return rgb;
}

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(Report, ShowsTheArticlesPicturesAndFindingsOfAnImage) {
  // A synthetic image whose last article is a short text, many empty lines and a NUL: far less
  // than its slot, which the checker reports.
  auto image = testing::make_valid_image();
  std::string last = "\r\nhello\r\n";
  for (int i = 0; i < 100; ++i) last += "\r\n";
  last += '\0';
  testing::put_article(image, 26, std::vector<std::uint8_t>(last.begin(), last.end()));
  const fs::path img = scratch() / "a&b<1>.img";
  tools::write_binary(img.string(), image.bytes());
  const auto findings = content::check_image(image.bytes());
  ASSERT_GT(content::count_errors(findings), 0);

  const fs::path page_path = scratch() / "report.html";
  std::string log;
  EXPECT_EQ(tool("check '" + img.string() + "' --report " + page_path.string(), &log), 1) << log;
  const std::string page = read_file(page_path);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("a&b<1>"), std::string::npos) << "the name goes in escaped";
  EXPECT_NE(page.find("a&amp;b&lt;1&gt;.img"), std::string::npos);

  // One bar a article, with the sizes an article's bytes give (text 9 bytes, 201 empty-line
  // and NUL bytes) against room's slot; every part of a bar is there, however small.
  EXPECT_EQ(count(page, "<span class=\"figures\">"), content::kArticleCount);
  const std::size_t slot = tools::article_slot_size(26);
  const std::string figures =
      ">210 of " + std::to_string(slot / 1000) + "," + std::to_string(slot % 1000) + " bytes, ";
  EXPECT_NE(page.find(figures), std::string::npos) << figures;
  EXPECT_NE(page.find("<span class=\"blank\" style=\"flex-grow:201\">"), std::string::npos);
  EXPECT_NE(page.find(".bar span{min-width:3px}"), std::string::npos);
  const std::size_t room = content::block::text5.size - content::kArticleSlots[26].offset - 1;
  const auto use = tools::slot_use(image.bytes(), 26);
  EXPECT_EQ(use.text, 9u);
  EXPECT_EQ(use.blank, 201u);
  EXPECT_EQ(use.left, room - 210);
  EXPECT_EQ(tools::slot_use(image.bytes(), 3).left, 0u) << "an article that runs to the next";

  // Every finding, labelled; the pictures decode to the image's own.
  for (const auto& f : findings) {
    const std::string label = f.level == content::Level::error ? "error" : "warning";
    std::string message = f.message;
    EXPECT_NE(page.find("<b>" + label + "</b>: " + message), std::string::npos) << message;
  }
  std::vector<std::string> uris;
  const std::string mark = "data:image/png;base64,";
  for (auto at = page.find(mark); at != std::string::npos; at = page.find(mark, at + 1))
    uris.push_back(page.substr(at + mark.size(), page.find('"', at) - at - mark.size()));
  ASSERT_EQ(uris.size(), 3u);
  struct Picture {
    std::span<const std::uint8_t> pixels, dac;
    int w, h;
  };
  const Picture pictures[] = {{image.title_picture(), image.title_palette(), 320, 200},
                              {image.header_picture(), image.viewer_palette(), 320, 48},
                              {image.menu_strip(), image.title_palette(), 80, 248}};
  for (std::size_t i = 0; i < 3; ++i) {
    int w = 0, h = 0;
    const auto rgb = decode_png(unbase64(uris[i]), w, h);
    EXPECT_EQ(w, pictures[i].w);
    EXPECT_EQ(h, pictures[i].h);
    EXPECT_TRUE(rgb == shown(pictures[i].pixels, pictures[i].dac)) << "picture " << i;
  }
}

TEST(Report, ShippedIssueAndFilesItCannotRead) {
  const fs::path img = scratch() / "issue.img";
  tools::write_binary(img.string(), content::embedded_issue());
  const fs::path page = scratch() / "issue.html";
  ASSERT_EQ(tool("check " + img.string() + " --report " + page.string()), 0);
  const std::string html = read_file(page);
  EXPECT_NE(html.find(">1 ОТ РЕДАКЦИИ</span>"), std::string::npos);
  EXPECT_NE(html.find("0 errors, 1 warning"), std::string::npos);
  EXPECT_EQ(count(html, "<li class=\"warning\">"), 1);

  // A file of the wrong size is no content image (exit 2), and the report says why: its one
  // finding, no layout.
  tools::write_binary((scratch() / "short.img").string(), std::vector<std::uint8_t>(100, 0));
  EXPECT_EQ(tool("check " + (scratch() / "short.img").string() + " --report " +
                 (scratch() / "short.html").string()),
            2);
  const std::string short_page = read_file(scratch() / "short.html");
  EXPECT_NE(short_page.find("<b>error</b>: image: 100 bytes"), std::string::npos);
  EXPECT_EQ(short_page.find("<svg"), std::string::npos);

  std::string log;
  EXPECT_EQ(
      tool("check " + img.string() + " --report " + (scratch() / "no" / "r.html").string(), &log),
      2);
  EXPECT_NE(log.find("r.html: cannot write"), std::string::npos) << log;
  EXPECT_EQ(tool("check " + (scratch() / "none.img").string() + " --report " + page.string()), 2);
}

// The author's page: the findings first, each with the line it is about; the manifest's
// declarations honoured; room's figures; a phone's width; and an issue folder reported as it
// stands, built or not.
TEST(Report, TheAuthorsPageForAnImageOrAFolderThatDoesNotBuildYet) {
  const fs::path issue = fs::path(VGAZINE_SOURCE_DIR) / "issue";
  const fs::path img = scratch() / "shipped.img";
  tools::write_binary(img.string(), content::embedded_issue());
  const fs::path page_path = scratch() / "author.html";
  std::string log;
  ASSERT_EQ(tool("check " + img.string() + " --manifest " + (issue / "manifest.txt").string() +
                     " --report " + page_path.string(),
                 &log),
            0)
      << log;
  const std::string page = read_file(page_path);
  EXPECT_LT(page.find("<h2>Findings"), page.find("<h2>Articles"));
  EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width"), std::string::npos);
  // The shipped issue's one warning: article 17's row of 65 hyphens, declared intended.
  EXPECT_NE(page.find("<blockquote><code>-----------------"), std::string::npos);
  EXPECT_NE(page.find("(declared intended in " + (issue / "manifest.txt").string() + ")"),
            std::string::npos);

  // The folder: the same figures as room's, size and slot of every article.
  ASSERT_EQ(tool("check " + issue.string() + " --report " + page_path.string(), &log), 0) << log;
  const std::string folder_page = read_file(page_path);
  const auto built = tools::build_issue(issue);
  auto thousands = [](std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
      out += digits[i];
    }
    return out;
  };
  for (std::size_t k = 0; k < built.room.size(); ++k) {
    ASSERT_TRUE(built.room[k].size) << k;
    const std::string figures = "<span class=\"figures\">" + thousands(*built.room[k].size) +
                                " of " + thousands(built.room[k].slot) + " bytes, ";
    EXPECT_NE(folder_page.find(figures), std::string::npos) << "article " << k << ": " << figures;
  }
  EXPECT_NE(folder_page.find("declared intended in"), std::string::npos);

  // A folder that does not build: its errors, each source line quoted.
  const fs::path broken = scratch() / "broken";
  fs::remove_all(broken);
  fs::copy(issue, broken, fs::copy_options::recursive);
  {
    std::ofstream out(broken / "articles" / "12.txt", std::ios::app);
    out << "Цена \u2014 пять \u20AC.\n";
  }
  EXPECT_EQ(tool("check " + broken.string() + " --report " + page_path.string()), 1);
  const std::string broken_page = read_file(page_path);
  EXPECT_NE(broken_page.find("is not in code page 866; write - instead"), std::string::npos);
  EXPECT_NE(broken_page.find("<blockquote><code>Цена \u2014 пять \u20AC.</code></blockquote>"),
            std::string::npos);
  EXPECT_NE(broken_page.find("No image: the folder does not build yet."), std::string::npos);
  // Room's figures still, where an author needs them most; none for the article in error.
  EXPECT_EQ(count(broken_page, "<span class=\"figures\">"), content::kArticleCount);
  EXPECT_NE(broken_page.find("<span class=\"figures\">not measured: the source has errors"),
            std::string::npos);
  EXPECT_NE(broken_page.find("<span class=\"figures\">" + thousands(*built.room[0].size) + " of "),
            std::string::npos);
}

// A flood of findings (the all-zero image breaks the text rules half a million times) is grouped
// as `check` groups it: a few per rule and article, the last counting the rest; the page stays
// small, and the counts add up to every finding.
TEST(Report, GroupsAFloodOfFindingsAsCheckDoes) {
  const std::vector<std::uint8_t> zero(content::kImageSize, 0);
  const auto every = content::findings_shown(zero, content::Shown::all);
  const auto few = content::findings_shown(zero);
  ASSERT_GT(every.size(), 100'000u);
  EXPECT_EQ(content::count_errors(few), content::count_errors(every));
  EXPECT_EQ(content::count_warnings(few), content::count_warnings(every));
  std::map<std::pair<content::Rule, int>, int> listed;
  for (const auto& f : few) ++listed[{f.rule, f.article}];
  for (const auto& [key, n] : listed) {
    if (key.first != content::Rule::other) {
      EXPECT_LE(n, content::kShownPerRule) << "rule " << static_cast<int>(key.first);
    }
  }
  EXPECT_TRUE(std::any_of(few.begin(), few.end(), [](const auto& f) { return f.more > 0; }));
  const auto checked = tools::findings_for(zero, false);
  ASSERT_EQ(checked.size(), few.size()) << "check lists the same findings";
  for (std::size_t i = 0; i < few.size(); ++i)
    EXPECT_EQ(content::describe(checked[i]), content::describe(few[i]));

  const fs::path img = scratch() / "zero.img";
  tools::write_binary(img.string(), zero);
  const fs::path page_path = scratch() / "zero.html";
  EXPECT_EQ(tool("check " + img.string() + " --report " + page_path.string()), 1);
  const std::string page = read_file(page_path);
  EXPECT_LT(page.size(), 1'000'000u);
  EXPECT_EQ(count(page, "<li class="), static_cast<int>(few.size()));
  EXPECT_NE(page.find("more like this in article 1)"), std::string::npos);
}

}  // namespace
}  // namespace vgazine
