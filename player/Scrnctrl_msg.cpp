// The message display's reveal: the drawing steps of a layer's rendered text, read back one
// stop at a time, characters drawn straight into the window's layer composite.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/vek_text.h"
#include "player/Dyna_lst.h"
#include "player/Scrnctrl.h"
#include "player/Za_ctrl.h"

namespace player {

namespace {

// Whether the last render laid out any line. A layer lower than the text's first line takes
// none, and turning the page again would never get further.
bool LaidOutALine(const core::TVekGraphic& picture) {
    for (int32_t i = 0; i < picture.StepCount; ++i)
        if (picture.Steps[size_t(i)].code == core::vsLineTop) return true;
    return false;
}

// A layer may stand anywhere a command put it: positions are added wide and kept in range.
int32_t Place(int64_t position) {
    return static_cast<int32_t>(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX));
}

// Draws one revealed character cell into the layer composite and gives the cell on the
// screen (empty when nothing of it is on the screen). The picture is a glyph mask, so only the
// character's own pixels are copied. A blit one pixel wide would run to the edge and reveal
// the rest of the line: such a cell takes the column before it along, which holds nothing but
// what is already revealed.
QRect RevealCell(TVekScreen& screen, const core::TVekGraphic& picture, const TVekLayer& layer,
                 const core::VekDrawState& step) {
    int32_t x = step.X, width = step.Width;
    if (width < 1 || step.LineHeight < 2) return QRect();
    if (width == 1) {
        x = step.X > 0 ? step.X - 1 : step.X;
        width = 2;
    }
    const int64_t left = int64_t{layer.Left} + x, top = int64_t{layer.Top} + step.Y;
    // Only one column or row on the screen would make the blit run to the edge; it is skipped.
    if (left >= screen.Width || top >= screen.Height || left + width <= 1 || top + step.LineHeight <= 1) return QRect();
    screen.BlitToLayerImage(picture, int(left), int(top), width, step.LineHeight, x, step.Y);
    return QRect(int(left), int(top), width, step.LineHeight);
}

}  // namespace

void TScreenControl::ShowWaitMark(const std::string& pictureName, int32_t x, int32_t bottom) {
    TVekScreen* screen = ScreenOf(0);
    if (!screen) return;
    // A mark found nowhere shows the new picture's white default rather than stopping the play.
    core::TVekGraphic picture;
    if (AccessControl) AccessControl->LoadImage(pictureName, picture);
    auto item = std::make_unique<TDynamicLayerList>();
    TDLProperty& p = item->Property;
    p.AttrID = kAttrWaitMark;
    p.Left = x;
    p.Top = Place(int64_t{bottom} - picture.GetHeight());
    p.ActiveArea = daNone;
    p.Image.FileName = "_keywait_char.png";  // the name both marks carry
    p.Image.AnimeCount = 2;
    p.Image.DivideCount = 1;
    p.Image.AnimeType = atRepeat;
    p.AnimeIndex = 0;
    p.FocusIndex = 0;
    if (!item->SetImage(&picture)) return;
    AddDynamicLayer(0, std::move(item));
    screen->RefreshOverlayChanges();
}

int TScreenControl::DrawMessageStep(int32_t index, const std::string& layerName) {
    TVekScreen* screen = ScreenOf(index);
    if (!screen || !AccessControl) return 0;
    TVekLayer* layer = FindLayer(index, layerName);
    if (!layer) return 0;
    TZorbelProcess& process = *AccessControl->Process;
    // From here the revealed characters live in the layer composite only; a Compose with the
    // layer shown would draw the whole text at once.
    layer->Visible = false;
    core::TVekGraphic& picture = *layer->Image;
    for (;;) {
        const core::VekDrawState step = picture.NextDrawStep();
        switch (step.code) {
            case core::vsChar: {
                const QRect cell = RevealCell(*screen, picture, *layer, step);
                if (MessageMode == MessageEffect) {
                    screen->ComposeOverlays(cell);
                    screen->PresentChanges();
                }
                process.StartMessageWait();
                process.SetWaitCancelTimer(step.Delay);
                break;
            }
            case core::vsKeyMarkOn:
            case core::vsPageMarkOn:
                // Right of the last character, standing on the line's bottom.
                ShowWaitMark(step.code == core::vsKeyMarkOn ? "_keywait_char.png" : "_pagewait_char.png",
                             Place(int64_t{layer->Left} + step.X + step.Width),
                             Place(int64_t{layer->Top} + step.Y + step.LineHeight));
                break;
            case core::vsKeyMarkOff:
            case core::vsPageMarkOff:
                ClearDynamicLayers(index, kAttrWaitMark);
                break;
            case core::vsKeyWait:
            case core::vsPageWait:
                process.StartMessageWait();
                process.SetWaitCancelAnykeyClick();
                if (step.value > 0) process.SetWaitCancelTimer(step.value);
                return 1;
            case core::vsTimedWait:
                if (step.value > 0) {
                    process.StartMessageWait();
                    process.SetWaitCancelTimer(step.value);
                }
                return 1;
            case core::vsNextPage:
                // The rest of the text, with the tags that carry its style over, from the top
                // of a cleared picture.
                picture.RenderTextInPlace();
                if (!LaidOutALine(picture)) picture.ResetSteps();  // what cannot be shown ends here
                screen->Compose();
                screen->Present();
                return 1;
            case core::vsEnd:
                layer->Visible = true;
                screen->Compose();
                screen->Present();
                return 0;
            default:
                return 0;
        }
    }
}

}  // namespace player
