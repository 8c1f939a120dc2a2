// The display-mode service behind the player's full screen. The system does not change the
// monitor's real resolution: a "virtual full screen" keeps the desktop as it is, the window
// covers the whole screen and the player scales its picture of the set mode's size, centred.
// The steps mirror what a mode switch needs (read the current mode, test a mode, set it, restore),
// so a failing step still stops the switch. Tests install the double of platform/testing.
#ifndef PLATFORM_DISPLAY_H
#define PLATFORM_DISPLAY_H

#include <string>
#include <vector>

namespace plat {

struct DisplayMode {
    int Width = 0;   // pixels
    int Height = 0;  // pixels
    bool operator==(const DisplayMode&) const = default;
};

// A rectangle of the desktop in pixels.
struct ScreenArea {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const ScreenArea&) const = default;
};

class DisplayService {
public:
    virtual ~DisplayService() = default;
    // The mode now in force (the set virtual mode, else the screen's own size); false when there
    // is no screen.
    virtual bool CurrentMode(DisplayMode& mode) = 0;
    // Whether the mode could be set.
    virtual bool TestMode(const DisplayMode& mode) = 0;
    // Sets the mode for full screen, until RestoreMode.
    virtual bool ChangeMode(const DisplayMode& mode) = 0;
    // Back to the mode stored for the display.
    virtual bool RestoreMode() = 0;
    // The mode set by ChangeMode while one is in force (the size the picture is scaled from).
    virtual bool ChangedMode(DisplayMode& mode) const = 0;
    // The part of the screen holding the point that windows may cover (panels and docks left
    // out), or the primary screen's when no screen holds it; false when there is no screen.
    virtual bool WorkArea(int x, int y, ScreenArea& area) = 0;
};

DisplayService& Display();

// The virtual full screen on Qt's primary screen.
class QtDisplay : public DisplayService {
public:
    bool CurrentMode(DisplayMode& mode) override;
    bool TestMode(const DisplayMode& mode) override;
    bool ChangeMode(const DisplayMode& mode) override;
    bool RestoreMode() override;
    bool ChangedMode(DisplayMode& mode) const override;
    bool WorkArea(int x, int y, ScreenArea& area) override;

private:
    bool changed_ = false;
    DisplayMode mode_;
};

}  // namespace plat

#endif
