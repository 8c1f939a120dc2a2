// links: zbind zplatform_testing
// Feeds arbitrary bytes to the package utility as a document in a small work folder: the
// collection of the files its commands and head keys name must not crash, and what it lists
// must be files of the work (never outside its folder), each once. The same bytes also go to
// the stub check as a stub: a stub it accepts must leave the archive behind it where a reader
// finds it, one it refuses must be one a reader would misread (or no program).
#include <unistd.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/testing/doubles.h"
#include "tools/bind/package_maker.h"
#include "fuzz/scratch.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// Files of the work (host names, UTF-8; "ソ" ends in the byte 0x5C in code page 932), and files
// beside the work that no name may reach.
const char* const kWorkFiles[] = {"bg01.png", "表紙.png", "click.wav", "readme.txt", "data/chara.png", "data/bgm.ogg",
                                  "data/ソード.wav", "data/cursor.ani", "data/表/ソ.png", "Sub/Inner.PNG",
                                  "data/data/deep.png"};
const char* const kOutsideFiles[] = {"secret.wav", "neighbour/other.png", "data/chara.png"};

struct Work {
    fs::path root;
    fs::path folder;
    fs::path document;
    plat::ScriptedDialogs dialogs;
    tools::pack::TPackageMaker maker{fs::path(), nullptr};

    Work() {
        root = fuzzing::ScratchPath("bind_names_fuzz");
        folder = root / "work";
        document = folder / "doc.zf3";
        for (const char* name : kWorkFiles) Touch(folder / fs::path(name));
        for (const char* name : kOutsideFiles) Touch(root / fs::path(name));
    }
    ~Work() {
        std::error_code error;
        fs::remove_all(root, error);
    }
    static void Touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) Fail("cannot make " + path.string());
        std::fclose(f);
    }
};

Work& TheWork() {
    static Work work;
    return work;
}

bool Inside(const fs::path& folder, const fs::path& path) {
    const fs::path relative = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
    return !relative.empty() && *relative.begin() != "..";
}

void CheckList(Work& work, const plat::TStringList& list, const char* which) {
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& name = list[i];
        const fs::path path = work.maker.FindDataFile(name);
        if (path.empty() || !fs::is_regular_file(path))
            Fail(std::string(which) + ": listed but not found: " + name);
        if (!Inside(work.folder, path)) Fail(std::string(which) + ": a file outside the work: " + path.string());
        for (int j = 0; j < i; ++j)
            if (plat::SameText(list[j], name)) Fail(std::string(which) + ": listed twice: " + name);
    }
}

// Where a reader finds the archive behind the stub: the position after the separator, or -1.
long ArchiveStart(const std::string& stub) {
    std::string file = stub + std::string(255, '-') + "+QY3PKG";
    std::FILE* f = fmemopen(file.data(), file.size(), "rb");
    if (!f) Fail("fmemopen");
    const long at = core::SFileEx_SkipProgramPrefix(f) ? std::ftell(f) : -1;
    std::fclose(f);
    return at;
}

void CheckStub(const std::string& bytes) {
    const bool usable = tools::pack::IsUsableStub(bytes);
    if (!core::SFileEx_StartsAsProgram(bytes)) {
        if (usable) Fail("stub: accepted a stub that is no program");
        return;
    }
    const long expected = static_cast<long>(bytes.size()) + 256;
    const long found = ArchiveStart(bytes);
    if (usable && found != expected) Fail("stub: accepted, but a reader finds the archive elsewhere");
    if (!usable && found == expected) Fail("stub: refused, though a reader finds the archive behind it");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    TheWork();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Work& work = TheWork();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckStub(bytes);

    std::FILE* f = std::fopen(work.document.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    work.dialogs.boxes.clear();
    try {
        work.maker.CollectFiles(work.document);
    } catch (const std::exception&) {
        // A damaged document is refused with its message; the package is not made.
        return 0;
    }
    // A damaged document has its own boxes as it is read; the missing files make one more.
    static const std::string missing = plat::J("Zorbelファイルからアクセスされているファイルが見つかりません");
    int missingBoxes = 0;
    for (const auto& box : work.dialogs.boxes) missingBoxes += box.text.compare(0, missing.size(), missing) == 0;
    if (missingBoxes > 1) Fail("more than one box for the missing files");
    CheckList(work, work.maker.GraphicList, "pictures");
    CheckList(work, work.maker.SoundList, "sounds");
    return 0;
}
