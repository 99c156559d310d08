#include "platform/console.h"
#include "platform/display.h"
#include "platform/display_backend.h"
#include "platform/web_keys.h"
#include "platform/web_music_pump.h"
#include "platform/web_page.h"

#include <emscripten.h>

#include <memory>
#include <vector>

// The page side (web/velmora-page.js) keeps the canvas, the queue of key presses and the yield.
// clang-format off
EM_JS(void, webOpenCanvas, (int width, int height), {
    Module.velmoraPage.open(width, height);
});
EM_JS(void, webShowFrame, (const uint32_t* rgba, int width, int height), {
    Module.velmoraPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
// Writes the next waiting key's `key` value (cut to size - 1 bytes) and returns 1 plus 2 for
// Alt held, 4 for Control, 8 for Meta and 16 for a repeat; 0 when no key waits.
EM_JS(int, webNextKey, (char* key, int size), {
    const press = Module.velmoraPage.keys.shift();
    if (!press) return 0;
    stringToUTF8(press.key, key, size);
    return 1 | (press.altKey ? 2 : 0) | (press.ctrlKey ? 4 : 0) | (press.metaKey ? 8 : 0) |
           (press.repeat ? 16 : 0);
});
EM_JS(void, webToggleFullscreen, (), {
    Module.velmoraPage.toggleFullscreen();
});
EM_JS(void, webPresented, (), {
    Module.velmoraPage.presented();
});
EM_JS(void, webMarkMomentJs, (const char* label), {
    Module.velmoraPage.markMoment(UTF8ToString(label));
});
EM_JS(void, webPartStartedJs, (const char* name), {
    Module.velmoraPage.partStarted(UTF8ToString(name));
});
// The show's loop gives the page its turn here, once per presentation: at the display's next
// refresh in real time, at once (but after the page's own tasks) on virtual time.
EM_ASYNC_JS(void, webYield, (int virtualTime), {
    await Module.velmoraPage.yieldFrame(virtualTime);
});
// clang-format on

namespace {

bool anyKeySeen = false; // a key that counts as "any key" was pressed on the page

// On virtual time the show runs as fast as it can: the page gets its turn (the canvas drawn,
// its events and keys handled) once this many ms of wall time have passed since the last,
// rather than at every presentation, whose turn would cost more than many a frame.
constexpr double kVirtualTurnMs = 16.0;

struct WebBackend;
WebBackend* openBackend = nullptr; // the one open now, for the moments the show marks

// The page's canvas, 4:3 with whole pixels (the page's style). On virtual time the headless
// backend moves the clock on after each presentation; the page is still drawn, so that it can
// be looked at and tested.
struct WebBackend final : DisplayBackend {
    explicit WebBackend(const DisplayConfig& config)
        : virtualClock(config.headless ? createHeadlessBackend(config.fps) : nullptr) {}

    bool open(int w, int h, const char*) override {
        width = w;
        height = h;
        rgba.assign(size_t(w) * h, 0xFF000000u);
        webOpenCanvas(w, h);
        if (virtualClock) virtualClock->open(w, h, nullptr);
        appActive = 1;
        return true;
    }

    void pumpEvents() override {
        webMusicPump();
        char key[32];
        while (int flags = webNextKey(key, sizeof key)) {
            const WebKeyPress press{key, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0,
                                    (flags & 16) != 0};
            const WebKeyAction action = webKeyAction(press);
            if (webKeyCountsAsAny(action)) anyKeySeen = true;
            ViewerKeys viewer;
            switch (action) {
            case WebKeyAction::Quit:
                quitRequested = 1;
                break;
            case WebKeyAction::ToggleFullscreen:
                webToggleFullscreen();
                break;
            case WebKeyAction::Pause:
                viewer.pause = 1;
                break;
            case WebKeyAction::Next:
                viewer.jump = 1;
                break;
            case WebKeyAction::Previous:
                viewer.jump = -1;
                break;
            case WebKeyAction::Overlay:
                viewer.overlay = 1;
                break;
            case WebKeyAction::Help:
                viewer.help = 1;
                break;
            case WebKeyAction::VolumeUp:
                viewer.volume = 1;
                break;
            case WebKeyAction::VolumeDown:
                viewer.volume = -1;
                break;
            case WebKeyAction::Mute:
                viewer.mute = 1;
                break;
            case WebKeyAction::Gentle:
                viewer.gentle = 1;
                break;
            case WebKeyAction::AnyKey:
            case WebKeyAction::Nothing:
                break;
            }
            addViewerKeys(viewer);
        }
    }

    // 0x00RRGGBB to the canvas's R, G, B, A bytes, opaque; drawn on the canvas when the page
    // next gets its turn, or a moment is marked.
    void show(const uint32_t* frame) override {
        const size_t count = rgba.size();
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = frame[i];
            rgba[i] = 0xFF000000u | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
        }
        frameWaiting = true;
        webPresented();
    }

    void drawWaitingFrame() {
        if (!frameWaiting) return;
        frameWaiting = false;
        webShowFrame(rgba.data(), width, height);
    }

    void afterPresent() override {
        if (virtualClock) {
            virtualClock->afterPresent();
            if (emscripten_get_now() - lastTurn < kVirtualTurnMs) return;
        }
        const double start = emscripten_get_now();
        drawWaitingFrame();
        webYield(virtualClock != nullptr);
        lastTurn = emscripten_get_now();
        turnTotalMs += lastTurn - start;
    }

    double turnMs() const override { return turnTotalMs; }

    void close() override {
        drawWaitingFrame(); // the last picture stays on the page
        openBackend = nullptr;
    }

    std::unique_ptr<DisplayBackend> virtualClock;
    int width = 0, height = 0;
    std::vector<uint32_t> rgba;
    bool frameWaiting = false;
    double lastTurn = 0.0;
    double turnTotalMs = 0.0;
};

} // namespace

DisplayBackend* createDisplayBackend(const DisplayConfig& config) {
    openBackend = new WebBackend(config);
    return openBackend;
}

// The page is the display: it is there once the show runs.
bool displayAvailable() {
    return true;
}

// The page asks its resolution question before the show starts and passes the answer on the
// command line; should the show ask anyway, the answer is the larger size.
int askYesNo(const char*, const char*) {
    return 1;
}

void webMarkMoment(const char* label) {
    if (openBackend) openBackend->drawWaitingFrame();
    webMarkMomentJs(label);
}

void webPartStarted(const char* name) {
    webPartStartedJs(name);
}

// The closing part's "key in the terminal" is any key pressed on the page.
void consoleInputBegin() {
    anyKeySeen = false;
}

bool consoleKeyPressed() {
    return anyKeySeen;
}

void consoleInputEnd() {
    anyKeySeen = false;
}
