// Archive throughput against a plain copy of the same files, and lookup cost against the
// number of entries. Size by environment:
//   ZORBEL_BENCH_ARCHIVE_BYTES  total bytes of the files (default 1 GiB)
//   ZORBEL_BENCH_ARCHIVE_FILES  number of files (default 2000)
// Files go to a folder under TMPDIR (default /tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"

using namespace core;

namespace fs = std::filesystem;

namespace {

// Returns the fallback when the variable is unset or empty. Otherwise the text is parsed as base
// 10, so text with no digits gives 0, which the callers' std::max then raises to their floor.
int64_t EnvInt(const char* name, int64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoll(v, nullptr, 10) : fallback;
}

// Random source files in root/src, their names in creation order, and their summed size, which the
// benchmarks use as bytes per iteration.
struct FileSet {
    fs::path root;
    std::vector<std::string> names;
    int64_t totalBytes = 0;

    FileSet() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorbel-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        fs::create_directories(root / "src");
        const int64_t files = std::max<int64_t>(1, EnvInt("ZORBEL_BENCH_ARCHIVE_FILES", 2000));
        // The total is raised to at least the file count, so every file gets one byte or more.
        const int64_t bytes = std::max<int64_t>(files, EnvInt("ZORBEL_BENCH_ARCHIVE_BYTES", int64_t{1} << 30));
        // A fixed seed writes the same bytes on every run.
        std::mt19937_64 gen(42);
        std::vector<uint64_t> block(8192);
        for (int64_t i = 0; i < files; ++i) {
            const std::string name = "file" + std::to_string(i) + ".bin";
            names.push_back(name);
            std::FILE* f = std::fopen((root / "src" / name).c_str(), "wb");
            // The remainder goes one byte each to the first files. For example, 10 bytes over 3
            // files gives 10/3 = 3 each, plus 1 for file0: sizes 4, 3 and 3, total 10.
            int64_t left = bytes / files + (i < bytes % files ? 1 : 0);
            totalBytes += left;
            while (left > 0) {
                for (uint64_t& v : block) v = gen();
                // A block holds 8192 words of 8 bytes, so 65536 bytes. The last write of a file is
                // cut to what is left.
                const size_t n = static_cast<size_t>(std::min<int64_t>(left, int64_t(block.size() * 8)));
                std::fwrite(block.data(), 1, n, f);
                left -= static_cast<int64_t>(n);
            }
            std::fclose(f);
        }
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~FileSet() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string Src(const std::string& name) const { return (root / "src" / name).string(); }
    std::string Archive() const { return (root / "all.zp3").string(); }
};

// The function-local static is built on its first call and destroyed at exit, which removes the
// whole folder.
FileSet& Files() {
    static FileSet set;
    return set;
}

// Stops at the first short read, which is end of file or a read error. A file whose size is a
// multiple of 2048 ends with one zero-length read and write.
void CopyBlocks(std::FILE* in, std::FILE* out) {
    char block[2048];
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof block, in);
        std::fwrite(block, 1, n, out);
        if (n < sizeof block) break;
    }
}

// The baseline: the same files copied one by one in the same 2048-byte blocks.
void BM_PlainCopy(benchmark::State& state) {
    FileSet& set = Files();
    const fs::path dst = set.root / "copy";
    fs::create_directories(dst);
    for (auto _ : state) {
        for (const std::string& name : set.names) {
            std::FILE* in = std::fopen(set.Src(name).c_str(), "rb");
            std::FILE* out = std::fopen((dst / name).c_str(), "wb");
            CopyBlocks(in, out);
            std::fclose(in);
            std::fclose(out);
        }
    }
    state.SetBytesProcessed(state.iterations() * set.totalBytes);
    fs::remove_all(dst);
}

// Each call rewrites all.zp3 with every file, stored under its bare name. Compressed is set after
// CreateWriter and before the first AddFile. Any failed step aborts the run.
void Pack(const FileSet& set, bool compressed) {
    SatchelWriter w;
    SFileEx_InitWriter(w);
    SFileEx_SetId(w, "QY3PKG");
    if (!SFileEx_CreateWriter(w, set.Archive())) std::abort();
    w.Flags.Compressed = compressed;
    for (const std::string& name : set.names)
        if (!SFileEx_AddFile(w, set.Src(name), name)) std::abort();
    if (!SFileEx_FileSatchel_End(w)) std::abort();
}

void BM_Pack(benchmark::State& state) {
    FileSet& set = Files();
    // Always uncompressed, so the figure compares directly with BM_PlainCopy.
    for (auto _ : state) Pack(set, false);
    state.SetBytesProcessed(state.iterations() * set.totalBytes);
}

// Opening the archive, finding every file by name and writing it out again.
void BM_Unpack(benchmark::State& state) {
    FileSet& set = Files();
    // The archive is packed once, before the loop, so only opening and reading are timed.
    Pack(set, false);
    const fs::path dst = set.root / "unpack";
    fs::create_directories(dst);
    for (auto _ : state) {
        SatchelReader r;
        if (!SFileEx_OpenReader(set.Archive(), r)) std::abort();
        char block[2048];
        for (const std::string& name : set.names) {
            if (!SFileEx_OpenEntryByName(name, r)) std::abort();
            std::FILE* out = std::fopen((dst / name).c_str(), "wb");
            for (;;) {
                // The same short-read end rule as CopyBlocks.
                const size_t n = SFileEx_ReadEntry(block, 1, sizeof block, r);
                std::fwrite(block, 1, n, out);
                if (n < sizeof block) break;
            }
            std::fclose(out);
        }
    }
    state.SetBytesProcessed(state.iterations() * set.totalBytes);
    fs::remove_all(dst);
}

// Lookups in a table of N entries: the time per lookup must not grow with N.
void BM_Lookup(benchmark::State& state) {
    const int64_t count = state.range(0);
    // One archive per argument, kept beside the source files and removed at the end.
    const fs::path path = Files().root / ("lookup" + std::to_string(count) + ".zp3");
    {
        SatchelWriter w;
        SFileEx_InitWriter(w);
        SFileEx_SetId(w, "QY3PKG");
        SFileEx_CreateWriter(w, path.string());
        for (int64_t i = 0; i < count; ++i) {
            // Entries are begun and ended with no data, so the archive is little more than its
            // name table. Return values go unchecked here.
            SFileEx_BeginEntry(w, "entry" + std::to_string(i) + ".png");
            SFileEx_EndEntry(w);
        }
        SFileEx_FileSatchel_End(w);
    }
    SatchelReader r;
    if (!SFileEx_OpenReader(path.string(), r)) std::abort();
    std::vector<std::string> queries;
    // Queries are written in upper case although entries were added in lower case. For count
    // 10000, i*count/1000 gives ENTRY0, ENTRY10, up to ENTRY9990.
    for (int64_t i = 0; i < 1000; ++i) queries.push_back("ENTRY" + std::to_string(i * count / 1000) + ".PNG");
    size_t q = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SFileEx_FindEntry(r, queries[q]));
        q = (q + 1) % queries.size();
    }
    state.SetItemsProcessed(state.iterations());
    SFileEx_CloseReader(r);
    fs::remove(path);
}

// One iteration each, in wall-clock time, since a single pass already moves the whole data set (1
// GiB by default).
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Lookup)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Files();  // made before timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
