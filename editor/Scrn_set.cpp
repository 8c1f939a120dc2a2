#include "editor/Scrn_set.h"

#include <algorithm>

#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"

namespace editor {

TfrmScreenSet* frmScreenSet = nullptr;

namespace {

struct TWindowBlock {
    const char* head;
    int32_t width;
    int32_t height;
};

constexpr std::array<TWindowBlock, kPickerWindows> kWindowBlocks = {{
    {"Zorbel", 640, 480},
    {"MessageWindow", 520, 110},
    {"SelectWindow", 400, 110},
    {"UserWindow1", 100, 100},
    {"UserWindow2", 100, 100},
    {"UserWindow3", 100, 100},
}};

bool Resize(core::TVekGraphic& image, int32_t width, int32_t height) {
    if (image.GetWidth() == width && image.GetHeight() == height) return false;
    image.SetSize(width, height);
    return true;
}

}  // namespace

TfrmScreenSet::TfrmScreenSet(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmScreenSet"));
    setWindowTitle(QString::fromUtf8("レイヤーの配置設定"));
    ScreenImage = std::make_unique<core::TVekGraphic>();
    Picture = std::make_unique<core::TVekGraphic>();
    LayerImage = std::make_unique<core::TVekGraphic>();
    LayerImage->SetAlphaMode(core::amBlend);
    for (auto& image : WindowImages) image = std::make_unique<core::TVekGraphic>();
}

TfrmScreenSet::~TfrmScreenSet() = default;

bool TfrmScreenSet::Execute() {
    if (ZorbelCtrl == nullptr) return false;
    Prepare();
    const int result = exec();
    Changed = 1;
    return result == QDialog::Accepted;
}

void TfrmScreenSet::WindowSize(int32_t index, int32_t& width, int32_t& height) const {
    const TWindowBlock& block = kWindowBlocks[static_cast<size_t>(index)];
    width = block.width;
    height = block.height;
    if (ZorbelCtrl == nullptr || !ZorbelCtrl->File) return;
    width = ZorbelCtrl->File->ReadInteger(block.head, "ImageWidth", block.width);
    height = ZorbelCtrl->File->ReadInteger(block.head, "ImageHeight", block.height);
}

void TfrmScreenSet::Prepare() {
    if (WindowIndex < 0 || WindowIndex >= kPickerWindows) WindowIndex = 0;
    int32_t width = 0;
    int32_t height = 0;
    WindowSize(WindowIndex, width, height);
    Resize(*ScreenImage, width, height);
    Resize(*LayerImage, width, height);
    core::TVekGraphic& window = *WindowImages[static_cast<size_t>(WindowIndex)];
    if (Resize(window, width, height)) DrawGrid(window);
    setFixedSize(ScreenImage->GetWidth(), ScreenImage->GetHeight());

    if (PictureMode == 1) {
        if (ZorbelCtrl->LoadImage(FileName, *Picture)) {
            if (AreaWidth <= 0 || AreaHeight <= 0) AutoSize = 1;
            DivideX = std::max(DivideX, 1);
            DivideY = std::max(DivideY, 1);
        } else {
            PictureMode = 2;
            Message = "Can't open file : " + FileName;
            DivideX = DivideY = 1;
        }
    } else if (PictureMode == 2) {
        DivideX = DivideY = 1;
    }
    if (!Picture->Font) Picture->Font = std::make_unique<plat::TFont>();
    Picture->Font->Name = ZorbelCtrl->File ? ZorbelCtrl->File->ReadString("Zorbel", "FontName", plat::J("ＭＳ ゴシック"))
                                           : plat::J("ＭＳ ゴシック");
    Picture->Font->Size = 16;
    Picture->Font->Color = plat::clBlack;
    Picture->Font->Style = 0;

    if (PictureMode == 1) {
        if (AreaWidth <= 0 || AreaHeight <= 0 || DivideX > 1 || DivideY > 1 || AutoSize == 1) {
            AreaWidth = Picture->GetWidth() / DivideX;
            AreaHeight = Picture->GetHeight() / DivideY;
        }
    } else if (AreaWidth <= 0 || AreaHeight <= 0) {
        AreaWidth = width - AreaLeft;
        AreaHeight = height - AreaTop;
    }
    DragLeft = DragRight = DragTop = DragBottom = DragMove = DragView = false;
    MoveStart = MoveTopLeft = MoveBottomRight = ViewStart = ViewOrigin = QPoint();
    RectTopLeft = QPoint(AreaLeft, AreaTop);
    RectBottomRight = QPoint(AreaLeft + AreaWidth, AreaTop + AreaHeight);
    Redraw();
}

void TfrmScreenSet::DrawGrid(core::TVekGraphic& image) {
    const auto onGrid = [](int n) { return (n + 1) % 10 <= 1; };
    for (int y = 0; y < image.GetHeight(); ++y) {
        if (!onGrid(y)) continue;
        for (int x = 0; x < image.GetWidth(); ++x)
            if (onGrid(x)) image.FillRect(x, y, 1, 1, 0xAAAAAA);
    }
}

void TfrmScreenSet::GetCellSize(int32_t& width, int32_t& height) const {
    if (PictureMode == 1) {
        width = Picture->GetWidth() / std::max(DivideX, 1);
        height = Picture->GetHeight() / std::max(DivideY, 1);
    } else {
        width = ScreenImage->GetWidth();
        height = ScreenImage->GetHeight();
    }
}

void TfrmScreenSet::Clamp() {
    int32_t pw = 0;
    int32_t ph = 0;
    GetCellSize(pw, ph);
    const int32_t width = ScreenImage->GetWidth();
    const int32_t height = ScreenImage->GetHeight();
    QPoint& tl = RectTopLeft;
    QPoint& br = RectBottomRight;
    if (AutoSize == 1) br = QPoint(tl.x() + pw, tl.y() + ph);
    if (tl.x() < 0) {
        tl.setX(0);
        br.setX(AreaWidth);
    }
    if (tl.y() < 0) {
        tl.setY(0);
        br.setY(AreaHeight);
    }
    if (br.x() > width) {
        br.setX(width);
        tl.setX(std::max(width - AreaWidth, 0));
    }
    if (br.y() > height) {
        br.setY(height);
        tl.setY(std::max(height - AreaHeight, 0));
    }
    if (ViewDrag == 1) {
        ViewLeft = std::max(ViewLeft, 0);
        ViewTop = std::max(ViewTop, 0);
        if (pw - ViewLeft < br.x() - tl.x()) ViewLeft = tl.x() + pw - br.x();
        if (ph - ViewTop < br.y() - tl.y()) ViewTop = tl.y() + ph - br.y();
    } else {
        ViewLeft = 0;
        ViewTop = 0;
    }
}

void TfrmScreenSet::Redraw() {
    if (PictureMode == 0) return;
    const core::TVekGraphic& window0 = *WindowImages[0];
    ScreenImage->FillRect(0, 0, window0.GetWidth(), window0.GetHeight(), plat::clWhite);
    window0.BlendBlit(*ScreenImage, 0, 0, window0.GetWidth(), window0.GetHeight(), 0, 0, 128);
    if (PictureMode == 1) {
        Picture->Blit(*ScreenImage, AreaLeft, AreaTop, AreaWidth, AreaHeight, ViewLeft, ViewTop);
    } else {
        Picture->Text = Message;
        Picture->RenderTextFit(std::max(AreaWidth, 10), AreaHeight);
        Picture->Blit(*ScreenImage, AreaLeft, AreaTop, Picture->GetWidth(), AreaHeight, 0, 0);
    }
    update();
}

void TfrmScreenSet::ApplyChanges() {
    if (Changed != 1) return;
    Changed = 0;
    Picture->Blit(*LayerImage, AreaLeft, AreaTop, AreaWidth, AreaHeight, ViewLeft, ViewTop);
    core::TVekGraphic& window0 = *WindowImages[0];
    window0.FillRect(0, 0, window0.GetWidth(), window0.GetHeight(), plat::clWhite);
    LayerImage->Blit(window0, 0, 0, LayerImage->GetWidth(), LayerImage->GetHeight(), 0, 0);
    DrawGrid(*WindowImages[static_cast<size_t>(WindowIndex)]);
}

}  // namespace editor
