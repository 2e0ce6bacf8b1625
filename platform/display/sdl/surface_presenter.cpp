// Presenting through SDL's window surface.
#include <stdexcept>

#include "display/sdl/presenter.h"

namespace win16::detail {

namespace {

class SurfacePresenter final : public Presenter {
  public:
    explicit SurfacePresenter(SDL_Window* window) : m_window(window) {}
    ~SurfacePresenter() override {
        if (m_source)
            SDL_FreeSurface(m_source);
    }

    bool busy() const override { return false; }
    const char* name() const override { return "surface"; }

    void show(const Surface& screen, const std::vector<Rect>& boxes) override {
        SDL_Surface* target = SDL_GetWindowSurface(m_window);
        if (!target)
            throw std::runtime_error(std::string("no window surface: ") + SDL_GetError());
        SDL_Surface* source = source_for(screen);
        m_rects.clear();
        for (const Rect& box : boxes) {
            SDL_Rect from{box.left, box.top, box.width(), box.height()};
            SDL_Rect to = from;
            SDL_BlitSurface(source, &from, target, &to);
            m_rects.push_back(from);
        }
        SDL_UpdateWindowSurfaceRects(m_window, m_rects.data(), static_cast<int>(m_rects.size()));
    }

  private:
    // The screen seen as an SDL surface, so that SDL converts to whatever the window has; made
    // once for each screen rather than at every frame.
    SDL_Surface* source_for(const Surface& screen) {
        Pixel* pixels = const_cast<Pixel*>(screen.data());
        if (m_source && m_source->pixels == pixels && m_source->w == screen.width() &&
            m_source->h == screen.height())
            return m_source;
        if (m_source)
            SDL_FreeSurface(m_source);
        m_source = SDL_CreateRGBSurfaceWithFormatFrom(pixels, screen.width(), screen.height(), 32,
                                                      screen.width() * 4, SDL_PIXELFORMAT_RGB888);
        if (!m_source)
            throw std::runtime_error(std::string("no screen surface: ") + SDL_GetError());
        return m_source;
    }

    SDL_Window* m_window;
    SDL_Surface* m_source = nullptr;
    std::vector<SDL_Rect> m_rects;  // kept, so that a frame allocates nothing
};

}  // namespace

std::unique_ptr<Presenter> make_surface_presenter(SDL_Window* window) {
    return std::make_unique<SurfacePresenter>(window);
}

}  // namespace win16::detail
