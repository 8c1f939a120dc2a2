#include "tools/install/setup.h"

#include <unistd.h>

#include <QStandardPaths>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/qtext.h"
#include "platform/settings.h"
#include "platform/streams.h"

namespace tools::install {

namespace fs = std::filesystem;
using plat::J;

namespace {

constexpr char kRuntimeGroup[] = "runtime";
constexpr char kPlayerKey[] = "exefile";
constexpr char kDefaultValue[] = "Default";  // the unnamed value of a key in the file-type store
constexpr char kDefaultSection[] = "[Default Applications]";
constexpr char kIconName[] = "application-x-zf3file";

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
    if (!plat::ForceDirectories(path.parent_path())) {
        const int error = plat::WriteAccessError(path);
        QString message = QStringLiteral("フォルダ「%1」を作成できません").arg(plat::ShownPath(path.parent_path()));
        if (error != 0) message += QStringLiteral("（%1）").arg(plat::SystemErrorText(error));
        throw plat::EFCreateError(message);
    }
    plat::ReplaceFile(path, [&bytes](const fs::path& temp) {
        plat::TFileStream file(temp, plat::FileMode::Create);
        file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        file.Close();
    });
}

std::string ReadFileBytes(const fs::path& path) {
    if (!plat::FileExists(path)) return {};
    plat::TMemoryStream stream;
    stream.LoadFromFile(path);
    return std::string(stream.Memory(), static_cast<size_t>(stream.Size()));
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

// ---------------------------------------------------------------- paths

TSetupPaths TSetupPaths::FromEnvironment(const fs::path& programFolder) {
    TSetupPaths paths;
    paths.ProgramFolder = programFolder;
    paths.DataHome = plat::HostPathFromQ(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    paths.ConfigHome = plat::HostPathFromQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    // The first absolute folder of the list; relative ones are ignored, as the XDG rules say.
    fs::path systemConfig = "/etc/xdg";
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    const std::string list = dirs ? dirs : "";
    for (size_t start = 0; start <= list.size();) {
        const size_t colon = std::min(list.find(':', start), list.size());
        const std::string folder = list.substr(start, colon - start);
        if (!folder.empty() && folder[0] == '/') {
            systemConfig = folder;
            break;
        }
        start = colon + 1;
    }
    paths.SystemSettingsFile = systemConfig / "tavor" / "Quillery3.conf";
    return paths;
}

TSetup::TSetup(TSetupPaths paths)
    : FindTool([](const QString& name) { return plat::HostPathFromQ(QStandardPaths::findExecutable(name)); }),
      Paths(std::move(paths)) {}

fs::path TSetup::PlayerPath() const { return Paths.ProgramFolder / "zorbelplay"; }
fs::path TSetup::EditorPath() const { return Paths.ProgramFolder / "quillery"; }
fs::path TSetup::IconSource() const { return Paths.ProgramFolder / "zf3file.svg"; }

fs::path TSetup::ClassesFile() const { return Paths.DataHome / "tavor" / "Quillery3-filetypes.conf"; }
fs::path TSetup::MimePackageFile() const { return Paths.DataHome / "mime" / "packages" / "tavor-quillery3.xml"; }
fs::path TSetup::DesktopFile() const { return Paths.DataHome / "applications" / kDesktopId; }
fs::path TSetup::IconFile() const {
    return Paths.DataHome / "icons" / "hicolor" / "scalable" / "mimetypes" / (std::string(kIconName) + ".svg");
}
fs::path TSetup::MimeAppsFile() const { return Paths.ConfigHome / "mimeapps.list"; }

QString TSetup::EditCommand() const {
    return QLatin1Char('"') + plat::ShownPath(EditorPath()) + QStringLiteral("\" \"%1\"");
}

QString TSetup::DesktopExec() const { return DesktopExecArgument(plat::ShownPath(EditorPath())) + QStringLiteral(" %f"); }

bool TSetup::MayWrite(const fs::path& path) {
    std::error_code ec;
    // The settings file is replaced through a new file beside it, so its folder must take one.
    fs::path folder = path.parent_path();
    while (!folder.empty() && !fs::exists(folder, ec) && folder != folder.parent_path()) folder = folder.parent_path();
    if (!fs::is_directory(folder, ec) || ::access(folder.c_str(), W_OK | X_OK) != 0) return false;
    return !fs::exists(path, ec) || ::access(path.c_str(), W_OK) == 0;
}

// ---------------------------------------------------------------- the steps

int TSetup::Run() {
    if (Paths.ProgramFolder.empty()) {
        plat::Dialogs().MessageDlg(J("ファイルのパスが取得できませんでした"), plat::MsgKind::Error, plat::mbOK);
        return kSetupFailed;
    }
    if (!RegisterPlayer()) {
        plat::Dialogs().MessageBox(FailureText(), plat::MsgKind::Error, plat::mbOK);
        return kSetupFailed;
    }
    const int answer = plat::Dialogs().MessageDlg(
        J("拡張子の関連付けを行いますか？\r\n関連付けられる拡張子は .zf3 です。"), plat::MsgKind::Confirmation, plat::mbYesNo);
    if (answer != plat::mrYes) return kSetupDeclined;
    if (!RegisterFileType()) {
        plat::Dialogs().MessageBox(FailureText(), plat::MsgKind::Plain, plat::mbOK);
        return kSetupFailed;
    }
    UpdateCaches();
    plat::Dialogs().MessageDlg(J("セットアップ完了しました。"), plat::MsgKind::Information, plat::mbOK);
    return kSetupDone;
}

bool TSetup::RegisterPlayer() {
    try {
        // The store the editor reads the player's path from.
        plat::SettingsStore& user = plat::Settings();
        user.WritePath(kRuntimeGroup, kPlayerKey, PlayerPath());
        user.Flush();
        // Nothing reads the machine-wide copy, so a user who may not write it goes on without it.
        if (MayWrite(Paths.SystemSettingsFile)) {
            plat::IniSettings machine(Paths.SystemSettingsFile);
            machine.WritePath(kRuntimeGroup, kPlayerKey, PlayerPath());
            machine.Flush();
        }
        return true;
    } catch (const std::exception& e) {
        LastFailure = plat::ShownError(e);
        return false;
    }
}

QString TSetup::FailureText() const {
    QString text = plat::ToQ(J("レジストリの書き込みに失敗しました"));
    if (!LastFailure.isEmpty()) text += QStringLiteral("\r\n") + LastFailure;
    return text;
}

bool TSetup::SetClassesRootValue(const std::string& subKey, const std::string& valueName, const QString& data) {
    std::string group = subKey;
    for (char& c : group)
        if (c == '\\') c = '/';
    try {
        plat::IniSettings classes(ClassesFile());
        // The data may hold host paths, so it is kept the way the store keeps paths.
        classes.WritePath(group, valueName.empty() ? kDefaultValue : valueName, plat::HostPathFromQ(data));
        classes.Flush();
        return true;
    } catch (const std::exception& e) {
        LastFailure = plat::ShownError(e);
        return false;
    }
}

bool TSetup::RegisterFileType() {
    struct TValue {
        const char* subKey;
        QString data;
    };
    const TValue values[] = {
        {".zf3", QStringLiteral("zf3file")},
        {"zf3file", QStringLiteral("Zorbel Script File ver.3")},
        {"zf3file\\DefaultIcon", plat::ShownPath(IconSource())},
        {"zf3file\\shell\\edit", plat::ToQ(J("編集(&E)"))},
        {"zf3file\\shell\\edit\\command", EditCommand()},
    };
    for (const TValue& value : values)
        if (!SetClassesRootValue(value.subKey, "", value.data)) return false;
    try {
        WriteFreedesktopFiles();
        return true;
    } catch (const std::exception& e) {
        LastFailure = plat::ShownError(e);
        return false;
    }
}

void TSetup::WriteFreedesktopFiles() {
    WriteFileBytes(MimePackageFile(),
                   std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                               "  <mime-type type=\"") + kMimeType + "\">\n"
                               "    <comment>Zorbel Script File ver.3</comment>\n"
                               "    <icon name=\"" + kIconName + "\"/>\n"
                               "    <glob pattern=\"*.zf3\"/>\n"
                               "  </mime-type>\n"
                               "</mime-info>\n");
    // The icon is ours and optional: without it the desktop shows its generic one.
    if (plat::FileExists(IconSource())) WriteFileBytes(IconFile(), ReadFileBytes(IconSource()));
    WriteFileBytes(DesktopFile(), "[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Quillery 3\n"
                                  "Comment=Zorbel Script File ver.3\n"
                                  "Exec=" + Utf8(DesktopExec()) + "\n"
                                  "Icon=" + kIconName + "\n"
                                  "MimeType=" + kMimeType + ";\n"
                                  "Terminal=false\n"
                                  "Categories=Development;\n");
    const fs::path mimeApps = MimeAppsFile();
    WriteFileBytes(mimeApps, WithDefaultApplication(ReadFileBytes(mimeApps), kMimeType, kDesktopId));
}

void TSetup::UpdateCaches() {
    // The caches only speed the desktop up; a missing tool or a failed run is no failure.
    const std::pair<const char*, fs::path> caches[] = {
        {"update-mime-database", Paths.DataHome / "mime"},
        {"update-desktop-database", Paths.DataHome / "applications"},
    };
    for (const auto& [name, folder] : caches) {
        const fs::path tool = FindTool ? FindTool(QString::fromLatin1(name)) : fs::path();
        if (!tool.empty()) plat::Processes().Start(tool, {folder.native()});
    }
}

// ---------------------------------------------------------------- file formats

std::string WithDefaultApplication(const std::string& text, const std::string& mimeType, const std::string& desktopId) {
    const std::string entry = mimeType + "=" + desktopId;
    // Lines with their own endings, so the rest of the file comes back byte for byte.
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string::npos ? text.size() : newline + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    const auto content = [](const std::string& line) { return plat::TrimmedView(line); };
    // Desktops read groups of the same name as one group and take the last line that gives a
    // key, so every line that gives our type is set: none of them may keep the old program.
    size_t insertAt = 0;  // after the first [Default Applications] group's last entry; 0: no such group
    bool inGroup = false, inFirstGroup = false, replaced = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = content(lines[i]);
        if (!line.empty() && line.front() == '[') {
            inGroup = line == kDefaultSection;
            inFirstGroup = inGroup && insertAt == 0;
            if (inFirstGroup) insertAt = i + 1;
            continue;
        }
        if (!inGroup) continue;
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos && plat::TrimmedView(line.substr(0, eq)) == mimeType) {
            const bool crlf = lines[i].size() >= 2 && lines[i].compare(lines[i].size() - 2, 2, "\r\n") == 0;
            const bool lf = !lines[i].empty() && lines[i].back() == '\n';
            lines[i] = entry + (crlf ? "\r\n" : lf ? "\n" : "");
            replaced = true;
        } else if (inFirstGroup && !line.empty()) {
            insertAt = i + 1;
        }
    }
    if (!replaced) {
        if (insertAt == 0) {
            std::string out = text;
            if (!out.empty() && out.back() != '\n') out += '\n';
            return out + kDefaultSection + "\n" + entry + "\n";
        }
        // After the group's last entry, so blank lines before the next group stay where they were.
        if (!lines[insertAt - 1].empty() && lines[insertAt - 1].back() != '\n') lines[insertAt - 1] += '\n';
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry + "\n");
    }
    std::string out;
    for (const std::string& l : lines) out += l;
    return out;
}

