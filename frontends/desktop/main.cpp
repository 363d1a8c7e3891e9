// vgazine: the reader. It takes no arguments and reads no settings; it shows the embedded issue
// in a window.
#include "content/embedded_issue.hpp"
#include "content/image.hpp"
#include "frontends/desktop/desktop.hpp"

int main() {
  vgazine::content::Image image(vgazine::content::embedded_issue());
  return vgazine::desktop::play(image, {});
}
