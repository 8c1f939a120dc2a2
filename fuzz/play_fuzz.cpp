// links: zplayer zplatform_testing zbuiltinlibrary
// Plays a fuzzed work through the player's interpreter, headless: the work's commands run on a
// fake clock with fake media and scripted boxes, beside the bundled sample's pictures, sounds
// and the player library, and input from the fuzzer's bytes reaches the play between ticks.
// Whatever a work holds, the play must never crash, hang, allocate without bound or leave the
// run loop's re-entry guard set, and a full save loaded at once must give back the play it was
// made from.
//
// An input is a document, then (after the first NUL byte, which ends a document's text anyway)
// an input script: one byte per action (see Act), some taking the next bytes as operands.
// After the script, a plain user plays on: clicks end waits, Down and Return take choices,
// sounds end and timed waits run out, until the play ends or the budget is spent.
//
// Bounds: every pump (one per command step, one per poll of a sound wait), every wait for a
// deadline and every picture shown is counted, and the play is told to terminate when a count
// (or, last, its processor time) runs out: loops in the work end there, and a wait of ten hours
// only moves the fake clock.
//
// Most mutations keep the document well formed and change its commands: a parameter's value
// or key, whole commands taken from the command table, new pages reached by a move or a call,
// a few head keys, or the script; now and then the bytes are mutated plainly.
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/cmd_keys.h"
#include "core/cmd_obj.h"
#include "core/head_keys.h"
#include "data/library/builtin_library.h"
#include "platform/bitmap.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/testing/doubles.h"
#include "player/Dyna_lay.h"
#include "player/Rtm_main.h"
#include "fuzz/scratch.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fs = std::filesystem;
namespace keys = core::cmdkeys;

namespace {

// ---------------------------------------------------------------- budgets

constexpr int kMaxPumps = 400;
constexpr int kMaxWaits = 400;
// Pictures shown cost their size: a play may show this many screens of pixels, in 10 to 50 frames.
constexpr int64_t kMaxPixelsShown = int64_t{640} * 480 * 3;
constexpr int kMinFrames = 10, kMaxFrames = 50;
// A larger screen is not played: its cost is the size of its pictures, not its commands.
constexpr int64_t kMaxScreenPixels = int64_t{640} * 480;
constexpr size_t kMaxScript = 200;
constexpr int kPlainTicks = 20;
constexpr int kSoundPolls = 3;  // polls of a sound wait before the sound ends
// The last bound, for what the counts above do not see (a choice of a thousand characters drawn
// again and again): processor time, checked wherever a count is.
constexpr std::clock_t kMaxCpu = CLOCKS_PER_SEC * 3 / 2;
constexpr char kSaveName[] = "fuzz.sav";

// ---------------------------------------------------------------- the work's folder

fs::path SampleFolder() {
    const char* samples = std::getenv("ZORBEL_SAMPLES");
    if (samples && *samples) return fs::path(samples) / "sample";
    return fs::path(__FILE__).parent_path().parent_path() / "samples" / "sample";
}

struct Folder {
    fs::path root;
    fs::path work;
    fs::path data;

    Folder() {
        root = fuzzing::ScratchPath("play_fuzz");
        std::error_code error;
        fs::remove_all(root, error);
        fs::create_directories(root, error);
        for (const auto& entry : fs::directory_iterator(SampleFolder(), error)) {
            const fs::path& from = entry.path();
            if (!entry.is_regular_file() || from.extension() == ".zf3") continue;
            // The PNG pictures at an eighth of their size, as the seeds' screens are: every pass over
            // a picture's pixels costs, and a small one keeps a play short.
            const QImage picture = from.extension() == ".png" ? QImage(QString::fromStdString(from.string())) : QImage();
            if (!picture.isNull())
                picture.scaled(std::max(1, picture.width() / 8), std::max(1, picture.height() / 8))
                    .save(QString::fromStdString((root / from.filename()).string()), "PNG");
            else
                fs::copy_file(from, root / from.filename());
        }
        if (error || !fs::exists(root / "bg_hill.png")) {
            std::fprintf(stderr, "play_fuzz: the sample work is missing (set ZORBEL_SAMPLES)\n");
            std::abort();
        }
        const auto library = library::BuiltInLibrary();
        std::ofstream(root / "zorbelplay.zml", std::ios::binary)
            .write(reinterpret_cast<const char*>(library.data()), static_cast<std::streamsize>(library.size()));
        work = root / "story.zf3";
        data = root / "story";
    }
    ~Folder() {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

Folder& TheFolder() {
    static int argc = 1;
    static char name[] = "play_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        return new QApplication(argc, argv);
    }();
    (void)app;
    static Folder folder;
    return folder;
}

// ---------------------------------------------------------------- one play

struct Play {
    plat::FakeClock clock{1000};
    plat::FakePump pump;
    plat::ScriptedDialogs dialogs;
    plat::FakeMedia media;
    plat::FakeDisplay display;
    plat::SeededRandom random{7};
    plat::FixedDateTime date{2024, 2, 29, 23, 59, 58};
    plat::MemorySettings settings;
    plat::FakeProcessStarter starter;
    int frames = 0;
    int maxFrames = kMaxFrames;
    const std::clock_t start = std::clock();
    std::unique_ptr<player::TfrmMain> form;

