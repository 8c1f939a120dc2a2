// The one picture type of the system: 32-bit pixels (blue, green, red, fourth byte), an
// optional 8-bit alpha plane and an alpha mode that decides how the picture draws into
// another one. It also renders tagged text into itself and keeps the drawing steps.
#ifndef CORE_VEK_GRF_H
#define CORE_VEK_GRF_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/vek_text.h"
#include "platform/bitmap.h"

namespace core {

struct SatchelReader;

enum VekAlphaMode : uint8_t { amNone = 0, amMask = 1, amHalf = 2, amBlend = 3 };

class TVekGraphic {
public:
    TVekGraphic();
    ~TVekGraphic();
    TVekGraphic(const TVekGraphic&) = delete;
    TVekGraphic& operator=(const TVekGraphic&) = delete;

    std::unique_ptr<plat::TBitmap> Image;
    std::unique_ptr<plat::TBitmap> Alpha;  // exactly when AlphaMode is not 0
    uint8_t AlphaMode = amNone;
    std::unique_ptr<plat::TFont> Font;     // where text rendering starts from
    std::string Text;                      // after a render: what did not fit
    std::string LastText;                  // the text before the last render
    VekStepTable Steps;                    // empty until text is rendered
    int32_t X = 0, Y = 0, LineHeight = 0, Width = 0, Delay = kVekDelayNormal;
    int32_t StepCount = 0, StepRead = 0;
    int32_t FontSize = 10;
    plat::TColor FontColor = plat::clBlack;
    uint8_t Bold = 0, Italic = 0;

    // ---- size and planes
    // Every pixel white with fourth byte 0; with an alpha mode every alpha value 0.
    // A size beyond the sane bound is refused (false) and the picture stays as it was.
    bool SetSize(int width, int height);
    void SetAlphaMode(uint8_t mode);
    int GetWidth() const;
    int GetHeight() const;
    void Assign(const plat::TBitmap& graphic);
    void CopyFrom(const TVekGraphic& source);

    // ---- loading; on false the picture is unchanged
    bool LoadFromFile(const std::filesystem::path& path);
    bool LoadFromSatchel(const std::string& name, SatchelReader& reader);

    // ---- drawing into another picture (this one is the source)
    void Blit(TVekGraphic& dest, int dx, int dy, int w, int h, int sx, int sy) const;
    void BlendBlit(TVekGraphic& dest, int dx, int dy, int w, int h, int sx, int sy, int opacity) const;
    void FillRect(int x, int y, int w, int h, plat::TColor color);
    void Draw(plat::TCanvas& canvas, int x, int y) const;
    void StretchDraw(plat::TCanvas& canvas, int x, int y, int w, int h) const;

    // ---- reading and masks
    bool HitTest(int x, int y) const;
    plat::TColor GetPixel(int x, int y) const;
    void MakeColorKeyTransparent();
    void MakeTranslucent();
    void MakeTransparent();

    // ---- tagged text (vek_text.cpp)
    int RenderText(int width, int limit, int mode);
    int RenderTextFit(int width, int limit) { return RenderText(width, limit, 1); }
    int RenderTextInPlace() { return RenderText(GetWidth(), GetHeight(), 0); }
    int RenderLine(std::string& text, int width, int baseline, bool draw);
    void ApplyTag(const std::string& tag, bool draw);
    static size_t PosAfter(const std::string& text, char pattern, size_t pos);
    void PushStep(int32_t code, int32_t value);
    void ResetSteps();
    VekDrawStep PopStep();
    VekDrawState NextDrawStep();

private:
    struct Clip {
        int dx, dy, w, h, sx, sy;
    };
    // The rectangle cut to the destination and to what the source holds; false: draws nothing.
    bool ClipBlit(const TVekGraphic& dest, int dx, int dy, int w, int h, int sx, int sy, Clip& clip) const;
    void BlitCopy(TVekGraphic& dest, const Clip& c) const;
    void BlitMask(TVekGraphic& dest, const Clip& c) const;
    void BlitHalf(TVekGraphic& dest, const Clip& c) const;
    void BlitAlpha(TVekGraphic& dest, const Clip& c) const;
    void MergeAlpha(TVekGraphic& dest, const Clip& c) const;
    void AlphaFromPixels();
    void FillAlpha(uint8_t value);
    // Replaces the picture with a decoded one only once it was read whole.
    void TakePicture(std::unique_ptr<plat::TBitmap> image, uint8_t mode);

    // Text rendering helpers.
    void StartRunningState();
    void FlushRun(std::string& run, int& x, int& lineHeight, int baseline, bool draw);
    std::string RestoringPrefix() const;
    void SolidifyGlyphMask();
};

}  // namespace core

#endif
