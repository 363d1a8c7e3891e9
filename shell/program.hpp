// The reader program: flat procedures over the state kept in the content image, reaching the
// machine only through the hardware layer. The menu's procedures are in shell/, the article
// viewer's in viewer/; each takes no arguments and returns nothing, as they communicate only
// through that fixed state.
#pragma once

#include "content/image.hpp"
#include "hw/pc.hpp"

namespace vgazine {

class Program {
 public:
  Program(hw::Pc& pc, content::Image& image) : pc_(pc), img_(image) {}

  // Start-up, the main loop and shutdown. Returns only through exit_to_dos, as hw::ProgramExit.
  [[noreturn]] void start();

  // Title screen and menu.
  void show_title_screen();
  void draw_menu_window();
  void menu_step();

  // Article viewer.
  void open_article();
  void show_header();
  void load_article();
  void render_page();
  void present_page();
  void viewer_loop();
  void shift_page_up();
  void shift_page_down();
  void next_line();
  void prev_line();

 private:
  hw::Pc& pc_;
  content::Image& img_;
};

// Runs the program to its end on `pc` and returns its return code. A front end that stops the
// run itself (a closed window, the end of a key script) does so by throwing its own exception,
// which passes through.
int run_program(hw::Pc& pc, content::Image& image);

}  // namespace vgazine
