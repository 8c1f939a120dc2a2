// The player's screen beside the plain C++ doing the same work: composing window 0 from 32
// full-size layers at 1280 x 720 (semi-transparent, and opaque) against its floor, reading
// every layer's pixels and alpha once, and against memcpy from a frame per layer; the pointer moving from one choice to the
// next, and one revealed message character, each shown by redrawing the whole window against
// redrawing only what changed; and the player's start-up to its first picture on a one-picture
// work against starting `true`.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/vek_grf.h"
#include "platform/cp932.h"
#include "player/Dyna_lay.h"
#include "player/Dyna_lst.h"
#include "player/vek_scrn.h"

extern char** environ;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kLayers = 32;

// Stacks kLayers full-size visible layers on the base. Every pixel's colour differs from its
// neighbours' and from the other layers'. With an alpha plane, odd layers are 128 throughout
// and even layers a diagonal ramp through every value from 0 to 255, so nearly every block of
// pixels mixes values and the composer cannot skip or copy its way through.
void StackLayers(player::TVekScreen& screen, uint8_t mode) {
    player::TVekLayer* below = screen.Base.get();
    for (int i = 0; i < kLayers; ++i) {
        player::TVekLayer* layer = screen.InsertLayer(below);
        core::TVekGraphic& picture = *layer->Image;
        picture.SetAlphaMode(mode);
        picture.SetSize(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            uint32_t* row = picture.Image->Row32(y);
            for (int x = 0; x < kWidth; ++x)
                row[x] = (static_cast<uint32_t>(y * kWidth + x) * 2654435761u) ^ (0x102030u * static_cast<uint32_t>(i + 1));
            if (!picture.Alpha) continue;
            uint8_t* alpha = picture.Alpha->ScanLine(y);
            for (int x = 0; x < kWidth; ++x) alpha[x] = i % 2 ? 128 : static_cast<uint8_t>(x + y + 8 * i);
        }
        layer->Width = kWidth;
        layer->Height = kHeight;
        layer->Visible = true;
        below = layer;
    }
}

void Compose(benchmark::State& state, uint8_t mode) {
    player::TVekScreen screen(kWidth, kHeight);
    StackLayers(screen, mode);
    for (auto _ : state) {
        screen.Compose();
        benchmark::DoNotOptimize(screen.Final.get());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kLayers} * kWidth * kHeight * 4);
}

// Semi-transparent layers blending into each other: every layer is drawn.
void ComposeLayers(benchmark::State& state) { Compose(state, core::amBlend); }
BENCHMARK(ComposeLayers)->Unit(benchmark::kMillisecond);

// Opaque layers: only the top one can show.
void ComposeOpaqueLayers(benchmark::State& state) { Compose(state, core::amNone); }
BENCHMARK(ComposeOpaqueLayers)->Unit(benchmark::kMillisecond);

// The floor of composing the semi-transparent stack: every layer's pixels and alpha values
// read once, nothing written. They are summed as 64-bit words, the least work that still
// reads every byte, so the loop measures the reading, not its own arithmetic.
uint64_t SumWords(const uint8_t* bytes, size_t count) {
    uint64_t sum = 0;
    for (size_t i = 0; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        sum += word;
    }
    return sum;
}

void ReadLayersAndAlphaOnce(benchmark::State& state) {
    player::TVekScreen screen(kWidth, kHeight);
    StackLayers(screen, core::amBlend);
    std::vector<const core::TVekGraphic*> pictures;
    for (const player::TVekLayer* layer = screen.Base->Above.get(); layer; layer = layer->Above.get())
        pictures.push_back(layer->Image.get());
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const core::TVekGraphic* picture : pictures) {
            const plat::TBitmap& image = *picture->Image;
            const plat::TBitmap& alpha = *picture->Alpha;
            for (int y = 0; y < kHeight; ++y)
                sum += SumWords(image.ScanLine(y), size_t{kWidth} * 4) + SumWords(alpha.ScanLine(y), kWidth);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kLayers} * kWidth * kHeight * 5);
}
BENCHMARK(ReadLayersAndAlphaOnce)->Unit(benchmark::kMillisecond);