    Play() {
        pump.onPump = [this] {
            Bound(pump.pumps > kMaxPumps);
            // A sound waited for ends after a few polls.
            if (pump.pumps % kSoundPolls == 0) media.Finish(plat::MediaUse::Sound);
        };
        clock.onWait = [this](uint32_t) { Bound(clock.waits.size() > kMaxWaits); };
    }

    // Tells the play to end when a count has run out, or the time.
    void Bound(bool spent) {
        if (spent || std::clock() - start > kMaxCpu) pump.terminated = true;
    }
    ~Play() { form.reset(); }  // before the doubles it uses

    bool Over() const { return pump.terminated || !form || !form->AccessControl; }

    void Tick() {
        Bound(false);
        if (Over()) return;
        form->MainTimerTimer();
        if (form->Running) {
            std::fprintf(stderr, "the run loop kept its re-entry guard after a tick\n");
            std::abort();
        }
        clock.Advance(200);
    }

    player::TZorbelProcess& Process() { return *form->AccessControl->Process; }

    // The overlay items of window 0, newest first.
    std::vector<const player::TDynamicLayerList*> Items() {
        std::vector<const player::TDynamicLayerList*> items;
        const player::TDynamicLayer* layer = form->ScreenControl->GetDynamicLayer(0);
        for (const player::TDynamicLayerList* item = layer ? layer->GetFirst() : nullptr; item && items.size() < 64;
             item = item->Next.get())
            items.push_back(item);
        return items;
    }

    // What a full save keeps and its load puts back, as text: the variables, window 0's layers
    // and overlay items, and the music.
    std::string SavedState() {
        const player::TZorbelAccessControl& ac = *form->AccessControl;
        std::string state = ac.Variables->ValueList->Text() + ac.Variables->TextList->Text();
        const player::TMusicCtrl& music = *form->MusicCtrl;
        state += music.MusicName + "|" + std::to_string(music.MusicPlaying) + "|" + std::to_string(music.LoopCount) +
                 "|" + std::to_string(music.MusicVolume) + "|" + std::to_string(music.SoundVolume) + "\n";
        const player::TZorbelWindow* window = form->ScreenControl->GetWindow(0);
        if (!window || !window->Screen) return state;
        const player::TVekScreen& screen = *window->Screen;
        // A layer that was never given a size takes the window's when its text is drawn, as a load
        // draws it.
        const auto size = [](int32_t size, int32_t window) { return std::to_string(size > 0 ? size : window); };
        for (int32_t i = 0; i < screen.GetLayerCount(); ++i) {
            const player::TVekLayer& l = *screen.GetLayer(i);
            state += l.Name + "|" + l.FileName + "|" + std::to_string(l.Visible) + "|" + std::to_string(l.Left) + "," +
                     std::to_string(l.Top) + "," + size(l.Width, window->ImageWidth) + "," +
                     size(l.Height, window->ImageHeight) + "," + std::to_string(l.ViewLeft) + "," +
                     std::to_string(l.ViewTop) + "\n";
        }
        for (const player::TDynamicLayerList* item : Items()) {
            const player::TDLProperty& p = item->Property;
            state += std::to_string(p.AttrID) + "|" + std::to_string(p.Left) + "," + std::to_string(p.Top) + "," +
                     std::to_string(p.Width) + "," + std::to_string(p.Height) + "|" + p.Image.FileName + "|" +
                     p.Text.Text + "|" + p.Clickable.BookName + "|" + p.Clickable.PageName + "\n";
        }
        return state;
    }

    // A full save, and when it was written, its load at once: the play must come back as it was.
    void SaveAndLoad() {
        player::TZorbelAccessControl& ac = *form->AccessControl;
        const fs::path path = ac.DataFile(kSaveName);
        if (path.empty() || !form->SaveSystem->AutoSave(path)) return;
        const std::string before = SavedState();
        if (form->SaveSystem->AutoLoad(path) && SavedState() != before) {
            std::fprintf(stderr, "a full save loaded at once changed the play:\n--- saved\n%s--- loaded\n%s",
                         before.c_str(), SavedState().c_str());
            std::abort();
        }
    }

    void SaveCtrl(const char* what) {
        core::TZorbelCommand command;
        command.Type = core::ctSaveCtrl;
        command.WriteString(keys::SaveCtrl::Command, what);
        command.WriteString(keys::SaveCtrl::FileName, kSaveName);
        form->ExecSaveCtrl(command);
    }

    // Runs out a timed wait at once, so that a long one costs nothing.
    void RunOutTimer() {
        player::TZorbelProcess& process = Process();
        if (process.Timer)
            clock.now = process.WaitStart + static_cast<uint32_t>(process.WaitTime) + 1;
        else
            clock.Advance(1000);
    }

