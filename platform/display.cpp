#include "platform/display.h"

#include <QGuiApplication>
#include <QScreen>

namespace plat {

namespace {
DisplayService* g_display = nullptr;

std::string Describe(const char* what, const DisplayMode& mode) {
    return std::string(what) + " " + std::to_string(mode.Width) + "x" + std::to_string(mode.Height);
}
}  // namespace

DisplayService& Display() {
    static QtDisplay qt;
    return g_display ? *g_display : qt;
}

void SetDisplay(DisplayService* service) { g_display = service; }

bool QtDisplay::CurrentMode(DisplayMode& mode) {
    if (changed_) {
        mode = mode_;
        return true;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    // Device pixels, as a mode counts them.
    const QSize size = screen->size() * screen->devicePixelRatio();
    if (size.isEmpty()) return false;
    mode = {size.width(), size.height()};
    return true;
}

bool QtDisplay::TestMode(const DisplayMode& mode) {
    // Any picture size scales onto the screen, provided there is a screen.
    return mode.Width > 0 && mode.Height > 0 && QGuiApplication::primaryScreen() != nullptr;
}

bool QtDisplay::ChangeMode(const DisplayMode& mode) {
    if (!TestMode(mode)) return false;
    mode_ = mode;
    changed_ = true;
    return true;
}

bool QtDisplay::RestoreMode() {
    changed_ = false;
    mode_ = {};
    return true;
}

bool QtDisplay::ChangedMode(DisplayMode& mode) const {
    if (changed_) mode = mode_;
    return changed_;
}

FakeDisplay::FakeDisplay() { SetDisplay(this); }

FakeDisplay::~FakeDisplay() {
    if (g_display == this) SetDisplay(nullptr);
}

bool FakeDisplay::CurrentMode(DisplayMode& out) {
    calls.push_back("current");
    if (!currentOk) return false;
    out = changed ? mode : screen;
    return true;
}

bool FakeDisplay::TestMode(const DisplayMode& m) {
    calls.push_back(Describe("test", m));
    return testOk;
}

bool FakeDisplay::ChangeMode(const DisplayMode& m) {
    calls.push_back(Describe("change", m));
    if (!changeOk) return false;
    mode = m;
    changed = true;
    return true;
}

bool FakeDisplay::RestoreMode() {
    calls.push_back("restore");
    if (!restoreOk) return false;
    changed = false;
    mode = {};
    return true;
}

bool FakeDisplay::ChangedMode(DisplayMode& out) const {
    if (changed) out = mode;
    return changed;
}

}  // namespace plat
