// The editor's document controller: the one object through which the main window and every
// dialog reach the open document. It owns the document, its variables, layers, the help and
// the image plug-ins, knows the document's file and folders, opens and saves the document,
// finds the data files that commands name and copies picked media files into the work.
#ifndef EDITOR_OQY_CTRL_H
#define EDITOR_OQY_CTRL_H

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/Tsplug.h"
#include "core/lay_ctrl.h"
#include "core/var_ctrl.h"
#include "core/vek_grf.h"
#include "core/zorbel_file.h"
#include "editor/Helpctrl.h"
#include "platform/bitmap.h"
#include "platform/settings.h"
#include "platform/streams.h"

namespace editor {

// The file name of a document that was never saved.
inline const std::filesystem::path kNewFile{"NewFile"};

inline constexpr char kRuntimeGroup[] = "runtime";
inline constexpr char kPlayerPathKey[] = "exefile";
inline constexpr int32_t kEditorCommandVersion = 19;

class TZorbelCtrl {
public:
    // programFolder: where the program, its help folder and its sibling programs are.
    explicit TZorbelCtrl(const std::filesystem::path& programFolder);
    // Frees the plug-ins, then the help (which writes its settings), layers, variables, document.
    ~TZorbelCtrl();
    TZorbelCtrl(const TZorbelCtrl&) = delete;
    TZorbelCtrl& operator=(const TZorbelCtrl&) = delete;

    void New();
    // The checks, the load and the version questions. Abort to a version question ends the
    // program (the pump's terminate) and gives false.
    bool Open(const std::filesystem::path& path);
    // Existence and header checks, then the load; false (with its message) changes nothing.
    bool Load(const std::filesystem::path& path);
    bool CheckFileVersion();
    // Stamps head block "Zorbel" and writes the document through a temporary file renamed over
    // the old one. Raises with the cause when it could not be written; the document's file
    // name and folders then stay as they were.
    void Save(const std::filesystem::path& path);
    void UpdateFromDocument();

    // The file a bare name stands for: in the data folder, else in the document's folder; an
    // empty path ("No Entry") when it is in neither, the document was never saved, or the name
    // leads outside the work.
    std::filesystem::path FindDataFile(const std::string& name);
    // Copies a picked file into the data folder (or the document's folder) unless it lies
    // there already or a file of its name is there; the bare name to store in a command, or
    // empty after a refusal or a failed copy (each reported in a box).
    std::string ImportDataFile(const std::filesystem::path& source);
    bool LoadImage(const std::string& name, core::TVekGraphic& picture);
    bool LoadBitmap(const std::string& name, plat::TBitmap& bitmap);
    void SetSusieEnabled(bool on);

    bool IsNewFile() const { return FileName == kNewFile; }
    // False after a warning when the document was never saved: the files a command names are
    // looked for beside the document, so picking one needs a saved document.
    bool CheckSaved();

    std::unique_ptr<core::TZorbelFile> File;
    std::unique_ptr<core::TVariableCtrl> Variables;
    std::unique_ptr<core::TLayerCtrl> Layers;
    std::unique_ptr<THelpControl> Help;
    std::unique_ptr<core::TSusiePlugIn> SusiePlugIn;
    std::filesystem::path FileName = kNewFile;
    std::filesystem::path DocumentFolder;  // empty for a new document
    std::filesystem::path DataFolder;      // empty when the document sets no data folder
    std::string CurrentBook;
    std::string CurrentPage;
    std::filesystem::path PlayerPath;      // from the settings written by setup
    std::filesystem::path PlayerFolder;
    bool SusieOpen = false;

    // Opens the stream a save writes into (the temporary file beside the document); a test
    // puts a failing one here to stand for a full disk.
    std::function<std::unique_ptr<plat::TStream>(const std::filesystem::path& temp)> OpenSaveStream;

private:
    void DeriveDataFolder(bool report);
    // The head block Zorbel can be read: it is found, or the index is whole (so it is missing).
    bool HeadReachable();

    std::filesystem::path programFolder_;
};

// Both name the same folder (also through links), or would once created.
bool IsSameFolder(const std::filesystem::path& a, const std::filesystem::path& b);

// What a name is for, for the checks below.
enum class TNameKind { Book, Page };
// True when the document can hold typed as a book or page name (not empty, none of the
// characters its tags and index use, every character in code page 932); name gets the code
// page 932 text. Otherwise an error box says why and the result is false.
bool CheckDocumentName(TNameKind kind, const QString& typed, std::string& name);
// The same for a file's name stored in a command: a bare name in code page 932.
bool CheckDataFileName(const std::filesystem::path& file, std::string& name);

}  // namespace editor

#endif