    // One action of the script at data[at]; the index of the next action.
    size_t Act(const uint8_t* data, size_t size, size_t at) {
        const auto operand = [&](size_t k) -> uint8_t { return at + k < size ? data[at + k] : 0; };
        const uint8_t op = data[at];
        const player::TZorbelWindow* window = form->ScreenControl->GetWindow(0);
        const int width = window ? window->ImageWidth : 640, height = window ? window->ImageHeight : 480;
        switch (op % 16) {
            case 0: case 1: case 2: break;  // a tick alone
            case 3: form->FormMouseDown(Qt::LeftButton); break;
            case 4: form->FormMouseDown(Qt::LeftButton, operand(1) * width / 256, operand(2) * height / 256); return at + 3;
            case 5: form->FormMouseMove(operand(1) * width / 256, operand(2) * height / 256); return at + 3;
            case 6: {  // a click in the middle of an overlay item
                const auto items = Items();
                if (!items.empty()) {
                    const player::TDLProperty& p = items[operand(1) % items.size()]->Property;
                    const auto middle = [](int32_t start, int32_t length) {
                        return static_cast<int>(std::clamp<int64_t>(int64_t{start} + length / 2, INT32_MIN, INT32_MAX));
                    };
                    form->FormMouseDown(Qt::LeftButton, middle(p.Left, p.Width), middle(p.Top, p.Height));
                }
                return at + 2;
            }
            case 7: form->FormKeyDown(Qt::Key_Return); break;
            case 8: form->FormKeyDown(Qt::Key_Space); break;
            case 9: form->FormKeyDown(Qt::Key_Up); break;
            case 10: form->FormKeyDown(Qt::Key_Down); break;
            case 11: clock.Advance(operand(1) * 250u); return at + 2;
            case 12:
                if (operand(1) & 1)
                    SaveAndLoad();
                else
                    SaveCtrl(keys::SaveCtrl::CommandAutoSave);
                return at + 2;
            case 13: SaveCtrl(keys::SaveCtrl::CommandAutoLoad); break;
            case 14: {  // the next box's answer; an input box gets up to 8 bytes of text
                static constexpr int kAnswers[] = {plat::mrOk, plat::mrCancel, plat::mrYes, plat::mrNo, plat::mrAbort,
                                                   plat::mrIgnore};
                const size_t start = at + 3;
                const size_t length = start < size ? std::min<size_t>(operand(2) % 9, size - start) : 0;
                dialogs.Queue(kAnswers[operand(1) % 6],
                              length ? std::string(reinterpret_cast<const char*>(data) + start, length) : std::string());
                return start + length;
            }
            case 15:
                media.Finish(operand(1) & 1 ? plat::MediaUse::Music : plat::MediaUse::Sound);
                if (operand(1) & 2) RunOutTimer();
                return at + 2;
        }
        return at + 1;
    }

