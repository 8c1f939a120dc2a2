#include "editor/Helpctrl.h"

#include <system_error>

#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/qtext.h"
#include "platform/settings.h"

namespace fs = std::filesystem;

namespace editor {

namespace {

constexpr char kHelpPathKey[] = "helppath";
constexpr char kHelpUrlKey[] = "helpurl";
constexpr char kHelpConnectKey[] = "helpconnect";
constexpr char kHelpConnectAskKey[] = "helpconnect_ask";

// True when path names something inside folder once links and ".." are resolved.
bool InsideFolder(const fs::path& folder, const fs::path& path) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    const fs::path full = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f) {
        if (b->empty()) continue;  // the trailing "" of a folder written with "/"
        if (f == full.end() || *b != *f) return false;
    }
    return f != full.end();
}

}  // namespace

THelpControl::THelpControl(const fs::path& programFolder)
    : HelpPath(programFolder / "help"), DefaultHelpPath(HelpPath) {
    ReadSettings();
}

THelpControl::~THelpControl() {
    try {
        WriteSettings();
    } catch (...) {
        // The store keeps values in memory until it is flushed; nothing can fail here that
        // the flush at the window's end would not report.
    }
}

void THelpControl::ReadSettings() {
    plat::SettingsStore& store = plat::Settings();
    if (store.Has("", kHelpPathKey)) HelpPath = store.ReadPath("", kHelpPathKey);
    if (store.Has("", kHelpUrlKey)) HelpUrl = store.ReadString("", kHelpUrlKey, HelpUrl);
    if (store.Has("", kHelpConnectKey)) HelpConnect = store.ReadInteger("", kHelpConnectKey, 1) != 0;
    if (store.Has("", kHelpConnectAskKey)) HelpConnectAsk = store.ReadInteger("", kHelpConnectAskKey, 1) != 0;
}

void THelpControl::WriteSettings() const {
    plat::SettingsStore& store = plat::Settings();
    store.WritePath("", kHelpPathKey, HelpPath);
    store.WriteString("", kHelpUrlKey, HelpUrl);
    store.WriteInteger("", kHelpConnectKey, HelpConnect ? 1 : 0);
    store.WriteInteger("", kHelpConnectAskKey, HelpConnectAsk ? 1 : 0);
}

void THelpControl::ShowHelp(const std::string& page, bool onlineOnly) {
    if (onlineOnly && !HelpConnect) {
        plat::Dialogs().MessageDlg(
            plat::J("インターネット上にあるオンラインヘルプへの接続を禁止されているため、ヘルプを参照できません\n"
                    "選択したヘルプコンテンツはインターネット上でのみサービスされています"),
            plat::MsgKind::Warning, plat::mbOK);
        return;
    }
    if (!onlineOnly && ShowLocalHelp(page)) return;
    if (ShowOnlineHelp(page)) return;
    plat::Dialogs().MessageDlg(plat::J("ヘルプを参照できません\nヘルプファイルをハードディスクにインストールするか、"
                                       "インターネット上にあるオンラインヘルプを参照するように設定してください"),
                               plat::MsgKind::Warning, plat::mbOK);
}

QUrl THelpControl::LocalUrl(const std::string& page) const {
    if (HelpPath.empty() || !plat::IsBareName(page)) return {};
    const fs::path file = plat::WorkPath(HelpPath, page);
    if (!plat::FileExists(file) || !InsideFolder(HelpPath, file)) return {};
    return QUrl::fromLocalFile(plat::ShownPath(file));
}

QUrl THelpControl::OnlineUrl(const std::string& page) const {
    if (HelpUrl.empty() || !plat::IsBareName(page)) return {};
    const QUrl url(plat::ToQ(HelpUrl + page), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    return url;
}

bool THelpControl::ShowLocalHelp(const std::string& page) {
    const QUrl url = LocalUrl(page);
    if (url.isEmpty()) return false;
    // A page that nothing on this machine can show counts as no local help: the online help,
    // or the message that no help can be shown, follows.
    return plat::Processes().OpenUrl(url.toString(QUrl::FullyEncoded));
}

bool THelpControl::ShowOnlineHelp(const std::string& page) {
    if (!HelpConnect) return false;
    // An address that is not an http(s) one counts as no online help at all: nothing else is
    // handed to the browser.
    const QUrl url = OnlineUrl(page);
    if (url.isEmpty()) return false;
    if (HelpConnectAsk &&
        plat::Dialogs().MessageDlg(
            plat::J("ローカルヘルプが見つからないか、選択したヘルプ項目がオンライン上でのみサポートされています。\n"
                    "インターネット上にあるオンラインヘルプを参照してもよろしいですか？\n\n"
                    "※この確認メッセージを表示しないようにするには「ヘルプの設定」で表示をＯＦＦに設定して下さい"),
            plat::MsgKind::Confirmation, plat::mbOKCancel) != plat::mrOk)
        return true;
    return plat::Processes().OpenUrl(url.toString(QUrl::FullyEncoded));
}

}  // namespace editor
