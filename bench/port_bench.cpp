// The converter against the document it writes, side by side: converting an old script of
// 100,000 command lines (read, repair, check, convert every page, stamp, save) should take at
// most twice as long as loading and saving a current document of 100,000 lines. The converted
// document itself (several current lines per old one) is loaded and saved too, for scale; the
// conversion alone is timed on lines already in memory, and the writing of its result alone.
// Size by environment: ZORBEL_BENCH_PORT_LINES (default 100000), 100 lines a page, 10 pages a
// book. Files go to a folder under TMPDIR (default /tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/zorbel_file.h"
#include "platform/cp932.h"
#include "platform/strings.h"
#include "tools/port/file_converter.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLinesPerPage = 100;
constexpr int kPagesPerBook = 10;

int64_t Lines() {
    const char* v = std::getenv("ZORBEL_BENCH_PORT_LINES");
    const int64_t n = v && *v ? std::strtoll(v, nullptr, 10) : 100000;
    return n > 0 ? n : 100000;
}

// Old lines of every kind the converter meets most, with options and conditions.
const char* const kOldLines[] = {
    "MsgDlg \"こんにちは&name&さん#二行目です\",0,None,Normal,1,0,0",
    "Graphic \"bg01.bmp\",0,0,0,1,FadeIn,0,0,\"/POS:0,0,640,480\"",
    "Music \"bgm.mid\",1",
    "PageJump 第二章,最初,\"/IF:%count%>=3\"",
    "ValueCtrl count,1,%count%,1",
    "FlagCtrl seen,2",
    "MouseClick 1,\"/TIME:3000\"",
    "//コメントの行",
    "SelectDlg \"右へ\",\"$右$\",\"左へ\",\"$左$\",\"/TIME:5000\"",
    "Sound \"se.wav\",0,\"/IFS:%name%<-太\"",
};

// Current lines of the same commands, as the editor writes them.
const char* const kCurrentLines[] = {
    "MessageDraw.Layer=テキストレイヤー", "MessageDraw.Text=<clWhite>こんにちは$name$さん<KEY>#二行目です",
    "@MessageDraw", "GraphicDraw.FileName=bg01.bmp", "GraphicDraw.EffectType=Fadein", "@GraphicDraw",
    "Music.FileName=bgm.mid", "Music.Loop=1", "@Music", "Move.BookName=第二章",
};

// A document of `lines` page lines (code page 932, CR LF), each page line taken from `pool`.
template <size_t N>
void WriteDocument(const fs::path& path, int64_t lines, const char* const (&pool)[N]) {
    std::string pageLines[N];
    for (size_t i = 0; i < N; ++i) pageLines[i] = plat::J(pool[i]) + "\r\n";
    std::ofstream out(path, std::ios::binary);
    out << "/// bench\r\n<Head=\"Zorbel\">\r\nTitle=bench\r\n<Head End>\r\n";
    int64_t written = 0;
    for (int book = 0; written < lines; ++book) {
        out << "<Book=\"book" << book << "\">\r\n";
        for (int page = 0; page < kPagesPerBook && written < lines; ++page) {
            out << "<Page=\"page" << page << "\">\r\n";
            for (int i = 0; i < kLinesPerPage && written < lines; ++i, ++written) out << pageLines[written % N];
            out << "<Page End>\r\n";
        }
        out << "<Book End>\r\n";
    }
}

struct Files {
    fs::path root;
    fs::path script;
    fs::path current;
    fs::path converted;

    Files() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorbel-port-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        script = root / "old.zsf";
        current = root / "current.zf3";
        converted = root / "old.zf3";
        WriteDocument(script, Lines(), kOldLines);
        WriteDocument(current, Lines(), kCurrentLines);
        tools::port::TFileConverter converter(nullptr);
        if (!converter.ConvertFile(script)) std::abort();
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Files& TheFiles() {
    static Files files;
    return files;
}

void BM_ConvertOldScript(benchmark::State& state) {
    const Files& files = TheFiles();
    tools::port::TFileConverter converter(nullptr);
    for (auto _ : state)
        if (!converter.ConvertFile(files.script)) state.SkipWithError("conversion failed");
    state.counters["old_lines"] = static_cast<double>(Lines());
    state.counters["written_lines"] = static_cast<double>(converter.Document.Count());
}

// The conversion alone, on lines already read and without writing: what the converter adds.
void BM_ConvertInMemory(benchmark::State& state) {
    plat::TStringList lines;
    lines.LoadFromFile(TheFiles().script);
    tools::port::TFileConverter converter(nullptr);
    for (auto _ : state) {
        if (!converter.LoadLines(lines) || !converter.ConvertToDocument()) state.SkipWithError("conversion failed");
    }
}

// Writing the converted document alone, through the same replacing write as a document's save
// (flushed to disk before it takes its place): the part of the conversion that grows with the
// size of what is written, several times that of the old script.
void BM_WriteConvertedDocument(benchmark::State& state) {
    plat::TStringList lines;
    lines.LoadFromFile(TheFiles().script);
    tools::port::TFileConverter converter(nullptr);
    if (!converter.LoadLines(lines) || !converter.ConvertToDocument()) state.SkipWithError("conversion failed");
    for (auto _ : state) converter.WriteDocument(TheFiles().converted);
    state.counters["bytes"] = static_cast<double>(converter.Document.Text().size());
}

void LoadAndSave(benchmark::State& state, const fs::path& path) {
    core::TZorbelFile document;
    for (auto _ : state) {
        document.LoadFromFile(path);
        document.SaveToFile(path);
    }
    state.counters["lines"] = static_cast<double>(document.Lines.Count());
}

void BM_LoadAndSaveCurrentDocument(benchmark::State& state) { LoadAndSave(state, TheFiles().current); }
void BM_LoadAndSaveConvertedDocument(benchmark::State& state) { LoadAndSave(state, TheFiles().converted); }

}  // namespace

BENCHMARK(BM_ConvertOldScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteConvertedDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndSaveCurrentDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndSaveConvertedDocument)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
