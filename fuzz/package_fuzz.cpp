// links: zplayer zplatform_testing
// Opens arbitrary bytes as the player opens a work: a package (or a program with a package
// behind it) with its document, the automatic extraction of its members into the data folder
// beside it, and the library whose book "_system" is merged into the document; or, for input
// that is a library, a plain work with that library. Then the start pages' commands are read
// and every member is loaded as a picture and as a text. Nothing may crash, hang, allocate
// without bound, or write anywhere but into the data folder named after the package.
//
// Most mutations change the members of a whole archive and keep its checksums right (see
// satchel_frame.h), so that they reach the document, the extraction and the loaders.
#include <unistd.h>

#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "core/archive/sfileex.h"
#include "platform/cp932.h"
#include "platform/testing/doubles.h"
#include "player/Za_ctrl.h"
#include "satchel_frame.h"
#include "fuzz/scratch.h"

namespace fs = std::filesystem;

namespace {

constexpr char kDocument[] =
    "///\r\n<Head=\"Zorbel\">\r\nFileType=QY3\r\nStartBook=b\r\nStartPage=p\r\nAutoExtract=1\r\n<Head End>\r\n"
    "<Book=\"b\">\r\n<Page=\"p\">\r\nrem.Text=start\r\n@rem\r\n<Page End>\r\n<Book End>\r\n";
constexpr char kLibraryDocument[] =
    "///\r\n<Head=\"Zorbel\">\r\nFileType=QY3\r\n<Head End>\r\n<Book=\"_system\">\r\n<Page=\"_init\">\r\n"
    "@Return\r\n<Page End>\r\n<Page=\"_reload\">\r\n@Return\r\n<Page End>\r\n<Book End>\r\n";

struct Harness {
    plat::ScriptedDialogs dialogs;
    plat::FakePump pump;
    plat::FakeClock clock;
    fs::path root;     // everything of this process
    fs::path work;     // the work's folder: the package and its data folder only
    fs::path library;  // the library a package is played with

    Harness() {
        root = fuzzing::ScratchPath("package_fuzz");
        work = root / "work";
        fs::create_directories(root / "lib");
        library = root / "lib" / "zorbelplay.zml";
        fuzzframe::Frame frame;
        frame.id = "QY3LIB";
        frame.members.push_back({"system.zf3", 0, 0, 0, kLibraryDocument});
        Write(library, fuzzframe::Build(frame));
    }
    ~Harness() {
        std::error_code error;
        fs::remove_all(root, error);
    }

    static void Write(const fs::path& path, const std::string& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // The run wrote nothing but its own files and the data folder's members.
    void CheckWrites(const std::set<std::string>& allowed) const {
        const std::set<std::string> own = {"lib", "work"}, libraries = {"zorbelplay.zml", "input.zml"};
        for (const fs::path& folder : {root, root / "lib", work}) {
            const std::set<std::string>& expected = folder == root ? own : folder == work ? allowed : libraries;
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (!expected.count(entry.path().filename().string())) {
                    std::fprintf(stderr, "written outside the data folder: %s\n", entry.path().c_str());
                    std::abort();
                }
            }
        }
        const fs::path data = work / "story";
        if (!fs::exists(data)) return;
        for (const auto& entry : fs::directory_iterator(data)) {
            if (!entry.is_regular_file() || entry.is_symlink()) {
                std::fprintf(stderr, "not a plain extracted file: %s\n", entry.path().c_str());
                std::abort();
            }
        }
    }
};

Harness& TheHarness() {
    static Harness harness;
    return harness;
}

// What the player does with a work once it is open: the start page's and the library's
// commands, and each member (up to a few) as a picture and as a text.
void ReadPage(player::TZorbelAccessControl& access) {
    for (int c = 0; c < access.Commands->GetCount() && c < 64; ++c) {
        core::TZorbelCommand command;
        access.Commands->GetCommand(c, command);
    }
}

void UseWork(player::TZorbelAccessControl& access) {
    ReadPage(access);
    access.Call("_system", "_init");
    ReadPage(access);
    access.Return();
    for (core::SatchelReader* reader : {&access.PackageReader, &access.LibraryReader}) {
        for (int i = 0; reader->File && i < reader->Count && i < 8; ++i) {
            const core::SatchelEntry* entry = core::SFileEx_GetEntry(*reader, i);
            if (!entry) continue;
            const std::string name = entry->Name;
            core::TVekGraphic picture;
            access.LoadImage(name, picture);
            plat::TStringList lines;
            access.LoadTextList(name, lines);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(*argc, *argv);
    TheHarness();
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    return fuzzframe::Mutate(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness& h = TheHarness();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const bool isLibrary = input.compare(0, 6, "QY3LIB") == 0;
    std::error_code error;
    fs::remove_all(h.work, error);
    fs::create_directories(h.work);
    const fs::path document = h.work / (isLibrary ? "story.zf3" : "story.zp3");
    const fs::path library = isLibrary ? h.root / "lib" / "input.zml" : h.library;
    Harness::Write(document, isLibrary ? std::string(kDocument) : input);
    if (isLibrary) Harness::Write(library, input);
    h.dialogs.boxes.clear();
    h.dialogs.answers.clear();
    h.pump.terminated = false;
    {
        player::TZorbelAccessControl access;
        access.ProgramFolder = h.root / "lib";
        if (access.Open(document) && access.OpenLibrary(library)) UseWork(access);
        access.CloseLibrary();
        access.CloseDocument();
    }
    h.CheckWrites({"story.zp3", "story.zf3", "story"});
    if (isLibrary) fs::remove(library, error);
    fs::remove_all(h.work, error);
    return 0;
}
