/*
 * Gives the player its display-mode service: Display() returns the service installed in
 * CurrentServices() if there is one, otherwise a static QtDisplay. QtDisplay keeps a virtual mode
 * as its only state. ChangeMode stores a mode once TestMode accepts it, and CurrentMode and
 * ChangedMode report it until RestoreMode clears it.
 */
#include "platform/display.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/services.h"

namespace plat {

DisplayService& Display() {
    static QtDisplay qt;
    DisplayService* installed = CurrentServices().display;
    // The installed service is looked up on every call, so installing one later takes effect at
    // once.
    return installed ? *installed : qt;
}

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

bool QtDisplay::WorkArea(int x, int y, ScreenArea& area) {
    const QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    // A point outside every screen falls back to the primary screen's work area.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    const QRect available = screen->availableGeometry();
    area = {available.left(), available.top(), available.width(), available.height()};
    return true;
}

}  // namespace plat
