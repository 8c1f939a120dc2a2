// The main window's message command and the main loop's part of the message display.
#include "core/cmd_keys.h"
#include "platform/bitmap.h"
#include "player/Rtm_main.h"

namespace player {

namespace keys = core::cmdkeys;

namespace {

// A size no picture can take would leave the layer's old picture to write the text into; it
// takes the window's size instead, as a missing one does.
void BoundArea(int32_t& width, int32_t& height, const TZorbelWindow& window) {
    if (width < 1 || width > plat::kMaxPictureSide) width = window.ImageWidth;
    if (height < 1 || height > plat::kMaxPictureSide) height = window.ImageHeight;
    if (!plat::IsSanePictureSize(width, height)) {
        width = window.ImageWidth;
        height = window.ImageHeight;
    }
}

}  // namespace

int TfrmMain::ExecMessageDraw(const core::TZorbelCommand& command) {
    namespace md = keys::MessageDraw;
    TScreenControl& screen = *ScreenControl;
    const std::string source = command.ReadString(md::Text, md::TextDefault);
    const std::string layerName = command.ReadString(md::Layer, md::LayerDefault());
    const std::string effect = command.ReadString(md::Effect, md::EffectDefault);
    const bool move = command.ReadBool(md::LayerMove, md::LayerMoveDefault);
    int32_t left = 0, top = 0, width = 0, height = 0;
    if (move) {
        left = command.ReadInteger(md::AreaLeft, md::AreaDefault);
        top = command.ReadInteger(md::AreaTop, md::AreaDefault);
        width = command.ReadInteger(md::AreaWidth, md::AreaDefault);
        height = command.ReadInteger(md::AreaHeight, md::AreaDefault);
    }
    // Every message first takes the standard message layer away, whichever layer it goes to.
    if (screen.IsLayerVisible(0, keys::TextLayerName())) screen.SetLayerVisible(0, keys::TextLayerName(), false);
    bool parseError = false;
    const std::string text = AccessControl->Variables->ExpandMessage(source, parseError);
    const TZorbelWindow* window = screen.GetWindow(0);
    if (!window || !window->Screen) return 1;
    BoundArea(width, height, *window);
    // A missing layer is reported once; there is nothing to show the text in.
    TVekLayer* layer = screen.FindLayer(0, layerName);
    if (!layer) return 1;
    if (move || layerName == keys::TextLayerName()) {
        screen.ResizeLayerImage(0, layerName, left, top, width, height);
        layer->Left = left;
        layer->Top = top;
        layer->Width = width;
        layer->Height = height;
    }
    screen.DrawTextToLayer(text, *layer);
    if (LegacyMode && layerName == keys::BackgroundLayerName()) screen.MergeIntoBase(0);
    if (effect == md::EffectNone) {
        layer->Visible = true;
        screen.Compose(0);
        screen.Present(0);
        return 1;
    }
    // The layer's old text leaves the screen; the reveal brings the new one.
    layer->Visible = false;
    screen.Compose(0);
    screen.Present(0);
    layer->Visible = true;
    AccessControl->Process->StartMessageEffect(0, layerName);
    return 1;
}

void TfrmMain::StepMessage() {
    TZorbelProcess& process = *AccessControl->Process;
    if (!process.IsMessageEffectActive()) return;
    if (ScreenControl->DrawMessageStep(0, process.LayerName) != 0) return;
    process.EndMessageEffect();
    ScreenControl->Compose(0);
    ScreenControl->Present(0);
}

}  // namespace player