// The same bytes copied from kLayers pictures of their own, as composing reads them: too
// many to stay in the cache, unlike the one frame above.
void MemcpyFromEachLayer(benchmark::State& state) {
    const size_t frame = size_t{kWidth} * kHeight * 4;
    std::vector<std::vector<char>> from(kLayers, std::vector<char>(frame, 1));
    std::vector<char> to(frame);
    for (auto _ : state) {
        for (const std::vector<char>& layer : from) {
            std::memcpy(to.data(), layer.data(), frame);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kLayers} * static_cast<int64_t>(frame));
}
BENCHMARK(MemcpyFromEachLayer)->Unit(benchmark::kMillisecond);

// Shows pictures the way the player window does: a whole picture converted, or only the
// rows of the part that changed copied.
class WindowLikeCanvas : public player::TScreenCanvas {
public:
    void DrawPicture(const core::TVekGraphic& picture) override { shown = picture.Image->ToQImage(); }
    void DrawPictureArea(const core::TVekGraphic& picture, const player::TDLArea& area) override {
        for (int y = area.Top; y < area.Bottom; ++y) {
            const uint32_t* from = picture.Image->Row32(y);
            auto* to = reinterpret_cast<uint32_t*>(shown.scanLine(y));
            for (int x = area.Left; x < area.Right; ++x) to[x] = from[x] | 0xFF000000u;
        }
    }
    QImage shown;
};

// Three choices of the width of the window over the 32 semi-transparent layers, the pointer
// going from the first to the second and back, one move per iteration.
void ChoiceHover(benchmark::State& state, bool onlyChanges) {
    player::TVekScreen screen(kWidth, kHeight);
    StackLayers(screen, core::amBlend);
    WindowLikeCanvas canvas;
    screen.Canvas = &canvas;
    int32_t top = 100;
    for (const char* text : {"choice one", "choice two", "choice three"}) {
        auto item = std::make_unique<player::TDynamicLayerList>();
        item->Property.AttrID = player::kAttrSelect;
        item->Property.ActiveArea = player::daAll;
        item->Property.ActiveMode = player::dmWaiting;
        item->Property.Top = top;
        item->Property.Width = kWidth;
        item->Property.Text.Text = text;
        item->SetImage(nullptr);
        top += item->Property.Height;
        screen.Overlays->Add(std::move(item));
    }
    screen.Compose();
    screen.Present();
    const int32_t rowHeight = screen.Overlays->GetFirst()->Property.Height;
    int64_t pixels = 0;
    bool second = false;
    for (auto _ : state) {
        second = !second;
        screen.Overlays->UpdateHover(10, 100 + (second ? rowHeight : 0) + 1, true);
        if (onlyChanges) {
            const player::TDLArea area = screen.Overlays->Damage();
            pixels += int64_t{area.Right - area.Left} * (area.Bottom - area.Top);
            screen.RefreshOverlayChanges();
        } else {
            pixels += int64_t{kWidth} * kHeight;
            screen.ComposeOverlays();
            screen.Present();
        }
        benchmark::DoNotOptimize(canvas.shown.constBits());
    }
    state.counters["pixels_redrawn"] = benchmark::Counter(double(pixels), benchmark::Counter::kAvgIterations);
}

void ChoiceHoverWholeWindow(benchmark::State& state) { ChoiceHover(state, false); }
BENCHMARK(ChoiceHoverWholeWindow)->Unit(benchmark::kMicrosecond);

void ChoiceHoverOnlyChanges(benchmark::State& state) { ChoiceHover(state, true); }
BENCHMARK(ChoiceHoverOnlyChanges)->Unit(benchmark::kMicrosecond);

// A message layer's picture with a line of rendered text, as the message command leaves it.
void RenderMessage(core::TVekGraphic& text) {
    text.SetSize(kWidth, kHeight);
    text.Font->Name = plat::J("ＭＳ ゴシック");
    text.Font->Size = 16;
    text.Text = plat::J("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。");
    text.RenderTextInPlace();
}

