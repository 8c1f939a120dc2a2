// Switching the editor's window to a page of 500 commands, beside filling a plain QStringList
// with the same 500 one-line texts. The switch is the tree's page change: the command list is
// refilled, laid out (every row's height) and its visible rows drawn. Both are measured in one
// run; the switch must stay under 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStringList>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <string>

#include "core/cmd_obj.h"
#include "core/cmd_text.h"
#include "editor/Book_tree.h"
#include "editor/Oqy3main.h"
#include "platform/cp932.h"
#include "platform/qtext.h"
#include "platform/testing/doubles.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Declared first in each benchmark, so it is built before and destroyed after the form or file
// that runs beside it.
struct Quiet {
    plat::ScriptedDialogs dialogs;
    plat::MemorySettings settings;
};

// Page "full" of book "B": 500 commands of every kind, nested; page "empty" beside it.
void FillDocument(core::TZorbelFile& file) {
    file.New();
    file.AddBook("B");
    file.AddPage("B", "full");
    file.AddPage("B", "empty");
    const char* const kinds[][2] = {
        {"MessageDraw.Text=", "@MessageDraw"}, {"rem.Text=", "@rem"}, {"Sound.FileName=", "@Sound"},
        {"Music.FileName=", "@Music"}, {"GraphicDraw.FileName=", "@GraphicDraw"},
    };
    const std::string text = plat::J("これは試験の文章です。#二行目もあります、少し長めに書いておきます。");
    // i%100==0 adds @if and the other multiples of 50 add @endif. The other multiples of 25 add
    // @else. Every other i adds a property line and its command. That makes 20 single lines plus
    // 480 commands of two lines, 980 lines in all.
    for (int i = 0; i < 500; ++i) {
        if (i % 50 == 0) file.AppendCommandLine("B", "full", i % 100 == 0 ? "@if" : "@endif");
        else if (i % 25 == 0) file.AppendCommandLine("B", "full", "@else");
        else {
            // i%5 cycles the five kinds. Multiples of 5 that reach this branch all take kinds[0].
            const auto& kind = kinds[i % 5];
            file.AppendCommandLine("B", "full", std::string(kind[0]) + text + std::to_string(i));
            file.AppendCommandLine("B", "full", kind[1]);
        }
    }
}

void SwitchToA500CommandPage(benchmark::State& state) {
    Quiet quiet;
    editor::TfrmMain form({}, fs::temp_directory_path());
    FillDocument(*form.ZorbelCtrl->File);
    form.BuildTree();
    form.resize(900, 700);
    form.show();
    // Lets the shown window handle its pending events before the first timed switch.
    QCoreApplication::processEvents();
    QTreeWidgetItem* full = form.FindTreeNode("B", "full");
    QTreeWidgetItem* empty = form.FindTreeNode("B", "empty");
    // Sized once to the viewport as it is now, and reused by every iteration.
    QImage canvas(form.lstCmdList->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Selecting the empty page first, outside the timed span, makes the timed selection a real
        // page change each time.
        form.TreeView->setCurrentItem(empty);
        const auto start = Clock::now();
        form.TreeView->setCurrentItem(full);
        // Layout and drawing are forced, so their cost falls inside the span instead of waiting
        // for the event loop.
        form.lstCmdList->doItemsLayout();
        form.lstCmdList->viewport()->render(&canvas);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["rows"] = form.lstCmdList->model()->rowCount();
}

void FillAPlainStringList(benchmark::State& state) {
    Quiet quiet;
    core::TZorbelFile file;
    FillDocument(file);
    core::TCommandCtrl commands;
    commands.File = &file;
    commands.SetBookName("B");
    commands.SetPageName("full");
    for (auto _ : state) {
        const auto start = Clock::now();
        // Runs inside the timed span, so its cost is counted in every pass.
        commands.Invalidate();
        QStringList lines;
        const int count = commands.GetCount();
        for (int i = 0; i < count; ++i) {
            core::TZorbelCommand command;
            commands.GetCommand(i, command);
            lines.append(plat::ToQ(core::CommandToText(command)));
        }
        benchmark::DoNotOptimize(lines);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

}  // namespace

// With manual time, only the spans passed to SetIterationTime count, which leaves the untimed
// selection of the empty page out.
BENCHMARK(SwitchToA500CommandPage)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(FillAPlainStringList)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv) {
    // Set before QApplication is constructed, so the offscreen platform is the one used and no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
