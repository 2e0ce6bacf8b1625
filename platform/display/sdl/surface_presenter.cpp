// Presenting through SDL's window surface.
#include <stdexcept>

#include "display/sdl/presenter.h"

namespace win16::detail {

namespace {

class SurfacePresenter final : public Presenter {
  public:
    explicit SurfacePresenter(SDL_Window* window) : m_window(window) {}

    bool busy() const override { return false; }
    const char* name() const override { return "surface"; }

    void show(const Surface& screen, const std::vector<Rect>& boxes) override {
        SDL_Surface* target = SDL_GetWindowSurface(m_window);
        if (!target)
            throw std::runtime_error(std::string("no window surface: ") + SDL_GetError());
        // The screen seen as an SDL surface, so that SDL converts to whatever the window has.
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<Pixel*>(screen.data()), screen.width(), screen.height(), 32,
            screen.width() * 4, SDL_PIXELFORMAT_RGB888);
        if (!source)
            throw std::runtime_error(std::string("no screen surface: ") + SDL_GetError());
        std::vector<SDL_Rect> rects;
        rects.reserve(boxes.size());
        for (const Rect& box : boxes) {
            SDL_Rect from{box.left, box.top, box.width(), box.height()};
            SDL_Rect to = from;
            SDL_BlitSurface(source, &from, target, &to);
            rects.push_back(from);
        }
        SDL_FreeSurface(source);
        SDL_UpdateWindowSurfaceRects(m_window, rects.data(), static_cast<int>(rects.size()));
    }

  private:
    SDL_Window* m_window;
};

}  // namespace

std::unique_ptr<Presenter> make_surface_presenter(SDL_Window* window) {
    return std::make_unique<SurfacePresenter>(window);
}

}  // namespace win16::detail
