// The two ways of drawing the frame.
#include "frontends/desktop/presenter.hpp"

#include <algorithm>
#include <vector>

#include "frontends/common/frame.hpp"
#include "frontends/desktop/scaler.hpp"
#include "frontends/desktop/stale_mark.hpp"

namespace vgazine::desktop {
namespace {

struct SdlDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

bool is_xrgb(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000u && f->Gmask == 0x00FF00u &&
         f->Bmask == 0x0000FFu;
}

// Into the window's own surface, which SDL sends to the X server through shared memory.
class SurfacePresenter final : public Presenter {
 public:
  SurfacePresenter(SDL_Window* window, PixelShape shape, Scaling scaling)
      : Presenter(shape, scaling), window_(window) {}

  void present(bool everything) override {
    SDL_Surface* s = SDL_GetWindowSurface(window_);  // a new one after a resize
    if (!s || !is_xrgb(s)) return;
    const Size out{s->w, s->h};
    if (!(out == out_)) {
      out_ = out;
      scaler_.set_plan(plan_scaling(out, shape_, scaling_));
      everything = true;
    }
    if (!everything && !any_changed_) return;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    auto* pixels = static_cast<std::uint32_t*>(s->pixels);
    const int pitch = s->pitch / 4;
    std::vector<FrameScaler::Rows> drawn;
    if (everything) {
      for (int y = 0; y < s->h; ++y) std::fill_n(pixels + y * pitch, s->w, 0xFF000000u);
      FrameScaler::RowSet all;
      all.fill(true);
      if (have_frame_) scaler_.draw(frame_, all, pixels, pitch);
      if (have_frame_ && stale_) mark_stale(pixels, pitch, scaler_.plan().dst, 0, s->h);
    } else {
      drawn = scaler_.draw(frame_, changed_, pixels, pitch);
      if (stale_)
        for (const auto& run : drawn)
          mark_stale(pixels, pitch, scaler_.plan().dst, run.first, run.last);
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    changed_.fill(false);
    any_changed_ = false;
    if (everything) {
      SDL_UpdateWindowSurface(window_);
    } else if (!drawn.empty()) {
      // Only the rows drawn go to the X server.
      const Rect& d = scaler_.plan().dst;
      std::vector<SDL_Rect> rects;
      for (const auto& run : drawn)
        rects.push_back({d.x, d.y + run.first, d.w, run.last - run.first});
      SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }
  }

  std::string description() const override {
    return "renderer none (the window surface, scaled on the CPU)";
  }

 private:
  SDL_Window* window_;
  Size out_;
  FrameScaler scaler_;
};

// Through an SDL renderer: the frame as a texture; for a filtered plan, drawn by nearest
// neighbour into a target texture of the prescaled size, which is stretched linearly.
class RendererPresenter final : public Presenter {
 public:
  RendererPresenter(SDL_Renderer* renderer, SDL_Texture* frame, PixelShape shape, Scaling scaling)
      : Presenter(shape, scaling), renderer_(renderer), frame_texture_(frame) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    name_ = info.name;
    targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  }

