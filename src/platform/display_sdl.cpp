#include "platform/display.h"
#include "platform/display_backend.h"
#include "platform/quiet_sdl.h"
#include "platform/row_converters.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The message box runs its own event loop, in which SDL's signal handlers only queue a quit
// event nobody reads: while the question is open, Ctrl+C and SIGTERM end the process as they
// would without SDL. Nothing has started yet that needs winding down.
void endAtOnce(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A signal the show was started ignoring stays ignored.
void (*endOnSignal(int signal))(int) {
    void (*previous)(int) = std::signal(signal, endAtOnce);
    if (previous == SIG_IGN) std::signal(signal, SIG_IGN);
    return previous;
}

struct SignalsEndAtOnce {
    void (*interrupt)(int) = endOnSignal(SIGINT);
    void (*terminate)(int) = endOnSignal(SIGTERM);
    ~SignalsEndAtOnce() {
        std::signal(SIGINT, interrupt);
        std::signal(SIGTERM, terminate);
    }
    SignalsEndAtOnce() = default;
    SignalsEndAtOnce(const SignalsEndAtOnce&) = delete;
    SignalsEndAtOnce& operator=(const SignalsEndAtOnce&) = delete;
};

// Without a display server the video drivers' libraries say so on standard error themselves
// ("XDG_RUNTIME_DIR is invalid or not set", "cannot open display"): the show reports it in
// its own line instead.
bool initVideo() {
    routeSdlMessages();
    QuietStandardError quiet;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// A window showing the frame at 4:3 (as the CRT showed both display sizes), centred with black
// borders. The frame is first enlarged by a whole factor with nearest filtering, then scaled to
// the final size with linear filtering: sharp pixels without uneven rows.
struct SdlBackend final : DisplayBackend {
    bool open(int w, int h, const char* title) override {
        width = w;
        height = h;
        if (!initVideo()) return false;
        // The GL drivers behind the renderer have their own warnings: a failure here is the
        // show's "the display could not be opened".
        QuietStandardError quiet;
        // The window has its windowed size even when it opens fullscreen, so that Alt+Enter
        // leaves fullscreen for the size --window opens with.
        int winW = 0, winH = 0;
        windowedSize(winW, winH);
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (!displayConfig().windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH,
                                  flags);
        if (!window) return false;
        renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) return false;
        if (!createTexture()) return false;
        SDL_ShowCursor(SDL_DISABLE);
        appActive = 1;
        return true;
    }

    // The largest whole multiple of the 4:3 picture that fits the desktop comfortably.
    void windowedSize(int& winW, int& winH) const {
        SDL_DisplayMode desktop{};
        const int screen = window ? SDL_GetWindowDisplayIndex(window) : 0;
        SDL_GetDesktopDisplayMode(screen < 0 ? 0 : screen, &desktop);
        winW = width;
        winH = width * 3 / 4;
        int k = 1;
        while (desktop.w > 0 && (k + 1) * winW <= desktop.w * 9 / 10 &&
               (k + 1) * winH <= desktop.h * 9 / 10)
            ++k;
        winW *= k;
        winH *= k;
    }

    bool createTexture() {
        // Prefer the renderer's own first format when a converter exists for it.
        SDL_RendererInfo info{};
        Uint32 format = SDL_PIXELFORMAT_RGB888;
        if (SDL_GetRendererInfo(renderer, &info) == 0 && info.num_texture_formats > 0 &&
            converterFor(info.texture_formats[0]))
            format = info.texture_formats[0];
        texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture) return false;
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        convert = converterFor(format);
        return convert != nullptr;
    }

    static RowConverter converterFor(Uint32 format) {
        int bpp = 0;
        Uint32 r = 0, g = 0, b = 0, a = 0;
        if (!SDL_PixelFormatEnumToMasks(format, &bpp, &r, &g, &b, &a)) return nullptr;
        if (SDL_BYTESPERPIXEL(format) == 3) bpp = 24;
        return selectConverter(bpp, r, g, b);
    }

    void pumpEvents() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT:
                quitRequested = 1;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) quitRequested = 1;
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) appActive = 0;
                if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN)
                    appActive = 1;
                break;
            case SDL_KEYDOWN:
                onKey(e.key);
                break;
            default:
                break;
            }
        }
    }

    void onKey(const SDL_KeyboardEvent& key) {
        SDL_Keycode k = key.keysym.sym;
        if (k == SDLK_ESCAPE) {
            quitRequested = 1;
        } else if (k == SDLK_RETURN && (key.keysym.mod & KMOD_ALT) && !key.repeat) {
            bool fullscreen = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            if (fullscreen) {
                int winW = 0, winH = 0;
                windowedSize(winW, winH);
                SDL_SetWindowSize(window, winW, winH);
                SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            }
        } else if (k == SDLK_F12 && !key.repeat) {
            screenshotWanted = true;
        } else if (!key.repeat && (key.keysym.mod & (KMOD_ALT | KMOD_CTRL | KMOD_GUI)) == 0) {
            ViewerKeys keys;
            keys.pause = k == SDLK_SPACE;
            keys.jump = (k == SDLK_RIGHT) - (k == SDLK_LEFT);
            keys.overlay = k == SDLK_TAB;
            keys.help = k == SDLK_F1;
            addViewerKeys(keys);
        }
        // Every other key changes nothing.
    }

    void show(const uint32_t* frame) override {
        if (screenshotWanted) writeScreenshot(frame);
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return; // skip the frame
        auto* row = static_cast<uint8_t*>(pixels);
        for (int y = 0; y < height; ++y, row += pitch)
            convert(frame + y * width, row, width);
        SDL_UnlockTexture(texture);

        SDL_Rect dest = pictureRect();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_Texture* source = texture;
        if (SDL_Texture* large = enlarged(dest)) {
            SDL_SetRenderTarget(renderer, large);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, nullptr);
            source = large;
        }
        SDL_RenderCopy(renderer, source, nullptr, &dest);
        SDL_RenderPresent(renderer);
    }

    SDL_Rect pictureRect() const {
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        int w = outW, h = outW * 3 / 4;
        if (h > outH) {
            h = outH;
            w = outH * 4 / 3;
        }
        return {(outW - w) / 2, (outH - h) / 2, w, h};
    }

    // The whole-factor enlargement, rebuilt when the output size asks for another factor.
    SDL_Texture* enlarged(const SDL_Rect& dest) {
        if (!SDL_RenderTargetSupported(renderer)) return nullptr;
        int factor = (dest.h + height - 1) / height;
        if (factor < 2) return nullptr;
        if (factor != bigFactor) {
            if (big) SDL_DestroyTexture(big);
            big = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                    width * factor, height * factor);
            if (big) SDL_SetTextureScaleMode(big, SDL_ScaleModeLinear);
            bigFactor = big ? factor : 0;
        }
        return big;
    }

    void writeScreenshot(const uint32_t* frame) {
        screenshotWanted = false;
        for (int n = 0; n < 1000; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "velmora%03d.png", n);
            if (FILE* f = std::fopen(name, "rb")) {
                std::fclose(f);
                continue;
            }
            // In a window the show goes on: the failure is only reported.
            const auto& write = displayConfig().writeFrame;
            if (write && !write(name, frame, width, height))
                std::fprintf(stderr, "velmora: cannot write the screenshot %s: %s\n", name,
                             std::strerror(errno));
            return;
        }
    }

    void close() override {
        if (big) SDL_DestroyTexture(big);
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        big = texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    int width = 0, height = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Texture* big = nullptr;
    int bigFactor = 0;
    RowConverter convert = nullptr;
    bool screenshotWanted = false;
};

} // namespace

DisplayBackend* createDisplayBackend(const DisplayConfig& config) {
    if (config.headless) return createHeadlessBackend(config.fps);
    return new SdlBackend();
}

bool displayAvailable() {
    if (displayConfig().headless) return true;
    if (!initVideo()) return false;
    // Without a display server SDL falls back to drivers that show nothing; unless the user
    // asked for one of them by name, that is no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible =
        driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

int askYesNo(const char* text, const char* caption) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
    };
    const SDL_MessageBoxData box = {
        SDL_MESSAGEBOX_INFORMATION, nullptr, caption, text, 2, buttons, nullptr};
    int answer = -1;
    const SignalsEndAtOnce signals;
    if (SDL_ShowMessageBox(&box, &answer) != 0) return -1;
    return answer == 0 ? 0 : 1; // closing the box counts as "any other answer"
}
