/*
 * Stores per-user settings in an INI file through QSettings, turning code-page-932 groups, keys
 * and texts into Qt strings and back at each call. Settings() returns an installed test store when
 * there is one, and otherwise the single IniSettings of the user's file.
 */
#include "platform/settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <cerrno>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/qtext.h"
#include "platform/services.h"

namespace plat {

IniSettings::IniSettings(const std::filesystem::path& file)
    : file_(file), settings_(std::make_unique<QSettings>(ShownPath(file), QSettings::IniFormat)) {}

IniSettings::~IniSettings() = default;

QString IniSettings::Key(const std::string& group, const std::string& key) const {
    // Group "runtime" with key "x" becomes "runtime/x"; an empty group leaves the key at the top
    // level.
    return group.empty() ? ToQ(key) : ToQ(group) + QLatin1Char('/') + ToQ(key);
}

bool IniSettings::Has(const std::string& group, const std::string& key) { return settings_->contains(Key(group, key)); }

std::string IniSettings::ReadString(const std::string& group, const std::string& key, const std::string& def) {
    const QVariant value = settings_->value(Key(group, key));
    return value.isValid() ? FromQ(value.toString()) : def;
}

int32_t IniSettings::ReadInteger(const std::string& group, const std::string& key, int32_t def) {
    bool ok = false;
    // A missing key gives an invalid value and text that is not a number also fails to convert;
    // both return def.
    const int32_t value = settings_->value(Key(group, key)).toInt(&ok);
    return ok ? value : def;
}

std::filesystem::path IniSettings::ReadPath(const std::string& group, const std::string& key) {
    const QVariant value = settings_->value(Key(group, key));
    return value.isValid() ? HostPathFromQ(value.toString()) : std::filesystem::path();
}

void IniSettings::WriteString(const std::string& group, const std::string& key, const std::string& value) {
    settings_->setValue(Key(group, key), ToQ(value));
}

void IniSettings::WriteInteger(const std::string& group, const std::string& key, int32_t value) {
    settings_->setValue(Key(group, key), value);
}

void IniSettings::WritePath(const std::string& group, const std::string& key, const std::filesystem::path& value) {
    settings_->setValue(Key(group, key), ShownPath(value));
}

void IniSettings::Erase(const std::string& group, const std::string& key) { settings_->remove(Key(group, key)); }

void IniSettings::Flush() {
    // Cleared first so that an errno left by an earlier call is not taken for the cause of this
    // failure.
    errno = 0;
    settings_->sync();
    if (settings_->status() == QSettings::NoError) return;
    // The store does not say why; what stands in the way on the path usually does.
    int error = WriteAccessError(file_);
    // The errno of the sync is used only when the path shows nothing in the way; with neither, the
    // message carries no cause.
    if (error == 0) error = errno;
    const QString message = QStringLiteral("設定ファイル「%1」に書き込めません").arg(ShownPath(file_));
    if (error == 0) throw EWriteError(message);
    throw EWriteError(message + QStringLiteral("（%1）").arg(SystemErrorText(error)));
}

std::filesystem::path UserSettingsFile() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return HostPathFromQ(config) / "tavor" / "Quillery3.conf";
}

SettingsStore& Settings() {
    SettingsStore* installed = CurrentServices().settings;
    if (installed) return *installed;
    // Built on the first call that finds no installed store, so a run where a test always installs
    // one never constructs the user's store.
    static IniSettings user(UserSettingsFile());
    return user;
}

}  // namespace plat