  void present(bool everything) override {
    SDL_Renderer* r = renderer_.get();
    bool prescale_again = everything;
    if (any_changed_) {
      // Only the rows that changed go to the texture, from the first to the last.
      const int first =
          static_cast<int>(std::find(changed_.begin(), changed_.end(), true) - changed_.begin());
      const int last =
          static_cast<int>(changed_.rend() - std::find(changed_.rbegin(), changed_.rend(), true));
      const SDL_Rect rows{0, first, 320, last - first};
      SDL_UpdateTexture(frame_texture_.get(), &rows, frame_.data() + first * 320, 320 * 4);
      changed_.fill(false);
      any_changed_ = false;
      prescale_again = true;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);  // the drawable size: right on HiDPI too
    const ScalePlan plan = plan_scaling({w, h}, shape_, scaling_);
    // The letterbox, black; a frame that fills the window leaves none.
    if (!have_frame_ || !(plan.dst == Rect{0, 0, w, h})) {
      SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
      SDL_RenderClear(r);
    }
    if (have_frame_) {
      const SDL_Rect dst{plan.dst.x, plan.dst.y, plan.dst.w, plan.dst.h};
      SDL_Texture* source = frame_texture_.get();
      if (plan.filtered && targets_ && prescaled(plan.prescale, prescale_again)) {
        source = prescaled_.get();
      }
      // A stale picture: the levels halved as it is copied, and a frame drawn over its edges.
      const Uint8 level = stale_ ? 128 : 255;
      SDL_SetTextureColorMod(source, level, level, level);
      SDL_RenderCopy(r, source, nullptr, &dst);
      SDL_SetTextureColorMod(source, 255, 255, 255);
      if (stale_) {
        const int e = stale_frame_width({dst.w, dst.h});
        const SDL_Rect edges[] = {{dst.x, dst.y, dst.w, e},
                                  {dst.x, dst.y + dst.h - e, dst.w, e},
                                  {dst.x, dst.y, e, dst.h},
                                  {dst.x + dst.w - e, dst.y, e, dst.h}};
        SDL_SetRenderDrawColor(r, (kStaleFrameColour >> 16) & 0xFF, (kStaleFrameColour >> 8) & 0xFF,
                               kStaleFrameColour & 0xFF, 255);
        SDL_RenderFillRects(r, edges, 4);
      }
    }
    SDL_RenderPresent(r);
  }

  std::string description() const override { return "renderer " + name_; }

 private:
  // Draws the frame by nearest neighbour into the target texture of `size` (made anew when the
  // size changes); false when the renderer cannot.
  bool prescaled(Size size, bool again) {
    if (!prescaled_ || !(size == prescaled_size_)) {
      prescaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_TARGET, size.w, size.h));
      if (!prescaled_) return targets_ = false;
      SDL_SetTextureScaleMode(prescaled_.get(), SDL_ScaleModeLinear);
      prescaled_size_ = size;
      again = true;
    }
    if (again) {
      if (SDL_SetRenderTarget(renderer_.get(), prescaled_.get()) != 0) return targets_ = false;
      SDL_RenderCopy(renderer_.get(), frame_texture_.get(), nullptr, nullptr);
      SDL_SetRenderTarget(renderer_.get(), nullptr);
    }
    return true;
  }

  std::unique_ptr<SDL_Renderer, SdlDeleter> renderer_;
  std::unique_ptr<SDL_Texture, SdlDeleter> frame_texture_;
  std::unique_ptr<SDL_Texture, SdlDeleter> prescaled_;
  Size prescaled_size_;
  std::string name_;
  bool targets_ = false;
};

std::unique_ptr<Presenter> make_renderer(SDL_Window* window, PixelShape shape, Scaling scaling) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return nullptr;
  SDL_Texture* frame =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
  if (!frame) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  SDL_SetTextureScaleMode(frame, SDL_ScaleModeNearest);
  return std::make_unique<RendererPresenter>(renderer, frame, shape, scaling);
}

}  // namespace

std::unique_ptr<Presenter> Presenter::create(SDL_Window* window, bool on_cpu, PixelShape shape,
                                             Scaling scaling) {
  if (on_cpu) {
    if (SDL_Surface* s = SDL_GetWindowSurface(window); s && is_xrgb(s)) {
      return std::make_unique<SurfacePresenter>(window, shape, scaling);
    }
  }
  return make_renderer(window, shape, scaling);
}

void Presenter::show(std::span<const std::uint8_t, 64'000> vram,
                     std::span<const std::uint8_t, 768> dac) {
  // A new colour table changes every row; otherwise only the rows whose bytes differ are
  // turned into colours again.
  const bool all = !have_frame_ || !std::equal(dac.begin(), dac.end(), dac_.begin());
  const auto colour = frontend::argb_colours(dac);
  for (std::size_t y = 0; y < 200; ++y) {
    const auto row = vram.subspan(y * 320, 320);
    if (!all && std::equal(row.begin(), row.end(), vram_.begin() + y * 320)) continue;
    std::copy(row.begin(), row.end(), vram_.begin() + y * 320);
    std::transform(row.begin(), row.end(), frame_.begin() + y * 320,
                   [&colour](std::uint8_t p) { return colour[p]; });
    changed_[y] = true;
    any_changed_ = true;
  }
  std::copy(dac.begin(), dac.end(), dac_.begin());
  have_frame_ = true;
}

}  // namespace vgazine::desktop