    // What a patient user does: click a wait away, take a choice, let time pass.
    void PlainInput(int tick) {
        player::TZorbelProcess& process = Process();
        if (tick % 7 == 6) media.Finish(plat::MediaUse::Music);
        if (process.IsAnykeyClick()) {
            form->FormMouseDown(Qt::LeftButton);
        } else if (process.GetClickMode() != 0 && !Items().empty()) {
            form->FormKeyDown(Qt::Key_Down);
            form->FormKeyDown(Qt::Key_Return);
        } else if (tick % 3 == 2) {
            RunOutTimer();
        }
    }
};

// The screens of the work's windows in pixels, window 0 first, as the player will size them.
std::vector<int64_t> Screens(const player::TScreenControl& screen) {
    std::vector<int64_t> screens;
    for (int32_t index = 0; index < player::kWindowCount; ++index) {
        const auto [width, height] = screen.ImageSizeOf(index);
        screens.push_back(int64_t{width} * height);
    }
    return screens;
}

void Run(const uint8_t* data, size_t size) {
    Folder& folder = TheFolder();
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t documentSize = end ? static_cast<size_t>(end - data) : size;
    {
        std::ofstream out(folder.work, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(documentSize));
    }
    // Each play starts with an empty data folder: no save or settings of an earlier input.
    std::error_code error;
    fs::remove_all(folder.data, error);
    fs::create_directories(folder.data, error);

    Play play;
    // Each event runs as the program's event guard runs it: an error that leaves it is shown.
    plat::Guarded([&] {
        play.form = std::make_unique<player::TfrmMain>(folder.work, folder.root,
                                                       player::TProgramSelf{folder.root / "zorbelplay", {}});
    });
    if (play.Over()) return;
    const std::vector<int64_t> screens = Screens(*play.form->ScreenControl);
    if (*std::max_element(screens.begin(), screens.end()) > kMaxScreenPixels) return;
    play.maxFrames =
        static_cast<int>(std::clamp<int64_t>(kMaxPixelsShown / std::max<int64_t>(screens[0], 1), kMinFrames, kMaxFrames));
    play.form->OnFrameShown = [&play] { play.Bound(++play.frames > play.maxFrames); };
    plat::Guarded([&] {
        play.form->FormShow();
        play.form->AppActivate();
    });
    // The fuzzer's loop ticks; the real timer must not tick as well.
    play.form->MainTimer->stop();

    const uint8_t* script = end ? end + 1 : data + size;
    const size_t scriptSize = std::min(kMaxScript, static_cast<size_t>(data + size - script));
    for (size_t at = 0; at < scriptSize && !play.Over();) {
        const size_t next = at + 1;
        plat::Guarded([&] { at = play.Act(script, scriptSize, at); });
        at = std::max(at, next);
        plat::Guarded([&] { play.Tick(); });
    }
    for (int tick = 0; tick < kPlainTicks && !play.Over(); ++tick) {
        plat::Guarded([&] { play.PlainInput(tick); });
        plat::Guarded([&] { play.Tick(); });
    }
}

// ---------------------------------------------------------------- the mutator

enum class Kind { Text, Int, Operand, Bool, Word, Picture, Sound, Book, Page, Layer, ValueVar, TextVar, SaveFile };

struct KeyRule {
    std::string key;
    Kind kind;
    std::vector<std::string> words;
};

struct CommandRule {
    int32_t type;
    std::vector<KeyRule> keys;
};

template <size_t N>
std::vector<std::string> Words(const std::array<const char*, N>& words) {
    return {words.begin(), words.end()};
}

// Every command with the keys the player reads, from the command table of the core.
const std::vector<CommandRule>& Commands() {
    static const std::vector<CommandRule> commands = [] {
        namespace k = keys;
        std::vector<CommandRule> c;
        c.push_back({core::ctRem, {{k::Rem::Text, Kind::Text, {}}}});
        c.push_back({core::ctIf,
                     {{k::If::VariableType, Kind::Word, Words(k::If::VariableTypeWords)},
                      {k::If::Compare, Kind::Word, {"Equal", "Unequal", "Up", "Down", "UpEqual", "DownEqual", "in"}},
                      {k::If::Variable1, Kind::Operand, {}},
                      {k::If::Variable2, Kind::Operand, {}}}});
        c.push_back({core::ctElse, {}});
        c.push_back({core::ctEndif, {}});
        c.push_back({core::ctMessageDraw,
                     {{k::MessageDraw::Text, Kind::Text, {}},
                      {k::MessageDraw::Layer, Kind::Layer, {}},
                      {k::MessageDraw::Effect, Kind::Word, Words(k::MessageDraw::EffectWords)},
                      {k::MessageDraw::LayerMove, Kind::Bool, {}},
                      {k::MessageDraw::AreaLeft, Kind::Int, {}},
                      {k::MessageDraw::AreaTop, Kind::Int, {}},
                      {k::MessageDraw::AreaWidth, Kind::Int, {}},
                      {k::MessageDraw::AreaHeight, Kind::Int, {}}}});
        c.push_back({core::ctGraphicDraw,
                     {{k::GraphicDraw::FileName, Kind::Picture, {}},
                      {k::GraphicDraw::ScrnRefresh, Kind::Bool, {}},
                      {k::GraphicDraw::EffectType, Kind::Word, Words(k::GraphicDraw::EffectTypeWords)},
                      {k::GraphicDraw::EffectAreaLimit, Kind::Bool, {}},
                      {k::GraphicDraw::Layer, Kind::Layer, {}},
                      {k::GraphicDraw::LayerMove, Kind::Bool, {}},
                      {k::GraphicDraw::AreaLeft, Kind::Int, {}},
                      {k::GraphicDraw::AreaTop, Kind::Int, {}},
                      {k::GraphicDraw::AreaWidth, Kind::Int, {}},
                      {k::GraphicDraw::AreaHeight, Kind::Int, {}},
                      {k::GraphicDraw::AutoSize, Kind::Bool, {}},
                      {k::GraphicDraw::Transparent, Kind::Bool, {}},
                      {k::GraphicDraw::Translucent, Kind::Bool, {}}}});
        c.push_back({core::ctEffect, {}});
        c.push_back({core::ctMusic, {{k::Music::FileName, Kind::Sound, {}}, {k::Music::Loop, Kind::Int, {}}}});
        c.push_back({core::ctSound,
                     {{k::Sound::FileName, Kind::Sound, {}},
                      {k::Sound::Wait, Kind::Bool, {}},
                      {k::Sound::Protect, Kind::Bool, {}}}});
        c.push_back({core::ctMusicStop, {}});
        c.push_back({core::ctValueCtrl,
                     {{k::ValueCtrl::ValueVar, Kind::ValueVar, {}},
                      {k::ValueCtrl::LeftValue, Kind::Operand, {}},
                      {k::ValueCtrl::RightValue, Kind::Operand, {}},
                      {k::ValueCtrl::Calc, Kind::Word, Words(k::ValueCtrl::CalcWords)}}});
        c.push_back({core::ctStringCtrl,
                     {{k::StringCtrl::StringVar, Kind::TextVar, {}}, {k::StringCtrl::Text, Kind::Text, {}}}});
        c.push_back({core::ctLayerCtrl,
                     {{k::LayerCtrl::Name, Kind::Layer, {}},
                      {k::LayerCtrl::ScrnRefresh, Kind::Bool, {}},
                      {k::LayerCtrl::VisibleChange, Kind::Bool, {}},
                      {k::LayerCtrl::VisibleShow, Kind::Bool, {}},
                      {k::LayerCtrl::ImageChange, Kind::Bool, {}},
                      {k::LayerCtrl::ImageFileName, Kind::Picture, {}},
                      {k::LayerCtrl::PosChange, Kind::Bool, {}},
                      {k::LayerCtrl::PosLeft, Kind::Operand, {}},
                      {k::LayerCtrl::PosTop, Kind::Operand, {}},
                      {k::LayerCtrl::SizeChange, Kind::Bool, {}},
                      {k::LayerCtrl::SizeWidth, Kind::Operand, {}},
                      {k::LayerCtrl::SizeHeight, Kind::Operand, {}},
                      {k::LayerCtrl::ViewPosChange, Kind::Bool, {}},
                      {k::LayerCtrl::ViewPosLeft, Kind::Operand, {}},
                      {k::LayerCtrl::ViewPosTop, Kind::Operand, {}}}});
        c.push_back({core::ctGraphicCtrl, {}});
        c.push_back({core::ctWait,
                     {{k::Wait::TimeBreak, Kind::Bool, {}},
                      {k::Wait::Time, Kind::Int, {}},
                      {k::Wait::InputBreak, Kind::Bool, {}},
                      {k::Wait::Input, Kind::Word, Words(k::Wait::InputWords)}}});
        CommandRule select{core::ctSelect,
                           {{k::Select::AreaImport, Kind::Bool, {}},
                            {k::Select::AreaImportLayer, Kind::Layer, {}},
                            {k::Select::AreaLeft, Kind::Int, {}},
                            {k::Select::AreaTop, Kind::Int, {}},
                            {k::Select::AreaWidth, Kind::Int, {}},
                            {k::Select::Timeout, Kind::Bool, {}},
                            {k::Select::Time, Kind::Int, {}},
                            {k::Select::TimerGauge, Kind::Bool, {}}}};
        for (int32_t n : {1, 2, 3, 4, k::Select::MaxChoices, k::Select::MaxChoices + 1}) {
            select.keys.push_back({k::Select::Text(n), Kind::Text, {}});
            select.keys.push_back({k::Select::Page(n), Kind::Page, {}});
        }
        c.push_back(select);
        c.push_back({core::ctMove, {{k::Move::BookName, Kind::Book, {}}, {k::Move::PageName, Kind::Page, {}}}});
        c.push_back({core::ctCall, {{k::Call::BookName, Kind::Book, {}}, {k::Call::PageName, Kind::Page, {}}}});
        c.push_back({core::ctReturn, {}});
        c.push_back({core::ctDynamicLayer,
                     {{k::DynamicLayer::Type, Kind::Word, Words(k::DynamicLayer::TypeWords)},
                      {k::DynamicLayer::AttrID, Kind::Int, {"0", "1", "2000", "2001", "-1"}},
                      {k::DynamicLayer::AreaLeft, Kind::Operand, {}},
                      {k::DynamicLayer::AreaTop, Kind::Operand, {}},
                      {k::DynamicLayer::AreaWidth, Kind::Operand, {}},
                      {k::DynamicLayer::AreaHeight, Kind::Operand, {}},
                      {k::DynamicLayer::ActiveMode, Kind::Word, Words(k::DynamicLayer::ActiveModeWords)},
                      {k::DynamicLayer::ScrnRefresh, Kind::Bool, {}},
                      {k::DynamicLayer::ImageFileName, Kind::Picture, {}},
                      {k::DynamicLayer::ImageAnimeCount, Kind::Int, {}},
                      {k::DynamicLayer::ImageDivideCount, Kind::Int, {}},
                      {k::DynamicLayer::ImageAnimeType, Kind::Word, Words(k::DynamicLayer::ImageAnimeTypeWords)},
                      {k::DynamicLayer::ImageIndexDisable, Kind::Int, {}},
                      {k::DynamicLayer::ImageIndexEnable, Kind::Int, {}},
                      {k::DynamicLayer::ImageIndexActive, Kind::Int, {}},
                      {k::DynamicLayer::TextText, Kind::Text, {}},
                      {k::DynamicLayer::ClickableMode, Kind::Word, Words(k::DynamicLayer::ClickableModeWords)},
                      {k::DynamicLayer::ClickableBookName, Kind::Book, {}},
                      {k::DynamicLayer::ClickablePageName, Kind::Page, {}},
                      {k::DynamicLayer::ClickableClear, Kind::Bool, {}},
                      {k::DynamicLayer::ClickableCursor, Kind::Bool, {}},
                      {k::DynamicLayer::ClickableMove, Kind::Word, Words(k::DynamicLayer::ClickableMoveWords)},
                      {k::DynamicLayer::ClickableKeepExecuteMode, Kind::Bool, {}}}});
        c.push_back({core::ctDynamicLayerClear,
                     {{k::DynamicLayerClear::AttrID, Kind::Int, {"0", "1", "2000", "2001"}},
                      {k::DynamicLayerClear::ScrnRefresh, Kind::Bool, {}}}});
        c.push_back({core::ctWindowShow, {{k::WindowShow::Window, Kind::Int, {}}, {k::WindowShow::Show, Kind::Bool, {}}}});
        c.push_back({core::ctStringInput,
                     {{k::StringInput::Caption, Kind::Text, {}},
                      {k::StringInput::Text, Kind::Text, {}},
                      {k::StringInput::StringVar, Kind::TextVar, {}}}});
        c.push_back({core::ctSaveCtrl,
                     {{k::SaveCtrl::Command, Kind::Word, Words(k::SaveCtrl::CommandWords)},
                      {k::SaveCtrl::FileName, Kind::SaveFile, {}},
                      {k::SaveCtrl::Key, Kind::Text, {"key", "System.Font", "System.MusicVolume", "clear"}},
                      {k::SaveCtrl::Value, Kind::Text, {}},
                      {k::SaveCtrl::Variable, Kind::Word, {"%v%", "$s$", "%a%", "x", ""}}}});
        c.push_back({core::ctSystem,
                     {{k::System::Command, Kind::Word, Words(k::System::CommandWords)},
                      {k::System::Volume, Kind::Int, {}}}});
        return c;
    }();
    return commands;
}

// Head keys worth changing, with what they may become.
struct HeadKey {
    const char* key;
    std::vector<std::string> values;
};
const std::vector<HeadKey>& HeadKeys() {
    namespace h = core::headkeys;
    static const std::vector<HeadKey> headKeys = {
        {h::kLegacyMode, {"0", "1"}},
        {h::kImageWidth, {"96", "160", "320", "640", "1", "0", "-1", "17", "100000"}},
        {h::kImageHeight, {"72", "120", "240", "480", "1", "0", "-1", "13", "100000"}},
        {h::kFontName, {plat::J("ＭＳ 明朝"), plat::J("ＭＳ Ｐゴシック"), "NoSuchFont", ""}},
        {h::kOpening, {"opening.png", "evening.mag", "missing.png", "Default", ""}},
        {h::kDataDirectory, {"save", "..", "../x", "/tmp", "a/b", ""}},
    };
    return headKeys;
}

const std::vector<std::string>& Pick(Kind kind) {
    static const std::vector<std::string> ints = {"0",        "1",          "-1",         "2",   "7",    "100",
                                                  "200",      "480",        "640",        "999", "1000", "65535",
                                                  "16385",    "36000000",   "2147483647", "-2147483648",
                                                  "4294967296", "",         "x",          "12a"};
    static const std::vector<std::string> texts = {
        "$s$", "%v%", "abc", "", plat::J("こんにちは、$名前$さん。<KEY>#次の行<W5>待つ<W>"),
        plat::J("<B>太字</B><I>斜体<+4>大<-8>小<*40>元<clRed>赤<0x00FF00>緑<FAST>速<SLOW>遅<NORMAL>#"),
        plat::J("長い行がページに収まらずに次のページへ続きます。") + std::string(60, 'W'),
        "<KEY><KEY><KEY>", "#####", "<", "<W99999999>", plat::J("$@曜日$ %@年% $@ScriptFile$ $@Zorbel:Title$"),
        "\x81", "\x81\x5c", std::string(120, 'a') + "<KEY>"};
    static const std::vector<std::string> bools = {"0", "1", "2", "-1", "", "x"};
    static const std::vector<std::string> pictures = {
        "bg_hill.png", "bg_night.png", "bg_room.png", "chara.png", "opening.png", "evening.mag", "_timer_gauge.png",
        "missing.png", "chime.wav", "../bg_hill.png", "/etc/passwd", "BG_HILL.PNG", "Clear", "", "story", "x.bmp"};
    static const std::vector<std::string> sounds = {"theme.mid", "chime.wav", "step.wav", "missing.wav",
                                                    "bg_hill.png", "../theme.mid", "", "THEME.MID"};
    static const std::vector<std::string> layers = {plat::J("背景レイヤー"), plat::J("テキストレイヤー"),
                                                    plat::J("キャラクター"), "", "nope"};
    static const std::vector<std::string> textVars = {"$s$", "$t$", plat::J("$名前$"), "$", "s", "%v%", "$@Zorbel:Title$"};
    static const std::vector<std::string> valueVars = {"%v%",   "%a%",           plat::J("%周回%"),  "%",
                                                       "%%",    "v",             "$s$",              "%_fullscreen%",
                                                       plat::J("%@乱数%"), plat::J("%@経過時間%")};
    static const std::vector<std::string> saves = {kSaveName, "z_save00.svi", "other.sav", "../up.sav", "/tmp/x.sav",
                                                   "sub/x.sav", "", "story.zf3"};
    static const std::vector<std::string> none;
    switch (kind) {
        case Kind::Int: return ints;
        case Kind::Operand: return ints;
        case Kind::Bool: return bools;
        case Kind::Picture: return pictures;
        case Kind::Sound: return sounds;
        case Kind::Layer: return layers;
        case Kind::TextVar: return textVars;
        case Kind::ValueVar: return valueVars;
        case Kind::SaveFile: return saves;
        case Kind::Text: return texts;
        default: return none;
    }
}

struct Document {
    std::vector<std::string> lines;
    std::string script;
    std::vector<std::string> books;
    std::vector<std::string> pages;
    std::vector<size_t> pageStarts;  // line of each page's start tag
    std::vector<size_t> keywords;    // every keyword line inside a page
    std::vector<size_t> params;      // every parameter line inside a page
    std::vector<size_t> headLines;   // every line inside a head block
};

std::string TagName(const std::string& line) {
    const size_t quote = line.find('"');
    if (quote == std::string::npos) return {};
    const size_t close = line.find('"', quote + 1);
    return line.substr(quote + 1, close == std::string::npos ? std::string::npos : close - quote - 1);
}

Document Parse(const uint8_t* data, size_t size) {
    Document doc;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const std::string text(reinterpret_cast<const char*>(data), end ? end - data : size);
    if (end) doc.script.assign(reinterpret_cast<const char*>(end + 1), data + size - end - 1);
    size_t at = 0;
    while (at <= text.size()) {
        size_t next = text.find('\n', at);
        if (next == std::string::npos) next = text.size();
        std::string line = text.substr(at, next - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (next < text.size() || !line.empty()) doc.lines.push_back(line);
        at = next + 1;
    }
    bool inPage = false, inHead = false;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const std::string& line = doc.lines[i];
        if (line.rfind("<Book=", 0) == 0) {
            doc.books.push_back(TagName(line));
        } else if (line.rfind("<Page=", 0) == 0) {
            doc.pages.push_back(TagName(line));
            doc.pageStarts.push_back(i);
            inPage = true;
        } else if (line.rfind("<Page End>", 0) == 0) {
            inPage = false;
        } else if (line.rfind("<Head=", 0) == 0) {
            inHead = true;
        } else if (line.rfind("<Head End>", 0) == 0) {
            inHead = false;
        } else if (inPage) {
            (line.rfind("@", 0) == 0 ? doc.keywords : doc.params).push_back(i);
        } else if (inHead) {
            doc.headLines.push_back(i);
        }
    }
    return doc;
}

class Mutator {
public:
    explicit Mutator(unsigned seed) : rng_(seed) {}

