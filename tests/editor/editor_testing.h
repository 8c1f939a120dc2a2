// What the editor's tests share: the services' doubles installed for a test's lifetime, and
// documents written as UTF-8 lines.
#ifndef TESTS_EDITOR_EDITOR_TESTING_H
#define TESTS_EDITOR_EDITOR_TESTING_H

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/testing/doubles.h"
#include "testutil.h"

namespace edtest {

namespace fs = std::filesystem;

// The scripted dialogs, also keeping the folder (with a proposed name) each file dialog got.
class RecordingDialogs : public plat::ScriptedDialogs {
public:
    fs::path OpenFileName(const std::string& caption, const fs::path& folder, const std::string& filter) override {
        proposed.push_back(folder);
        return ScriptedDialogs::OpenFileName(caption, folder, filter);
    }
    fs::path SaveFileName(const std::string& caption, const fs::path& folder, const std::string& filter) override {
        proposed.push_back(folder);
        return ScriptedDialogs::SaveFileName(caption, folder, filter);
    }
    // The value each input query offered before the answer replaced it (code page 932).
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
        offered.push_back(value);
        return ScriptedDialogs::InputQuery(caption, prompt, value);
    }
    std::vector<fs::path> proposed;
    std::vector<std::string> offered;
};

// Every service an editor test touches, replaced: nothing reaches the real settings file, the
// screen's boxes, the clock or other programs.
struct Services {
    RecordingDialogs dialogs;
    plat::MemorySettings settings;
    plat::FakeProcessStarter processes;
    plat::FakePump pump;
    plat::FixedDateTime date{2024, 5, 6, 7, 8, 9};
    plat::SeededRandom random{11};

    // The texts of the boxes shown so far, as UTF-8.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& box : dialogs.boxes) out.push_back(box.shown.toStdString());
        return out;
    }
    std::string LastText() const { return Texts().empty() ? std::string() : Texts().back(); }
};

inline const std::string kHeader0 = "/// Game Creative Tool - Quillery Third -";
inline const std::string kHeader1 = "/// test";

// A document of UTF-8 lines, written as code page 932 with CR LF after each.
inline void WriteDocument(const fs::path& path, const std::vector<std::string>& utf8Lines) {
    std::string text;
    for (const std::string& line : utf8Lines) text += plat::FromUtf8(line) + "\r\n";
    testutil::WriteFileBytes(path.native(), text);
}

// A well-formed document whose head block "Zorbel" holds the given key lines.
inline std::vector<std::string> Document(const std::vector<std::string>& zorbelKeys,
                                         const std::vector<std::string>& startPage = {}) {
    std::vector<std::string> lines = {kHeader0, kHeader1, "<Head=\"Zorbel\">"};
    lines.insert(lines.end(), zorbelKeys.begin(), zorbelKeys.end());
    lines.insert(lines.end(), {"<Head End>", "<Book=\"スタートブック\">", "<Page=\"スタートページ\">"});
    lines.insert(lines.end(), startPage.begin(), startPage.end());
    lines.insert(lines.end(), {"<Page End>", "<Book End>"});
    return lines;
}

inline std::string Read(const fs::path& path) { return testutil::ReadFileBytes(path.native()); }

}  // namespace edtest

#endif
