/*
 * Tracks the interpreter's mode and what ends each wait, using the tick clock for timed waits. A
 * caller starts a wait with StartWait or StartMessageWait, then arms its cancels (timer, any key
 * or click, active click). It then polls IsRunnable or IsMessageEffectActive, which end a wait
 * whose time is up; Continue ends a wait from input. Steps run between BeginStep and EndStep.
 * SaveState and LoadState copy the mode and cancel flags to and from the stack's current frame, so
 * LoadInfo restores the stack's lines and pops a frame before reading them.
 */
#include "player/Zp_ctrl.h"

#include "platform/clock.h"
#include "player/Zp_stack.h"

namespace player {

namespace {
// Frame keys for the wait and message-effect state; the mode and window index use keys shared from
// the stack header.
constexpr char kWaitTime[] = "Stack.WaitTime";
constexpr char kActiveClick[] = "Stack.WaitCancel.ActiveClick";
constexpr char kAnykeyClick[] = "Stack.WaitCancel.AnykeyClick";
constexpr char kTimer[] = "Stack.WaitCancel.Timer";
constexpr char kLayerName[] = "Stack.MessageEffect.LayerName";
}  // namespace

// Returns to ready with no wait, no cancels and no message window; MessageSkip, TimedOut and the
// clock fields keep their values.
void TZorbelProcess::Reset() {
    PlayerMode = pmReady;
    WaitTime = 0;
    ClearCancels();
    WindowIndex = 0;
    LayerName.clear();
}

// Tick counts wrap: the wait is over once the time since its start reaches its length.
bool TZorbelProcess::TimeIsUp() const {
    // A negative length counts as 0, so such a wait is up at the first check; without Timer armed
    // a wait never times out here.
    const uint32_t length = WaitTime > 0 ? static_cast<uint32_t>(WaitTime) : 0;
    return Timer && plat::GetTickCount() - WaitStart >= length;
}

bool TZorbelProcess::IsRunnable() {
    if (PlayerMode == pmReady) return true;
    // A command wait whose timer ran out ends here rather than in an input handler, and TimedOut
    // records that for TakeTimeout.
    if (PlayerMode == pmCommandWait && TimeIsUp()) {
        PlayerMode = pmReady;
        ClearCancels();
        TimedOut = true;
        return true;
    }
    return false;
}

bool TZorbelProcess::BeginStep() {
    if (!IsRunnable()) return false;
    // pmStep marks a step under way, so another BeginStep returns false until EndStep.
    PlayerMode = pmStep;
    return true;
}

void TZorbelProcess::EndStep() {
    // Only a step ends here; a wait or message effect started during the step keeps its mode.
    if (PlayerMode == pmStep) PlayerMode = pmReady;
}

bool TZorbelProcess::TakeTimeout() {
    // Reports a timeout once: the flag is cleared as it is read.
    const bool was = TimedOut;
    TimedOut = false;
    return was;
}

bool TZorbelProcess::IsMessageEffectActive() {
    if (PlayerMode != pmMessageEffect && PlayerMode != pmMessageWait) return false;
    // Skipping turns a message wait straight back into drawing, leaving the cancel flags as they
    // were.
    if (MessageSkip) PlayerMode = pmMessageEffect;
    if (PlayerMode == pmMessageEffect) return true;
    // A message wait whose timer ran out resumes drawing, as Continue does after input.
    if (TimeIsUp()) {
        PlayerMode = pmMessageEffect;
        ClearCancels();
        return true;
    }
    return false;
}

void TZorbelProcess::StartMessageEffect(int32_t windowIndex, const std::string& layerName) {
    WindowIndex = windowIndex;
    LayerName = layerName;
    PlayerMode = pmMessageEffect;
}

void TZorbelProcess::EndMessageEffect() {
    // The window and layer are dropped in any mode, but the mode returns to ready only from the
    // two message modes.
    if (PlayerMode == pmMessageEffect || PlayerMode == pmMessageWait) PlayerMode = pmReady;
    WindowIndex = 0;
    LayerName.clear();
}

void TZorbelProcess::StartWait() {
    ClearCancels();
    // A command wait also clears any message skip.
    MessageSkip = false;
    PlayerMode = pmCommandWait;
}

void TZorbelProcess::StartMessageWait() {
    ClearCancels();
    PlayerMode = pmMessageWait;
}

// Arms the timer from now, so it must follow StartWait or StartMessageWait, which clear Timer;
// 3000 ms armed at tick 10000 is up at 13000.
void TZorbelProcess::SetWaitCancelTimer(int32_t ms) {
    WaitStart = plat::GetTickCount();
    WaitTime = ms;
    Timer = true;
}

void TZorbelProcess::Continue() {
    // Input ends a command wait into ready and a message wait back into drawing; other modes are
    // untouched.
    if (PlayerMode == pmCommandWait) {
        PlayerMode = pmReady;
        ClearCancels();
    } else if (PlayerMode == pmMessageWait) {
        PlayerMode = pmMessageEffect;
        ClearCancels();
    }
}

bool TZorbelProcess::IsAnykeyClick() const {
    return (PlayerMode == pmCommandWait || PlayerMode == pmMessageWait) && AnykeyClick;
}

int TZorbelProcess::GetClickMode() const {
    // An active click gives 2 only in a command wait and 0 otherwise, even in a message wait;
    // without it, either wait gives 1.
    if (ActiveClick) return PlayerMode == pmCommandWait ? 2 : 0;
    return PlayerMode == pmCommandWait || PlayerMode == pmMessageWait ? 1 : 0;
}

bool TZorbelProcess::BlinkDue() {
    const uint32_t now = plat::GetTickCount();
    // The beat is armed at most 500 ms ahead; a deadline further ahead than that has passed
    // (the difference wrapped) or was never armed. Either way the beat is due.
    const uint32_t ahead = NextBlink - now;
    // Example: NextBlink 1500 at now 1200 gives ahead 300, not due; at now 1600 the difference
    // wraps near 2^32, so the beat is due and NextBlink becomes 2100.
    if (ahead <= 500) return false;
    NextBlink = now + 500;
    return true;
}

int32_t TZorbelProcess::RemainingSeconds() const {
    if (!Timer) return 0;
    // Whole seconds, rounded down: a 5000 ms wait started at 10000 gives 2500 left at 12500, so 2.
    const uint32_t left = WaitStart + static_cast<uint32_t>(WaitTime) - plat::GetTickCount();
    return static_cast<int32_t>(left / 1000);
}

void TZorbelProcess::SaveState() {
    if (!Stack) return;
    // Each value becomes a name=value line in the stack's current frame, replacing an earlier line
    // of the same name.
    Stack->WriteInteger(kStackPlayerMode, PlayerMode);
    Stack->WriteInteger(kWaitTime, WaitTime);
    Stack->WriteBool(kActiveClick, ActiveClick);
    Stack->WriteBool(kAnykeyClick, AnykeyClick);
    Stack->WriteBool(kTimer, Timer);
    Stack->WriteInteger(kStackWindowIndex, WindowIndex);
    Stack->WriteString(kLayerName, LayerName);
}

void TZorbelProcess::LoadState() {
    if (!Stack) return;
    // A missing key gives 0, which is pmReady.
    PlayerMode = Stack->ReadInteger(kStackPlayerMode, 0);
    // A mode from a damaged save must still be one the steps know.
    if (PlayerMode < pmReady || PlayerMode > pmMessageWait) PlayerMode = pmReady;
    WaitTime = Stack->ReadInteger(kWaitTime, 0);
    ActiveClick = Stack->ReadBool(kActiveClick, false);
    AnykeyClick = Stack->ReadBool(kAnykeyClick, false);
    Timer = Stack->ReadBool(kTimer, false);
    WindowIndex = Stack->ReadInteger(kStackWindowIndex, 0);
    LayerName = Stack->ReadString(kLayerName, "");
}

// False with no stack or when the stack fails to write its lines.
bool TZorbelProcess::SaveInfo(core::SatchelWriter& writer) const { return Stack && Stack->SaveInfo(writer); }

bool TZorbelProcess::LoadInfo(core::SatchelReader& reader) {
    if (!Stack) return false;
    Stack->LoadInfo(reader);
    // The top frame becomes the current frame that LoadState reads; an empty one returns false
    // before any state changes.
    if (!Stack->PopFrame()) return false;
    LoadState();
    return true;
}

}  // namespace player
