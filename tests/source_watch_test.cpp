// The live preview's rebuilds: what a failed build leaves for the window to say, and the title.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/scratch.hpp"
#include "tools/source_watch.hpp"

namespace vgazine {
namespace {
namespace fs = std::filesystem;

using tools::BuildFailure;
using tools::watch_title;

TEST(WatchTitle, SaysWhenAndWhyTheBuildFailed) {
  const struct {
    const char* name;
    std::string dir;
    std::optional<BuildFailure> failure;
    std::string title;
  } cases[] = {
      {"building", "issue", std::nullopt, "vgazine: issue (watching)"},
      {"the folder left off the error's file", "/home/a/issue",
       BuildFailure{"/home/a/issue/articles/00.txt: 4484 bytes, cut 3002 bytes", 1},
       "vgazine: /home/a/issue (build failed: articles/00.txt: 4484 bytes, cut 3002 bytes)"},
      {"a folder named with its slash", "issue/",
       BuildFailure{"issue/manifest.txt: cannot read", 1},
       "vgazine: issue/ (build failed: manifest.txt: cannot read)"},
      {"another folder's name stays", "issue", BuildFailure{"issue2/font.txt: line 3", 1},
       "vgazine: issue (build failed: issue2/font.txt: line 3)"},
      {"more errors counted", "issue", BuildFailure{"a", 3},
       "vgazine: issue (build failed: a; 2 more errors)"},
      {"one more", "issue", BuildFailure{"a", 2}, "vgazine: issue (build failed: a; 1 more error)"},
      {"one line", "issue", BuildFailure{"a\nb\tc", 1}, "vgazine: issue (build failed: a b c)"},
      // 120 characters kept, whole: two bytes each in UTF-8.
      {"cut at 120 characters", "i",
       BuildFailure{[] {
                      std::string s;
                      for (int i = 0; i < 130; ++i) s += "Ж";
                      return s;
                    }(),
                    1},
       [] {
         std::string s = "vgazine: i (build failed: ";
         for (int i = 0; i < 120; ++i) s += "Ж";
         return s + "…)";
       }()},
      {"120 characters are not cut", "i", BuildFailure{std::string(120, 'x'), 1},
       "vgazine: i (build failed: " + std::string(120, 'x') + ")"},
  };
  for (const auto& c : cases) EXPECT_EQ(watch_title(c.dir, c.failure), c.title) << c.name;
}

// A Rebuilder that looks every time it is asked: a change is built on the look after it.
std::optional<content::Image> settle(tools::Rebuilder& rebuild) {
  EXPECT_FALSE(rebuild()) << "built on the look that saw the change";
  return rebuild();
}

TEST(Rebuilder, AFailedBuildStandsUntilOneSucceeds) {
  const fs::path dir = test::copy_of(fs::path(VGAZINE_SOURCE_DIR) / "issue", "watch");
  const fs::path article = dir / "articles" / "00.txt";
  const std::string good = test::read_file(article);
  tools::Rebuilder rebuild(dir, std::chrono::milliseconds(0));
  EXPECT_FALSE(rebuild());
  EXPECT_FALSE(rebuild.failure());

  // Too long for its slot: refused, and why.
  test::write_file(article, good + std::string(3000, 'x') + "\n");
  EXPECT_FALSE(settle(rebuild));
  ASSERT_TRUE(rebuild.failure());
  EXPECT_EQ(rebuild.failure()->errors, 1u);
  EXPECT_TRUE(rebuild.failure()->first.starts_with(article.string() + ": "))
      << rebuild.failure()->first;
  EXPECT_NE(rebuild.failure()->first.find(": cut "), std::string::npos) << rebuild.failure()->first;
  const std::string first = rebuild.failure()->first;
  // Nothing changes, nothing is built: the failure stands.
  EXPECT_FALSE(rebuild());
  ASSERT_TRUE(rebuild.failure());

  // Another failure replaces it.
  test::write_file(article, good + std::string(4000, 'x') + "\n");
  EXPECT_FALSE(settle(rebuild));
  ASSERT_TRUE(rebuild.failure());
  EXPECT_NE(rebuild.failure()->first, first);
  EXPECT_NE(rebuild.failure()->first.find(": cut "), std::string::npos) << rebuild.failure()->first;

  // Mended: a new image, and no failure.
  test::write_file(article, good);
  EXPECT_TRUE(settle(rebuild));
  EXPECT_FALSE(rebuild.failure());
}

}  // namespace
}  // namespace vgazine
