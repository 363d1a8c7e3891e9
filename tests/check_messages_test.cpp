// The checker's messages: articles named as a person counts them, with their titles, and a rule
// broken many times listed a few times per article with the rest counted.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "content/check.hpp"
#include "content/layout.hpp"
#include "content/text_format.hpp"
#include "tests/fixtures.hpp"

namespace vgazine {
namespace {
using namespace content;

// Articles are named as a person counts them, from 1, with their titles when the caller has
// them; the finding's own index stays 0..26.
TEST(Checker, MessagesNameArticlesFromOneWithTheirTitles) {
  struct Case {
    int k;
    std::vector<std::string> titles;
    std::string name;
  };
  const std::vector<std::string> some(kArticleCount, "");
  std::vector<std::string> titled = some;
  titled[0] = "ОТ РЕДАКЦИИ", titled[17] = "ЮМОР", titled[26] = "В СЛЕДУЮЩЕМ";
  for (const Case& c :
       {Case{0, {}, "article 1"}, Case{17, {}, "article 18"}, Case{26, {}, "article 27"},
        Case{0, titled, "article 1 (ОТ РЕДАКЦИИ)"}, Case{17, titled, "article 18 (ЮМОР)"},
        Case{26, titled, "article 27 (В СЛЕДУЮЩЕМ)"}, Case{5, titled, "article 6"},
        Case{17, {"ОДИН"}, "article 18"}}) {
    EXPECT_EQ(article_name(c.k, c.titles), c.name);
  }

  Image img = testing::make_valid_image();
  testing::put_article(img, 17, testing::article_text(17, {"x", std::string(65, '-')}));
  const auto plain = check_image(img.bytes());
  const auto named = check_image(img.bytes(), 0, titled);
  ASSERT_EQ(plain.size(), 1u) << testing::all_messages(plain);
  ASSERT_EQ(named.size(), 1u) << testing::all_messages(named);
  EXPECT_EQ(plain[0].article, 17);
  EXPECT_EQ(named[0].article, 17);
  EXPECT_EQ(plain[0].message, "article 18, line 3: 65 characters, at most 64");
  EXPECT_EQ(named[0].message, "article 18 (ЮМОР), line 3: 65 characters, at most 64");
}

TEST(Checker, ARuleBrokenManyTimesIsListedAFewTimesPerArticleWithTheRestCounted) {
  std::vector<std::vector<std::uint8_t>> images;
  images.emplace_back(kImageSize, 0);  // the text rules broken at every pair of zero bytes
  std::mt19937 rng(7);
  for (int i = 0; i < 3; ++i) {
    images.emplace_back(kImageSize);
    for (auto& b : images.back()) b = static_cast<std::uint8_t>(rng() % 40);
  }
  for (const auto& bytes : images) {
    const auto all = check_image(bytes);
    const auto few = check_image(bytes, 3);
    EXPECT_EQ(count_errors(few), count_errors(all));
    EXPECT_EQ(count_warnings(few), count_warnings(all));
    EXPECT_LT(few.size(), all.size() / 10);
    // The listed ones are the first of their kind, in the same order.
    std::map<std::pair<Rule, int>, int> listed;
    std::vector<std::string> expected;
    for (const auto& f : all) {
      if (f.rule == Rule::other || f.rule == Rule::image_size ||
          ++listed[{f.rule, f.article}] <= 3) {
        expected.push_back(f.message);
      }
    }
    std::vector<std::string> got;
    for (const auto& f : few) got.push_back(f.message);
    EXPECT_EQ(got, expected);
  }
  const auto zero = check_image(images[0], 3);
  const auto pairs = std::find_if(zero.begin(), zero.end(), [](const Finding& f) {
    return f.rule == Rule::nul_pair && f.article == 0 && f.more > 0;
  });
  ASSERT_NE(pairs, zero.end());
  EXPECT_NE(describe(*pairs).find(" (and " + std::to_string(pairs->more) +
                                  " more like this in article 1)"),
            std::string::npos);
}

}  // namespace
}  // namespace vgazine
