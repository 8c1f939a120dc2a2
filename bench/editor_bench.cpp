// Opening a 1,000,000-line document beside `wc -l` on the same file, measured side by side in
// one run: the document controller's load and index (no window), and the editor's window
// opening the same document (load, index and the tree filled in one pass). The counters give
// each time in milliseconds and the ratios; the controller's load must stay within 3 x wc -l,
// and the window within the load plus what the tree adds. fresh_read_ms, reading the file into
// new memory, shows what the machine itself charges for a document held in memory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/Oqy3main.h"
#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"
#include "platform/testing/doubles.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kLines = 1000000;
constexpr int kBooks = 100;
constexpr int kPagesPerBook = 100;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A document of exactly kLines lines: a head block, then kBooks books of kPagesPerBook pages whose
// commands share out the remaining lines.
fs::path MakeDocument() {
    static const fs::path path = [] {
        const char* tmp = std::getenv("TMPDIR");
        const fs::path file = fs::path(tmp && *tmp ? tmp : "/tmp") / "editor_bench_1m.zf3";
        std::string text;
        auto line = [&text](const std::string& s) { text += s + "\r\n"; };
        line("/// Game Creative Tool - Quillery Third -");
        line("/// benchmark");
        line("<Head=\"Zorbel\">");
        line("FileType=QY3");
        line("CommandVersion=19");
        line("<Head End>");
        const int fixed = 6 + kBooks * 2 + kBooks * kPagesPerBook * 2;
        const int pages = kBooks * kPagesPerBook;
        const int each = (kLines - fixed) / pages;
        int extra = (kLines - fixed) % pages;
        const std::string message = plat::J("MessageDraw.Text=これは試験の文章です。#二行目もあります");
        for (int b = 0; b < kBooks; ++b) {
            line(plat::J("<Book=\"ブック") + std::to_string(b) + "\">");
            for (int p = 0; p < kPagesPerBook; ++p) {
                line(plat::J("<Page=\"ページ") + std::to_string(p) + "\">");
                const int count = each + (extra > 0 ? 1 : 0);
                if (extra > 0) --extra;
                for (int i = 0; i < count; ++i) line(i % 2 == 0 ? message : "@MessageDraw");
                line("<Page End>");
            }
            line("<Book End>");
        }
        std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        return file;
    }();
    return path;
}

// Runs `wc -l file` with its output thrown away; the time from start to exit.
double WcMs(const fs::path& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "wc", option = "-l", name = file.native();
    char* argv[] = {program.data(), option.data(), name.data(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
    const auto end = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return Ms(end - start);
}

// Reads the whole file into newly allocated memory: the least that any load keeping the text in
// memory pays, and on machines where first-touched memory is slow, most of what a load costs.
double FreshReadMs(const fs::path& file) {
    const auto start = Clock::now();
    std::ifstream in(file, std::ios::binary);
    const auto size = static_cast<size_t>(fs::file_size(file));
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(size);
    in.read(buffer.get(), static_cast<std::streamsize>(size));
    benchmark::DoNotOptimize(buffer.get());
    return Ms(Clock::now() - start);
}

// The services a run needs, none of them the user's.
struct Quiet {
    plat::ScriptedDialogs dialogs;
    plat::MemorySettings settings;
};

void LoadAndIndexBesideWc(benchmark::State& state) {
    const fs::path file = MakeDocument();
    Quiet quiet;
    editor::TZorbelCtrl ctrl(fs::temp_directory_path());
    WcMs(file);  // the file is in the cache for both
    // The process's first open also pays for memory it has never touched; it is shown on its
    // own, as wc's first run warms the file cache. The loop's first open pays for new memory as
    // well (the first document is still held while it reads); later opens reuse what the one
    // before them freed.
    auto start = Clock::now();
    ctrl.Open(file);
    const double first = Ms(Clock::now() - start);
    double wc = 0, read = 0, open = 0;
    double bestWc = 1e9, bestOpen = 1e9;
    // Reading into fresh memory is measured apart: done right before each open, its freed
    // megabytes would be what the open's own allocation has to take back from the system.
    for (int i = 0; i < 5; ++i) read += FreshReadMs(file) / 5;
    for (auto _ : state) {
        const double w = WcMs(file);
        wc += w;
        bestWc = std::min(bestWc, w);
        start = Clock::now();
        if (!ctrl.Open(file)) state.SkipWithError("the document did not open");
        const double o = Ms(Clock::now() - start);
        open += o;
        bestOpen = std::min(bestOpen, o);
        state.SetIterationTime(o / 1000);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["lines"] = ctrl.File->Lines.Count();
    state.counters["wc_ms"] = wc / n;
    state.counters["fresh_read_ms"] = read;
    state.counters["first_open_ms"] = first;
    state.counters["open_ms"] = open / n;
    state.counters["open_per_wc"] = open / wc;
    // On a busy machine the fastest of each shows the cost itself rather than the neighbours'.
    state.counters["best_open_per_wc"] = bestOpen / bestWc;
}

void WindowBesideLoad(benchmark::State& state) {
    const fs::path file = MakeDocument();
    Quiet quiet;
    editor::TfrmMain form({}, fs::temp_directory_path());
    editor::TZorbelCtrl ctrl(fs::temp_directory_path());
    double load = 0, window = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        ctrl.Open(file);
        load += Ms(Clock::now() - start);
        start = Clock::now();
        if (!form.OpenDocument(file)) state.SkipWithError("the document did not open");
        QCoreApplication::processEvents();
        window += Ms(Clock::now() - start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = load / n;
    state.counters["window_ms"] = window / n;
    state.counters["window_per_load"] = window / load;
}

}  // namespace

BENCHMARK(LoadAndIndexBesideWc)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(WindowBesideLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ec;
    fs::remove(MakeDocument(), ec);
    return 0;
}