    size_t Below(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng_) : 0; }
    bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }
    template <class T>
    const T& Any(const std::vector<T>& items) { return items[Below(items.size())]; }

    std::string Value(const KeyRule& rule, const Document& doc) {
        if (Chance(5)) return std::to_string(static_cast<int32_t>(rng_()));
        if (!rule.words.empty() && Chance(80)) return Any(rule.words);
        switch (rule.kind) {
            case Kind::Book: return doc.books.empty() || Chance(10) ? std::string("_system") : Any(doc.books);
            case Kind::Page:
                return doc.pages.empty() || Chance(10) ? std::string(Chance(50) ? "_timer" : "nowhere") : Any(doc.pages);
            case Kind::Operand: return Chance(40) ? Any(Pick(Kind::ValueVar)) : Any(Pick(Kind::Int));
            case Kind::Word: return Chance(50) ? std::string() : std::string("bogus");
            default: return Any(Pick(rule.kind));
        }
    }

    const CommandRule* RuleOf(const std::string& keyword) {
        for (const CommandRule& rule : Commands())
            if (core::TCommandCtrl::TypeToKeyword(rule.type) == keyword) return &rule;
        return nullptr;
    }

    // The keyword line that ends the command holding line i.
    size_t KeywordAfter(const Document& doc, size_t i) {
        for (size_t k : doc.keywords)
            if (k >= i) return k;
        return i;
    }

