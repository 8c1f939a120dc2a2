// The interpreter's mode and waits: ready, running a step, waiting for a command's end,
// drawing a message, or waiting inside a message; what ends a wait (a click on an item, any
// click or key, a time); and the 500 ms animation beat.
#ifndef PLAYER_ZP_CTRL_H
#define PLAYER_ZP_CTRL_H

#include <cstdint>
#include <string>

#include "core/archive/sfileex.h"

namespace player {

class TZorbelProcessStack;

enum TPlayerMode : int32_t { pmReady = 0, pmStep = 1, pmCommandWait = 2, pmMessageEffect = 3, pmMessageWait = 4 };

class TZorbelProcess {
public:
    explicit TZorbelProcess(TZorbelProcessStack* stack = nullptr) : Stack(stack) {}

    TZorbelProcessStack* Stack;
    uint32_t WaitStart = 0;
    int32_t WaitTime = 0;
    uint32_t NextBlink = 0;
    bool TimedOut = false;
    int32_t PlayerMode = pmStep;
    bool ActiveClick = false;
    bool AnykeyClick = false;
    bool Timer = false;
    bool MessageSkip = false;
    int32_t WindowIndex = 0;
    std::string LayerName;

    void Reset();
    bool IsRunnable();
    bool BeginStep();
    void EndStep();
    bool TakeTimeout();
    bool IsMessageEffectActive();
    void StartMessageEffect(int32_t windowIndex, const std::string& layerName);
    void EndMessageEffect();
    void SetMessageSkip() { MessageSkip = true; }
    void ClearMessageSkip() { MessageSkip = false; }
    void StartWait();
    void StartMessageWait();
    void SetWaitCancelTimer(int32_t ms);
    void SetWaitCancelAnykeyClick() { AnykeyClick = true; }
    void SetWaitCancelActiveClick() { ActiveClick = true; }
    void Continue();
    bool IsAnykeyClick() const;
    int GetClickMode() const;
    bool BlinkDue();
    int32_t RemainingSeconds() const;
    void SaveState();
    void LoadState();
    bool SaveInfo(core::SatchelWriter& writer) const;
    // False when the save's stack held no frame (the caller reports the broken save).
    bool LoadInfo(core::SatchelReader& reader);

private:
    void ClearCancels() { ActiveClick = AnykeyClick = Timer = false; }
    bool TimeIsUp() const;
};

}  // namespace player

#endif