// One character step of the message display on the 32-layer screen: the character's cell
// drawn into the layer composite, then the window recomposed and shown, either only where it
// changed or whole. Items stand on the screen as a wait mark would, away from the text.
void MessageCharacter(benchmark::State& state, bool onlyTheCell) {
    player::TVekScreen screen(kWidth, kHeight);
    StackLayers(screen, core::amBlend);
    screen.Compose();
    WindowLikeCanvas canvas;
    screen.Canvas = &canvas;
    screen.Present();
    auto mark = std::make_unique<player::TDynamicLayerList>();
    core::TVekGraphic markPicture;
    markPicture.SetSize(32, 16);
    mark->Property.Left = 1200;
    mark->Property.Top = 680;
    mark->Property.Image.FileName = "mark";
    mark->Property.Image.AnimeCount = 2;
    mark->SetImage(&markPicture);
    screen.Overlays->Add(std::move(mark));
    screen.ComposeOverlays();
    core::TVekGraphic text;
    RenderMessage(text);
    int64_t pixels = 0;
    for (auto _ : state) {
        core::VekDrawState step = text.NextDrawStep();
        if (step.code == core::vsEnd) {
            text.StepRead = 0;
            step = text.NextDrawStep();
        }
        if (step.code != core::vsChar) continue;
        screen.BlitToLayerImage(text, step.X, step.Y, step.Width, step.LineHeight, step.X, step.Y);
        if (onlyTheCell) {
            screen.ComposeOverlays(QRect(step.X, step.Y, step.Width, step.LineHeight));
            screen.PresentChanges();
            pixels += int64_t{step.Width} * step.LineHeight;
        } else {
            screen.ComposeOverlays();
            screen.Present();
            pixels += int64_t{kWidth} * kHeight;
        }
        benchmark::DoNotOptimize(canvas.shown.constBits());
    }
    state.counters["pixels_shown"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kAvgIterations);
}

void MessageCharacterStep(benchmark::State& state) { MessageCharacter(state, true); }
BENCHMARK(MessageCharacterStep)->Unit(benchmark::kMicrosecond);

void MessageCharacterStepWholeScreen(benchmark::State& state) { MessageCharacter(state, false); }
BENCHMARK(MessageCharacterStepWholeScreen)->Unit(benchmark::kMicrosecond);

int Run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText(extraEnv);
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// A work of one page whose opening picture the player shows first; the library is the built one.
std::string OnePictureWork() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zorbel-startup-bench";
    std::filesystem::create_directories(folder);
    const std::string doc = plat::J(
        "///\r\n<Head=\"Zorbel\">\r\nTitle=bench\r\nOpening=open.png\r\nFileType=QY3\r\nCommandVersion=19\r\n"
        "<Head End>\r\n<Book=\"スタートブック\">\r\n<Page=\"スタートページ\">\r\n@Effect\r\n<Page End>\r\n<Book End>\r\n");
    std::ofstream(folder / "bench.zf3", std::ios::binary) << doc;
    core::TVekGraphic picture;
    picture.SetSize(640, 480);
    picture.FillRect(0, 0, 640, 480, 0x336699u);
    picture.Image->ToQImage().save(QString::fromStdString((folder / "open.png").string()));
    return (folder / "bench.zf3").string();
}

void StartupToFirstFrame(benchmark::State& state) {
    const char* bin = std::getenv("ZORBEL_BIN");
    const std::string player = std::string(bin ? bin : "build/bin") + "/zorbelplay";
    const std::string work = OnePictureWork();
    for (auto _ : state) Run({player, work}, {"QT_QPA_PLATFORM=offscreen", "ZORBEL_QUIT_AFTER_FIRST_FRAME=1"});
}
BENCHMARK(StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void StartTrue(benchmark::State& state) {
    for (auto _ : state) Run({"true"}, {});
}
BENCHMARK(StartTrue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
