// The package tools driven through their windows (offscreen), for bench/package_speed.sh and
// bench/package_kill.sh, which time and kill them from outside:
//   package_speed makework <folder> <files> <bytes per file>   a work of random data files
//   package_speed pack <document.zf3>                            a plain package beside it
//   package_speed unpack <package.zp3>                           into the folder beside it
//   package_speed verify <package.zp3> <entries>                 exit 0 when whole and sound
// With PACKAGE_SPEED_NAMED set, replacing writes take the named way of a file system without
// unnamed files. pack and unpack print "elapsed <seconds>" for the press of the button to the end of the run,
// without the program's start. Exit status 0 on success; the window's last log line goes to
// stderr otherwise.
#include <QApplication>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/qtext.h"
#include "tools/bind/bind_main.h"
#include "tools/unbind/unbind_main.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCommandsPerPage = 400;  // pages stay within the editor's limit

int Usage() {
    std::fprintf(stderr,
                 "usage: package_speed makework <folder> <files> <bytes>\n"
                 "       package_speed pack <document.zf3>\n"
                 "       package_speed unpack <package.zp3>\n"
                 "       package_speed verify <package.zp3> <entries>\n");
    return 2;
}

// Random data files under data/ and a document whose @GraphicDraw commands name each of them.
int MakeWork(const fs::path& folder, long files, long bytes) {
    fs::create_directories(folder / "data");
    std::mt19937_64 gen(42);
    std::vector<uint64_t> block((static_cast<size_t>(bytes) + 7) / 8);
    std::string document = "///\r\n<Head=\"Zorbel\">\r\nDataDirectory=data\r\n<Head End>\r\n<Book=\"b\">\r\n";
    for (long i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%06ld.bin", i);
        for (uint64_t& v : block) v = gen();
        std::FILE* f = std::fopen((folder / "data" / name).c_str(), "wb");
        if (!f || std::fwrite(block.data(), 1, static_cast<size_t>(bytes), f) != static_cast<size_t>(bytes)) return 1;
        std::fclose(f);
        if (i % kCommandsPerPage == 0) {
            if (i > 0) document += "<Page End>\r\n";
            document += "<Page=\"p" + std::to_string(i / kCommandsPerPage) + "\">\r\n";
        }
        document += std::string("GraphicDraw.FileName=") + name + "\r\n@GraphicDraw\r\n";
    }
    document += "<Page End>\r\n<Book End>\r\n";
    std::FILE* f = std::fopen((folder / "work.zf3").c_str(), "wb");
    if (!f) return 1;
    std::fwrite(document.data(), 1, document.size(), f);
    return std::fclose(f) == 0 ? 0 : 1;
}

// Runs the press of a button and prints how long it took.
template <class Press>
void Timed(Press&& press) {
    const auto start = std::chrono::steady_clock::now();
    press();
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    std::printf("elapsed %.3f\n", taken.count());
}

int Finish(const tools::TToolForm& form, const std::string& success) {
    const QStringList lines = form.memLog->toPlainText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && plat::FromQ(lines.back()) == success) return 0;
    std::fprintf(stderr, "%s\n", lines.isEmpty() ? "" : lines.back().toStdString().c_str());
    return 1;
}

int Pack(const fs::path& document) {
    tools::pack::TfrmMain form(document, document.parent_path() / "mod_zp3.ssx");
    form.rbZorbelPackage->setChecked(true);
    Timed([&] { form.btnMakePackageClick(); });
    return Finish(form, plat::J("終了しました。"));
}

int Unpack(const fs::path& package) {
    tools::unpack::TfrmMain form(package);
    form.rbZorbelPackage->setChecked(true);
    Timed([&] { form.btnExtractPackageClick(); });
    return Finish(form, plat::J("完了しました"));
}

// Whole and sound: it opens, holds the expected number of entries, and each entry's data reads
// to its end with the checksum its record holds.
int Verify(const fs::path& package, long entries) {
    core::SatchelReader reader;
    if (!core::SFileEx_OpenReader(package, reader)) return 1;
    if (reader.Count != entries) return 1;
    std::vector<char> block(1 << 20);
    for (int i = 0; i < reader.Count; ++i) {
        if (!core::SFileEx_OpenEntry(i, reader)) return 1;
        uint32_t sum = 0;
        for (;;) {
            const size_t n = core::SFileEx_ReadEntry(block.data(), 1, block.size(), reader);
            sum = core::SFileEx_Checksum(sum, block.data(), n);
            if (n < block.size()) break;
        }
        if (!core::SFileEx_EntryComplete(reader) || sum != reader.Current->DataChecksum) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string what = argv[1];
    if (what == "makework" && argc == 5) return MakeWork(argv[2], std::atol(argv[3]), std::atol(argv[4]));
    if (what == "verify" && argc == 4) return Verify(argv[2], std::atol(argv[3]));
    if (std::getenv("PACKAGE_SPEED_NAMED")) plat::UseUnnamedTemporaries(false);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (what == "pack" && argc == 3) return Pack(argv[2]);
    if (what == "unpack" && argc == 3) return Unpack(argv[2]);
    return Usage();
}
