// The drawing steps that rendering a tagged text leaves behind: one per character and one per
// tag that matters to the display, read back to reveal the text character by character.
#ifndef CORE_VEK_TEXT_H
#define CORE_VEK_TEXT_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {

struct VekDrawStep {
    int32_t code;
    int32_t value;
};

struct VekDrawState {
    int32_t code;
    int32_t value;
    int32_t X;
    int32_t Y;
    int32_t LineHeight;
    int32_t Width;
    int32_t Delay;
};

constexpr int kVekMaxSteps = 4096;
// A render lays out at most this many lines; the rest waits for the next page.
constexpr int kVekMaxLines = 300;

// Step codes.
enum VekStepCode : int32_t {
    vsEnd = 0,
    vsLineTop = 1,
    vsLineX = 2,
    vsLineWidth = 3,
    vsLineHeight = 4,
    vsChar = 5,
    vsNormal = 7,
    vsFast = 8,
    vsSlow = 9,
    vsKeyMarkOn = 10,
    vsKeyMarkOff = 11,
    vsPageMarkOn = 12,
    vsPageMarkOff = 13,
    vsKeyWait = 14,
    vsPageWait = 15,
    vsTimedWait = 16,
    vsNextPage = 17,
};

// Character delays of the display speeds, in milliseconds.
constexpr int32_t kVekDelayNormal = 60;
constexpr int32_t kVekDelayFast = 20;
constexpr int32_t kVekDelaySlow = 120;

// A picture's steps. Most pictures never have text rendered into them, so the table takes
// memory only as steps are written; a step never written reads as the end step, as in a table
// that starts out zeroed.
class VekStepTable {
public:
    VekDrawStep operator[](size_t i) const { return i < steps_.size() ? steps_[i] : VekDrawStep{vsEnd, 0}; }
    // Grows the table up to i; i stays below kVekMaxSteps.
    void Set(size_t i, VekDrawStep step) {
        if (i >= steps_.size()) steps_.resize(i + 1, VekDrawStep{vsEnd, 0});
        steps_[i] = step;
    }
    // How many steps the table holds memory for.
    size_t Stored() const { return steps_.size(); }

private:
    std::vector<VekDrawStep> steps_;
};

}  // namespace core

#endif
