// vgazine: the reader. It shows the embedded issue in a window and reads no settings.
#include <CLI/CLI.hpp>

#include <string>

#include "content/embedded_issue.hpp"
#include "content/image.hpp"
#include "frontends/desktop/desktop.hpp"
#include "vgazine/version.hpp"

int main(int argc, char** argv) {
  CLI::App app{
      "vgazine: the reader of a 320x200 VGA electronic magazine, in a window, on the issue built "
      "into it",
      "vgazine"};
  app.set_version_flag("--version", std::string("vgazine ") + vgazine::kVersion);
  app.footer(
      "Keys of the magazine:\n"
      "  Up, Down     choose an article in the menu; scroll its text a line at a time\n"
      "  Space        open the chosen article\n"
      "  Esc          back to the menu; in the menu, quit\n"
      "Keys of the window:\n"
      "  Alt+Enter, F11  fullscreen on and off\n"
      "  F12          save the frame as a PNG\n"
      "Exit status: 0 when the reader ends, non-zero on bad use or when no window opens.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  vgazine::content::Image image(vgazine::content::embedded_issue());
  return vgazine::desktop::play(image, {});
}
