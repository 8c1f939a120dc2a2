// The per-user settings store (what the programs keep between runs): groups of keys, text
// values in code page 932, integers as integers, host paths as host paths.
#ifndef PLATFORM_SETTINGS_H
#define PLATFORM_SETTINGS_H

#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class QSettings;

namespace plat {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // group: "" for the top level, or a subkey such as "runtime"; key and text values code page 932.
    virtual bool Has(const std::string& group, const std::string& key) = 0;
    virtual std::string ReadString(const std::string& group, const std::string& key, const std::string& def) = 0;
    virtual int32_t ReadInteger(const std::string& group, const std::string& key, int32_t def) = 0;
    virtual std::filesystem::path ReadPath(const std::string& group, const std::string& key) = 0;
    virtual void WriteString(const std::string& group, const std::string& key, const std::string& value) = 0;
    virtual void WriteInteger(const std::string& group, const std::string& key, int32_t value) = 0;
    virtual void WritePath(const std::string& group, const std::string& key, const std::filesystem::path& value) = 0;
    virtual void Erase(const std::string& group, const std::string& key) = 0;
    // Writes what changed; raises EWriteError with the cause when the store could not be written.
    virtual void Flush() = 0;
};

// An INI file through QSettings (written whole through a temporary file by Qt).
class IniSettings : public SettingsStore {
public:
    explicit IniSettings(const std::filesystem::path& file);
    ~IniSettings() override;
    IniSettings(const IniSettings&) = delete;
    IniSettings& operator=(const IniSettings&) = delete;

    bool Has(const std::string& group, const std::string& key) override;
    std::string ReadString(const std::string& group, const std::string& key, const std::string& def) override;
    int32_t ReadInteger(const std::string& group, const std::string& key, int32_t def) override;
    std::filesystem::path ReadPath(const std::string& group, const std::string& key) override;
    void WriteString(const std::string& group, const std::string& key, const std::string& value) override;
    void WriteInteger(const std::string& group, const std::string& key, int32_t value) override;
    void WritePath(const std::string& group, const std::string& key, const std::filesystem::path& value) override;
    void Erase(const std::string& group, const std::string& key) override;
    void Flush() override;

private:
    QString Key(const std::string& group, const std::string& key) const;
    std::filesystem::path file_;
    std::unique_ptr<QSettings> settings_;
};

// The user's settings file: $XDG_CONFIG_HOME/tavor/Quillery3.conf.
std::filesystem::path UserSettingsFile();
// The store in force (the user's settings file unless a test installed another).
SettingsStore& Settings();

}  // namespace plat

#endif
