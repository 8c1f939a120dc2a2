// The setup program's work: records where the player is, so the editor can start it for test
// play, and, when the user agrees, makes .zf3 documents open in the editor. Everything is
// registered for the user who runs it; the machine-wide copy of the player path is written
// only where that user may write. It talks to the user through message boxes only.
#ifndef TOOLS_INSTALL_SETUP_H
#define TOOLS_INSTALL_SETUP_H

#include <QString>
#include <filesystem>
#include <functional>
#include <string>

namespace tools::install {

// Exit codes; -1 reaches the shell as 255.
enum TExitCode : int { kSetupDone = 0, kSetupDeclined = 2, kSetupFailed = -1 };

inline constexpr char kMimeType[] = "application/x-zf3file";
inline constexpr char kDesktopId[] = "tavor-quillery3.desktop";

// Where the setup reads and writes.
struct TSetupPaths {
    std::filesystem::path ProgramFolder;       // the setup program's own folder, beside the editor and the player
    std::filesystem::path SystemSettingsFile;  // the machine-wide copy of the player path
    std::filesystem::path DataHome;            // $XDG_DATA_HOME: MIME package, desktop entry, icon, file-type values
    std::filesystem::path ConfigHome;          // $XDG_CONFIG_HOME: mimeapps.list

    // The XDG folders of the environment (their defaults under $HOME when unset); the
    // machine-wide file lies in the first folder of $XDG_CONFIG_DIRS (default /etc/xdg).
    static TSetupPaths FromEnvironment(const std::filesystem::path& programFolder);
};

class TSetup {
public:
    explicit TSetup(TSetupPaths paths);

    // The whole setup; returns the exit code.
    int Run();

    // One value of the file type in the user's file-type store (sub-key, value name, data);
    // false when it could not be written.
    bool SetClassesRootValue(const std::string& subKey, const std::string& valueName, const QString& data);

    std::filesystem::path PlayerPath() const;
    std::filesystem::path EditorPath() const;
    std::filesystem::path IconSource() const;  // the icon shipped beside the setup program
    // The stored edit command: the editor's path and %1, each in double quotes.
    QString EditCommand() const;
    // The desktop entry's Exec value, quoted and escaped as desktop entries require.
    QString DesktopExec() const;
    // The failure box's text: the Part's line, then what could not be written and why.
    QString FailureText() const;
    // What the last failed write said (the file and the system's cause); empty before one.
    QString LastFailure;

    std::filesystem::path ClassesFile() const;
    std::filesystem::path MimePackageFile() const;
    std::filesystem::path DesktopFile() const;
    std::filesystem::path IconFile() const;
    std::filesystem::path MimeAppsFile() const;

    // Whether a settings file could be written at path by this user (the file, or the nearest
    // folder that exists on the way to it, is writable).
    static bool MayWrite(const std::filesystem::path& path);

    // Finds a cache tool by name; an empty path when it is not installed.
    std::function<std::filesystem::path(const QString& name)> FindTool;

    TSetupPaths Paths;

private:
    bool RegisterPlayer();
    bool RegisterFileType();
    void WriteFreedesktopFiles();
    void UpdateCaches();
};

// The mimeapps.list text with our type's default application set in [Default Applications];
// every other byte of the text stays as it was.
std::string WithDefaultApplication(const std::string& text, const std::string& mimeType, const std::string& desktopId);
// Whether an argument holds a character that desktop entries reserve (or a control character),
// so that it must stand in double quotes.
bool NeedsDesktopQuotes(const QString& argument);
// One argument of a desktop entry's Exec value: as it is when nothing in it is reserved, else in
// double quotes with the characters the quoting reserves escaped; then the value's own escapes
// and the doubled "%" as desktop entries require.
QString DesktopExecArgument(const QString& argument);

// While it lives (the making of the application object), a window system that cannot be
// reached ends the program with a line in our words on stderr and exit status 1, where Qt would
// abort; Qt's own notes from that time are dropped then, and passed on otherwise.
class TDisplayRequired {
public:
    TDisplayRequired();
    ~TDisplayRequired();
    TDisplayRequired(const TDisplayRequired&) = delete;
    TDisplayRequired& operator=(const TDisplayRequired&) = delete;
};

// The line TDisplayRequired writes (UTF-8, without its line end).
inline constexpr char kNoDisplayMessage[] =
    "Quillery 3 Setup: 画面（ディスプレイ）に接続できないため起動できません。"
    "デスクトップの中から起動してください（環境変数 DISPLAY または WAYLAND_DISPLAY が必要です）";

}  // namespace tools::install

#endif
