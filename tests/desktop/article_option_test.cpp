// `vgazine --article N` and `vgazine-tool play --article N` before any window opens: the numbers
// they take and those they refuse.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.hpp"

namespace vgazine {
namespace {

// `program` goes between single quotes, so that "tool' 'play" names a command of a program.
test::Run run(const std::string& program, const std::string& args) {
  return test::run_shell("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 '" + program +
                         "' " + args);
}

TEST(WindowArticle, TakesTheMenusNumbersAndRefusesOthers) {
  const struct {
    const char* article;
    int code;
    const char* err;
  } cases[] = {
      // Taken: on to the window, which has no display here (exit 2, told apart by the message).
      {"1", 2, "no display available"},
      {"27", 2, "no display available"},
      {"0", 2,
       "--article: takes an article number from 1 to 27, as the menu counts them, not \"0\""},
      {"28", 2,
       "--article: takes an article number from 1 to 27, as the menu counts them, not \"28\""},
      {"abc", 2, "not \"abc\""},
      {"", 2, "--article"},
  };
  for (const std::string& program :
       {std::string(VGAZINE_READER), std::string(VGAZINE_TOOL) + "' 'play"}) {
    for (const auto& c : cases) {
      const test::Run o = run(program, std::string("--article '") + c.article + "'");
      EXPECT_EQ(o.code, c.code) << program << " --article " << c.article << "\n" << o.err;
      EXPECT_NE(o.err.find(c.err), std::string::npos)
          << program << " --article " << c.article << "\n"
          << o.err;
    }
  }
}

}  // namespace
}  // namespace vgazine
