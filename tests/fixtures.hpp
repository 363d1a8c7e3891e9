// Small content images made in the tests, and a front end that lets a test look inside a run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content/check.hpp"
#include "content/image.hpp"
#include "frontends/sim/simulator.hpp"
#include "hw/pc.hpp"

namespace vgazine::testing {

// A content image that keeps every rule: the menu frame in the title picture, a strip whose
// rows are told apart by their bytes, a font with one distinct mark per glyph, and articles of
// plain lines that fill their slots exactly.
content::Image make_valid_image();

// Text of exactly the slot size of `article`: "\r\n", then `lines` each ended by CR LF, then
// lines of 'a' to fill the slot.
std::vector<std::uint8_t> article_text(int article, const std::vector<std::string>& lines);
// Writes `text` (exactly the article's slot size) and its terminator into the image.
void put_article(content::Image& image, int article, const std::vector<std::uint8_t>& text);

// Every finding as the checker describes it, one a line: what a failed test shows.
std::string all_messages(const std::vector<content::Finding>& findings);

// A simulated run of a key script, with every changed frame and every machine event. A run
// left idle holds its screen up to max_retraces.
struct SimRun {
  std::vector<sim::Frame> frames;
  std::vector<std::string> log;
  sim::Result result;
};
SimRun simulate_script(const content::Image& image, const std::string& script,
                       std::uint8_t pic_mask = 0xB8, std::uint64_t max_retraces = 400);

// A front end driven by the test: a queue of keyboard bytes served one per read (the last one
// repeats), and a callback at every retrace wait.
class ProbeFrontend : public hw::Frontend {
 public:
  std::vector<std::uint8_t> reads;  // served in order; the last repeats for ever
  std::function<void(const hw::Pc&)> on_wait;
  std::function<void(const hw::Pc&, hw::Event, unsigned)> on_note;
  int waits = 0;
  std::size_t next = 0;
  int max_reads = 1'000'000;  // a run that polls longer than this is stopped
  struct Stop {};

  void wait_retrace(const hw::Pc& pc) override {
    ++waits;
    if (on_wait) on_wait(pc);
  }
  void note(const hw::Pc& pc, hw::Event e, unsigned v) override {
    if (on_note) on_note(pc, e, v);
  }
  std::uint8_t read_keyboard_port(const hw::Pc&) override {
    if (--max_reads < 0) throw Stop{};
    const std::uint8_t b = reads.empty() ? 0x9C : reads[std::min(next, reads.size() - 1)];
    if (next < reads.size()) ++next;
    return b;
  }
};

}  // namespace vgazine::testing
