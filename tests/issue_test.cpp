// The shipped issue: it builds, passes the checker with its one declared warning, round-trips
// through extract, and every page that Up and Down reach fits line_window.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/check.hpp"
#include "content/embedded_issue.hpp"
#include "content/text_format.hpp"
#include "shell/program.hpp"
#include "tests/fixtures.hpp"
#include "tests/support/scratch.hpp"
#include "tools/issue/issue.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

TEST(ShippedIssue, PassesTheCheckerWithOnlyTheDeclaredWarning) {
  const auto findings = content::check_image(content::embedded_issue());
  ASSERT_EQ(findings.size(), 1u) << testing::all_messages(findings);
  EXPECT_EQ(findings[0].level, content::Level::warning);
  EXPECT_EQ(findings[0].article, 17);
  EXPECT_NE(findings[0].message.find("65 characters, at most 64"), std::string::npos);
}

TEST(ShippedIssue, ExtractThenBuildGivesTheSameImage) {
  const fs::path dir = test::fresh_folder("roundtrip") / "issue";
  content::Image image(content::embedded_issue());
  tools::extract_issue(image, dir);
  const auto rebuilt = tools::build_issue(dir);
  ASSERT_TRUE(rebuilt.image) << (rebuilt.errors.empty() ? "" : rebuilt.errors.front());
  const auto a = content::embedded_issue();
  const auto b = rebuilt.image->bytes();
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
  fs::remove_all(dir);
}

TEST(ShippedIssue, EveryReachablePageFitsAndUpRetracesDown) {
  content::Image image(content::embedded_issue());
  testing::ProbeFrontend fe;
  hw::Pc pc(fe);
  Program p(pc, image);
  content::build_article_table(image);
  auto page_end = [&] {
    return content::walk_lines(
        image.line_window(), 22, [](std::size_t, std::uint8_t) {}, [] {});
  };
  for (int k = 0; k < content::kArticleCount; ++k) {
    SCOPED_TRACE("article " + std::to_string(k));
    image.menu_selection() = static_cast<std::uint8_t>(4 * k);
    p.load_article();
    image.text_pos() = 2;
    std::vector<std::uint16_t> down;
    for (;;) {
      p.render_page();
      const auto end = page_end();
      ASSERT_TRUE(end && *end <= 1450) << "at text_pos " << image.text_pos();
      down.push_back(image.text_pos());
      p.next_line();
      if (image.text_pos() == down.back()) break;
    }
    // Back up to the top: each Up lands on the line end just before a position that Down
    // visited, in reverse order. A last line with no line end of its own is stepped over on
    // the way back: Up from the zero run lands on the line end before that line (the window is
    // blank at both).
    std::size_t i = down.size() - 1;
    if (image.text_area()[image.text_pos() - 1u] != content::kLF) --i;
    for (; i >= 1; --i) {
      p.prev_line();
      ASSERT_EQ(image.text_pos() + 2u, down[i]) << "going up, step " << i;
      p.render_page();
      const auto end = page_end();
      ASSERT_TRUE(end && *end <= 1450) << "at text_pos " << image.text_pos();
    }
    EXPECT_EQ(image.text_pos(), 2);
  }
}

}  // namespace
}  // namespace vgazine
