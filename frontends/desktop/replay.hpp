// The live preview's restart: a run whose Pacer first replays the keys of the session before it
// at once, in virtual time as the simulator keeps it (frontend::VirtualStart), then goes on by
// the real clock, so that the reader comes back to the screen it showed; and while it runs, a
// look now and then for a new image to restart on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "content/image.hpp"
#include "frontends/common/key_feed.hpp"
#include "frontends/common/pacer.hpp"
#include "hw/pc.hpp"

namespace vgazine::desktop {

// A byte that became the keyboard port's latest, and the retrace it came at.
struct SeenKey {
  std::uint64_t retrace = 0;
  std::uint8_t byte = 0;
};

// Thrown out of the program's waits and reads when `reload` gave an image.
struct Restart {};

class ReplayFrontend final : public hw::Frontend {
 public:
  using Reload = std::function<std::optional<content::Image>()>;

  // The program runs on a Pacer of its own on `host`: first through `keys` (byte k at retrace R
  // reaches the port at R + 0.5, as in a key script; bytes of one retrace come together), then
  // live. `reload` is asked at every wait and read once live. Call start() right before the
  // program starts.
  ReplayFrontend(frontend::PacerHost& host, std::vector<SeenKey> keys, Reload reload);
  frontend::Pacer& pacer() { return pacer_; }
  void start();

  void wait_retrace(const hw::Pc& pc) override;
  std::uint8_t read_keyboard_port(const hw::Pc& pc) override;
  void note(const hw::Pc& pc, hw::Event event, unsigned value) override;

  bool live() const { return live_; }
  // The keys replayed and the keys taken since: what a restart replays.
  const std::vector<SeenKey>& keys() const { return keys_; }
  // The image `reload` gave, once Restart has been thrown.
  std::optional<content::Image>& next_image() { return next_; }

 private:
  void go_live();
  void look_for_reload();
  std::uint64_t live_retrace() const;

  std::vector<SeenKey> keys_;
  Reload reload_;
  frontend::VirtualStart clock_;
  frontend::Pacer pacer_;
  std::uint8_t latest_ = frontend::kPowerOnKeyboardByte;
  bool live_ = false;
  std::uint64_t program_retrace_ = 0;  // live: waits and rests as the simulator counts them
  int live_reads_ = 0;                 // live: reads since the last wait
  std::uint64_t live_from_ = 0;        // the virtual retrace at which the real clock took over
  frontend::Nanos live_start_{0};
  std::optional<content::Image> next_;
};

}  // namespace vgazine::desktop