    std::vector<std::string> NewCommand(const Document& doc) {
        const CommandRule& rule = Any(Commands());
        std::vector<std::string> lines;
        for (const KeyRule& key : rule.keys)
            if (Chance(60)) lines.push_back(key.key + "=" + Value(key, doc));
        lines.push_back(core::TCommandCtrl::TypeToKeyword(rule.type));
        return lines;
    }

    // The first line of the command whose keyword line is k.
    size_t CommandStart(const Document& doc, size_t k) {
        size_t start = k;
        while (start > 0) {
            const std::string& line = doc.lines[start - 1];
            if (line.empty() || line[0] == '@' || line[0] == '<') break;
            --start;
        }
        return start;
    }

    void Structured(Document& doc) {
        auto& lines = doc.lines;
        const int what = static_cast<int>(Below(100));
        if (what < 30 && !doc.params.empty()) {  // a parameter's value
            const size_t i = Any(doc.params);
            const size_t eq = lines[i].find('=');
            const std::string key = eq == std::string::npos ? lines[i] : lines[i].substr(0, eq);
            const CommandRule* rule = RuleOf(lines[KeywordAfter(doc, i)]);
            KeyRule fallback{key, Kind::Text, {}};
            const KeyRule* found = &fallback;
            if (rule)
                for (const KeyRule& k : rule->keys)
                    if (k.key == key) found = &k;
            lines[i] = key + "=" + Value(*found, doc);
        } else if (what < 45 && !doc.keywords.empty()) {  // a parameter line more
            const size_t k = Any(doc.keywords);
            const CommandRule* rule = RuleOf(lines[k]);
            if (!rule || rule->keys.empty()) rule = &Any(Commands());
            if (rule->keys.empty()) return;
            const KeyRule& key = Any(rule->keys);
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(k), key.key + "=" + Value(key, doc));
        } else if (what < 50 && !doc.params.empty()) {  // a parameter line less
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(Any(doc.params)));
        } else if (what < 68 && !doc.pageStarts.empty()) {  // a new command
            size_t at = Any(doc.pageStarts) + 1;
            if (!doc.keywords.empty() && Chance(70)) at = Any(doc.keywords) + 1;
            const auto command = NewCommand(doc);
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), command.begin(), command.end());
        } else if (what < 74 && !doc.keywords.empty()) {  // a command less
            const size_t k = Any(doc.keywords);
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(CommandStart(doc, k)),
                        lines.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        } else if (what < 80 && !doc.keywords.empty()) {  // a command copied elsewhere
            const size_t k = Any(doc.keywords);
            const std::vector<std::string> command(lines.begin() + static_cast<std::ptrdiff_t>(CommandStart(doc, k)),
                                                   lines.begin() + static_cast<std::ptrdiff_t>(k) + 1);
            const size_t at = Any(doc.keywords) + 1;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), command.begin(), command.end());
        } else if (what < 85 && !doc.keywords.empty()) {  // another keyword
            lines[Any(doc.keywords)] = Chance(90) ? core::TCommandCtrl::TypeToKeyword(static_cast<int32_t>(Below(27)))
                                                  : std::string(" @if");
        } else if (what < 90) {  // a new page, and a way to it
            const std::string page = "p" + std::to_string(Below(1000));
            std::vector<std::string> block = {"<Page=\"" + page + "\">"};
            for (size_t n = 1 + Below(3); n > 0; --n) {
                const auto command = NewCommand(doc);
                block.insert(block.end(), command.begin(), command.end());
            }
            if (Chance(50)) block.push_back("@Return");
            block.push_back("<Page End>");
            const std::string book = doc.books.empty() ? std::string() : Any(doc.books);
            for (size_t i = 0; i < lines.size(); ++i) {
                if (lines[i] != "<Book=\"" + book + "\">") continue;
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, block.begin(), block.end());
                if (!doc.keywords.empty()) {
                    const bool call = Chance(50);
                    const std::vector<std::string> jump = {
                        std::string(call ? keys::Call::BookName : keys::Move::BookName) + "=" + book,
                        std::string(call ? keys::Call::PageName : keys::Move::PageName) + "=" + page,
                        call ? "@Call" : "@Move"};
                    // The keyword lines moved down by the block's size when they stood behind it.
                    size_t k = Any(doc.keywords);
                    if (k > i) k += block.size();
                    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(k) + 1, jump.begin(), jump.end());
                }
                break;
            }
        } else if (what < 94) {  // a head key
            const HeadKey& head = Any(HeadKeys());
            const std::string line = std::string(head.key) + "=" + Any(head.values);
            for (size_t i : doc.headLines)
                if (lines[i].rfind(std::string(head.key) + "=", 0) == 0) {
                    lines[i] = line;
                    return;
                }
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i] == "<Head=\"Zorbel\">") {
                    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, line);
                    return;
                }
        } else {  // the script
            std::string& script = doc.script;
            if (script.empty() || Chance(30)) {
                for (size_t n = 1 + Below(8); n > 0; --n) script.push_back(static_cast<char>(rng_()));
            } else {
                script.resize(script.size() + 16);
                const size_t size = LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(script.data()), script.size() - 16,
                                                     script.size());
                script.resize(size);
            }
            if (script.size() > kMaxScript) script.resize(kMaxScript);
        }
    }

    std::minstd_rand rng_;
};

std::string Join(const Document& doc) {
    std::string out;
    for (const std::string& line : doc.lines) out += line + "\r\n";
    out.push_back('\0');
    return out + doc.script;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    Mutator mutator(seed);
    Document doc = Parse(data, size);
    // Plain byte mutations now and then, and for anything that is no document with pages.
    if (doc.pageStarts.empty() || mutator.Chance(15)) return LLVMFuzzerMutate(data, size, maxSize);
    for (size_t n = 1 + mutator.Below(3); n > 0; --n) {
        mutator.Structured(doc);
        const std::string joined = Join(doc);
        doc = Parse(reinterpret_cast<const uint8_t*>(joined.data()), joined.size());
    }
    const std::string out = Join(doc);
    if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

// The application and the work's folder are made once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TheFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    return 0;
}