bool NeedsDesktopQuotes(const QString& argument) {
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    for (const QChar c : argument)
        if (kReserved.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

QString DesktopExecArgument(const QString& argument) {
    // Quotes only where the rules ask for them: a reader that simply takes the first word of
    // the line (xdg-open without a desktop session) then still finds the program.
    QString quoted;
    if (NeedsDesktopQuotes(argument)) {
        quoted = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted += QLatin1Char('"');
    } else {
        quoted = argument;
    }
    // A reader undoes the value's own escapes first, then the quoting, then the field codes.
    QString value;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\')) value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n')) value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t')) value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r')) value += QStringLiteral("\\r");
        else if (c == QLatin1Char('%')) value += QStringLiteral("%%");
        else value += c;
    }
    return value;
}

// ---------------------------------------------------------------- start-up

namespace {

struct THeldMessage {
    QtMsgType type;
    QString text;
};
QtMessageHandler previousHandler = nullptr;

std::vector<THeldMessage>& HeldMessages() {
    static std::vector<THeldMessage> held;
    return held;
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // The only fatal error while the application object is made is a window system that
        // cannot be started; nothing has been written yet.
        std::fputs(kNoDisplayMessage, stderr);
        std::fputs("\n", stderr);
        std::_Exit(1);
    }
    HeldMessages().push_back({type, qFormatLogMessage(type, context, text)});
}

}  // namespace

TDisplayRequired::TDisplayRequired() { previousHandler = qInstallMessageHandler(HoldMessage); }

TDisplayRequired::~TDisplayRequired() {
    qInstallMessageHandler(previousHandler);
    std::vector<THeldMessage> held;
    held.swap(HeldMessages());
    for (const THeldMessage& message : held) {
        const QMessageLogContext context;
        if (previousHandler) previousHandler(message.type, context, message.text);
        else std::fprintf(stderr, "%s\n", message.text.toLocal8Bit().constData());
    }
}

}  // namespace tools::install
