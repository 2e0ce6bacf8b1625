// SDL's entry points that the SDL display calls, each passing the call on to libSDL2, which is
// loaded at the first of them. The program is not linked with libSDL2: SDL brings some fifty
// libraries (sound, Wayland, DRM) whose loading cost each start of the program several
// milliseconds, and the saver on X11 (the supervisor and the saver in its cover) never uses
// SDL. Each definition is SDL's own declaration from its headers.
//
// Without the library, SDL_Init fails and SDL_GetError says why, so the SDL display does not
// start; every other entry point is only reached once SDL_Init has succeeded.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";
constexpr int kCannotStart = 255;

std::string g_load_problem;  // why the library could not be loaded

void* library() {
    static void* const handle = [] {
        void* loaded = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!loaded) {
            const char* why = dlerror();
            g_load_problem = why ? why : std::string(kLibrary) + " cannot be loaded";
        }
        return loaded;
    }();
    return handle;
}

// The library's own definition of `name`, of the type of our `Function`; nothing when the
// library or the name is missing.
template <typename Function>
Function* find(Function*, const char* name) {
    void* handle = library();
    return handle ? reinterpret_cast<Function*>(dlsym(handle, name)) : nullptr;
}

// The same for an entry point that is only called once SDL has started: a library without it
// is not the SDL 2 the program was built for, and the run cannot go on.
template <typename Function>
Function* need(Function* ours, const char* name) {
    if (Function* theirs = find(ours, name))
        return theirs;
    std::fprintf(stderr, "morvelle: %s has no %s: %s\n", kLibrary, name,
                 g_load_problem.empty() ? "an older SDL" : g_load_problem.c_str());
    std::fflush(stderr);
    _exit(kCannotStart);
}

}  // namespace

extern "C" {

int SDL_Init(Uint32 flags) {
    static auto* const theirs = find(SDL_Init, "SDL_Init");
    return theirs ? theirs(flags) : -1;
}

const char* SDL_GetError(void) {
    static auto* const theirs = find(SDL_GetError, "SDL_GetError");
    return theirs ? theirs() : g_load_problem.c_str();
}

SDL_bool SDL_SetHint(const char* name, const char* value) {
    static auto* const theirs = find(SDL_SetHint, "SDL_SetHint");
    return theirs ? theirs(name, value) : SDL_FALSE;
}

void SDL_Quit(void) {
    static auto* const theirs = find(SDL_Quit, "SDL_Quit");
    if (theirs)
        theirs();
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    static auto* const theirs = need(SDL_CreateWindow, "SDL_CreateWindow");
    return theirs(title, x, y, w, h, flags);
}

void SDL_DestroyWindow(SDL_Window* window) {
    static auto* const theirs = need(SDL_DestroyWindow, "SDL_DestroyWindow");
    theirs(window);
}

Uint8 SDL_EventState(Uint32 type, int state) {
    static auto* const theirs = need(SDL_EventState, "SDL_EventState");
    return theirs(type, state);
}

void SDL_FlushEvent(Uint32 type) {
    static auto* const theirs = need(SDL_FlushEvent, "SDL_FlushEvent");
    theirs(type);
}

void SDL_FreeSurface(SDL_Surface* surface) {
    static auto* const theirs = need(SDL_FreeSurface, "SDL_FreeSurface");
    theirs(surface);
}

const char* SDL_GetCurrentVideoDriver(void) {
    static auto* const theirs = need(SDL_GetCurrentVideoDriver, "SDL_GetCurrentVideoDriver");
    return theirs();
}

int SDL_GetDesktopDisplayMode(int displayIndex, SDL_DisplayMode* mode) {
    static auto* const theirs = need(SDL_GetDesktopDisplayMode, "SDL_GetDesktopDisplayMode");
    return theirs(displayIndex, mode);
}

Uint32 SDL_GetGlobalMouseState(int* x, int* y) {
    static auto* const theirs = need(SDL_GetGlobalMouseState, "SDL_GetGlobalMouseState");
    return theirs(x, y);
}

Uint32 SDL_GetTicks(void) {
    static auto* const theirs = need(SDL_GetTicks, "SDL_GetTicks");
    return theirs();
}

int SDL_GetWindowDisplayMode(SDL_Window* window, SDL_DisplayMode* mode) {
    static auto* const theirs = need(SDL_GetWindowDisplayMode, "SDL_GetWindowDisplayMode");
    return theirs(window, mode);
}

void SDL_GetWindowPosition(SDL_Window* window, int* x, int* y) {
    static auto* const theirs = need(SDL_GetWindowPosition, "SDL_GetWindowPosition");
    theirs(window, x, y);
}

SDL_Surface* SDL_GetWindowSurface(SDL_Window* window) {
    static auto* const theirs = need(SDL_GetWindowSurface, "SDL_GetWindowSurface");
    return theirs(window);
}

SDL_bool SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info) {
    static auto* const theirs = need(SDL_GetWindowWMInfo, "SDL_GetWindowWMInfo");
    return theirs(window, info);
}

int SDL_PeepEvents(SDL_Event* events, int numevents, SDL_eventaction action, Uint32 minType,
                   Uint32 maxType) {
    static auto* const theirs = need(SDL_PeepEvents, "SDL_PeepEvents");
    return theirs(events, numevents, action, minType, maxType);
}

void SDL_PumpEvents(void) {
    static auto* const theirs = need(SDL_PumpEvents, "SDL_PumpEvents");
    theirs();
}

void SDL_RaiseWindow(SDL_Window* window) {
    static auto* const theirs = need(SDL_RaiseWindow, "SDL_RaiseWindow");
    theirs(window);
}

int SDL_SetWindowInputFocus(SDL_Window* window) {
    static auto* const theirs = need(SDL_SetWindowInputFocus, "SDL_SetWindowInputFocus");
    return theirs(window);
}

void SDL_SetWindowTitle(SDL_Window* window, const char* title) {
    static auto* const theirs = need(SDL_SetWindowTitle, "SDL_SetWindowTitle");
    theirs(window, title);
}

int SDL_ShowCursor(int toggle) {
    static auto* const theirs = need(SDL_ShowCursor, "SDL_ShowCursor");
    return theirs(toggle);
}

void SDL_ShowWindow(SDL_Window* window) {
    static auto* const theirs = need(SDL_ShowWindow, "SDL_ShowWindow");
    theirs(window);
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int numrects) {
    static auto* const theirs = need(SDL_UpdateWindowSurfaceRects, "SDL_UpdateWindowSurfaceRects");
    return theirs(window, rects, numrects);
}

int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
    static auto* const theirs = need(SDL_WaitEventTimeout, "SDL_WaitEventTimeout");
    return theirs(event, timeout);
}

void SDL_WarpMouseInWindow(SDL_Window* window, int x, int y) {
    static auto* const theirs = need(SDL_WarpMouseInWindow, "SDL_WarpMouseInWindow");
    theirs(window, x, y);
}

SDL_Surface* SDL_CreateRGBSurfaceWithFormatFrom(void* pixels, int width, int height, int depth,
                                                int pitch, Uint32 format) {
    static auto* const theirs =
        need(SDL_CreateRGBSurfaceWithFormatFrom, "SDL_CreateRGBSurfaceWithFormatFrom");
    return theirs(pixels, width, height, depth, pitch, format);
}

// SDL_BlitSurface is this one's name in SDL's headers.
int SDL_UpperBlit(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
    static auto* const theirs = need(SDL_UpperBlit, "SDL_UpperBlit");
    return theirs(src, srcrect, dst, dstrect);
}

}  // extern "C"
