#include "player/Rtm_main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QTimer>
#include <ctime>

#include "core/head_keys.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/qtext.h"
#include "platform/services.h"

// The player's resources (the selection cursor) sit in a static library, where nothing would
// pull them in unless they are registered by name.
static void InitPlayerResources() { Q_INIT_RESOURCE(player); }

namespace player {

namespace head = core::headkeys;

namespace {

constexpr char kLibraryName[] = "zorbelplay.zml";

}  // namespace

TfrmMain::TfrmMain(const std::filesystem::path& fileName, const std::filesystem::path& programFolder, TProgramSelf self)
    : programFolder_(programFolder.empty() ? plat::ApplicationDir() : programFolder), self_(self) {
    if (self_.File.empty()) self_.File = plat::HostPathFromQ(QCoreApplication::applicationFilePath());
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quillery 3 Runtime"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Overlay items take the focus under the pointer without a button held.
    setMouseTracking(true);
    MainTimer = new QTimer(this);
    MainTimer->setObjectName(QStringLiteral("MainTimer"));
    MainTimer->setInterval(200);
    connect(MainTimer, &QTimer::timeout, this, [this] { MainTimerTimer(); });
    FormCreate(fileName);
}

TfrmMain::~TfrmMain() { FormDestroy(); }

void TfrmMain::FormCreate(const std::filesystem::path& fileName) {
    AccessControl = std::make_unique<TZorbelAccessControl>();
    AccessControl->ProgramFolder = programFolder_;
    AccessControl->ProgramFile = self_.File;
    ScreenControl = std::make_unique<TScreenControl>();
    ScreenControl->AccessControl = AccessControl.get();
    MusicCtrl = std::make_unique<TMusicCtrl>();
    SaveSystem = std::make_unique<TSaveSystem>();
    SaveSystem->AccessControl = AccessControl.get();
    SaveSystem->FScreenControl = ScreenControl.get();
    SaveSystem->MusicCtrl = MusicCtrl.get();
    SaveSystem->OnReport = [this](const std::string& note) {
        if (DebugInfo) DebugInfo->Report(note);
    };
    FileName = fileName.empty() ? DefaultWork(self_.File) : fileName;
    if (!AccessControl->Open(FileName)) return;
    // A self-running package is one file: without a library beside it, the built-in one serves.
    const std::filesystem::path library = programFolder_ / kLibraryName;
    const bool useBuiltIn = !self_.Library.empty() && !plat::FileExists(library);
    if (!(useBuiltIn ? AccessControl->OpenBuiltInLibrary(self_.Library) : AccessControl->OpenLibrary(library))) {
        plat::Dialogs().MessageDlg(plat::J("Zorbelライブラリが開けません\r\nCan't open - \"") + kLibraryName + "\"",
                                   plat::MsgKind::Error, plat::mbOK);
        return;
    }
    AccessControl->Call("_system", "_init");
    InitPlayerResources();
    const QPixmap cursor(QStringLiteral(":/player/select_cursor.png"));
    if (!cursor.isNull()) SelectCursor = QCursor(cursor, 12, 2);  // the fingertip
}

void TfrmMain::FormShow() {
    if (!FirstShow) return;
    FirstShow = false;
    InitScreen();
    LoadSettings();
}

void TfrmMain::InitScreen() {
    ScreenControl->InitWindows();
    // Only the size: the font check waits until something asks for the window's font.
    const TZorbelWindow* window = &ScreenControl->Windows[0];
    setFixedSize(window->ImageWidth, window->ImageHeight);
    shown_ = QImage(window->ImageWidth, window->ImageHeight, QImage::Format_RGB32);
    shown_.fill(Qt::white);
    ScreenControl->SetCanvas(this, 0);
    ScreenReady = true;
}

void TfrmMain::LoadSettings() {
    core::TZorbelFile& file = *AccessControl->ZorbelFile;
    LegacyMode = file.ReadBool(head::kZorbel, head::kLegacyMode, false);
    if (!AccessControl->DataFolder.empty()) SaveSystem->LoadSystemSettings(AccessControl->DataFile(kSettingsFile));
    PlaceWindow(AccessControl->WindowLeft, AccessControl->WindowTop);
    if (file.ReadInteger(head::kZorbel, head::kDebugMode, 0) != 1) return;
    DebugInfo = std::make_unique<TfrmDebugInfo>(this);
    DebugInfo->AccessControl = AccessControl.get();
    DebugInfo->ScreenControl = ScreenControl.get();
    DebugInfo->move(file.ReadInteger(head::kZorbel, head::kImageWidth, head::kImageWidthDefault) + x() + 32, y());
    DebugInfo->show();
}

void TfrmMain::AppActivate() {
    if (!FirstActivation) return;
    FirstActivation = false;
    ShowOpening();
    // A work that could not be opened never starts its interpreter.
    if (!plat::Terminated()) MainTimer->start();
}

void TfrmMain::ShowOpening() {
    core::TZorbelFile& file = *AccessControl->ZorbelFile;
    setWindowTitle(plat::ToQ(file.ReadString(head::kZorbel, head::kTitle, "")));
    if (!ScreenReady) return;
    const std::string opening = file.ReadString(head::kZorbel, head::kOpening, "");
    // The background layer starts hidden; the opening picture is there to be seen.
    if (!opening.empty() && opening != head::kDefaultFileWord &&
        ScreenControl->LoadLayerImage(0, plat::J("背景レイヤー"), opening, false, false))
        ScreenControl->SetLayerVisible(0, plat::J("背景レイヤー"), true);
    ScreenControl->Compose(0);
    ScreenControl->Present(0);
}

void TfrmMain::SaveSettings() {
    AccessControl->WindowLeft = x();
    AccessControl->WindowTop = y();
    // A data folder that does not exist gets no settings file.
    if (AccessControl->DataFolder.empty() || !plat::DirectoryExists(AccessControl->DataFolder)) return;
    const std::filesystem::path path = AccessControl->DataFile(kSettingsFile);
    if (path.empty()) {
        SaveSystem->ReportFailure(plat::EFCreateError(
            plat::ShownPath(AccessControl->DataFolder / kSettingsFile) +
            plat::ToQ(plat::J("：この場所は作品のフォルダの外にあるため、設定を保存しません"))));
        return;
    }
    plat::Guarded([&] { SaveSystem->SaveSystemSettings(path); });
}

void TfrmMain::FormClose() {
    if (closeWritten_ || !AccessControl) return;
    closeWritten_ = true;
    MainTimer->stop();
    LeaveFullScreen();
    SaveSettings();
    // A file open for writing is finished.
    plat::Guarded([&] { SaveSystem->Close(); });
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmMain::FormDestroy() {
    if (!AccessControl) return;
    FormClose();
    AccessControl->CloseLibrary();
    AccessControl->CloseDocument();
    DebugInfo.reset();
    SaveSystem.reset();
    MusicCtrl.reset();
    ScreenControl.reset();
    AccessControl.reset();
}

void TfrmMain::DrawPicture(const core::TVekGraphic& picture) {
    if (!picture.Image) return;
    picture.Image->CopyOpaqueTo(shown_);
    ++framesShown_;
    update();
    if (OnFrameShown) OnFrameShown();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
    // Without a window manager the window may never be activated: the play starts anyway once
    // the event loop runs.
    QTimer::singleShot(0, this, [this] { AppActivate(); });
}

bool TfrmMain::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) AppActivate();
    return QWidget::event(event);
}

QRect TfrmMain::PictureArea() const {
    if (!FullScreen || shown_.isNull()) return QRect(QPoint(0, 0), shown_.size());
    // The picture keeps its shape, centred on the screen; the display mode itself never changes.
    const QSize fitted = shown_.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QPoint TfrmMain::ToPicture(const QPoint& point) const {
    const QRect area = PictureArea();
    if (area.isEmpty() || area.size() == shown_.size()) return point - area.topLeft();
    return QPoint((point.x() - area.left()) * shown_.width() / area.width(),
                  (point.y() - area.top()) * shown_.height() / area.height());
}

void TfrmMain::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = PictureArea();
    if (area.size() == shown_.size()) {
        // Only what was asked to be painted: a revealed character repaints its own cell.
        const QRect part = event->rect() & area;
        painter.drawImage(part.topLeft(), shown_, part.translated(-area.topLeft()));
        return;
    }
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, shown_);
}

}  // namespace player
