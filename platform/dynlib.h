// Loads a shared object at run time, looks up its entry points by name and unloads it again:
// how the player reaches its picture plug-ins.
#ifndef PLATFORM_DYNLIB_H
#define PLATFORM_DYNLIB_H

#include <filesystem>
#include <string>

namespace plat {

class TDynLib {
public:
    TDynLib() = default;
    ~TDynLib();
    TDynLib(const TDynLib&) = delete;
    TDynLib& operator=(const TDynLib&) = delete;

    // False when it cannot be loaded (the reason is in LastError()).
    bool Load(const std::filesystem::path& path);
    void Unload();
    bool Loaded() const { return handle_ != nullptr; }
    // nullptr when the library has no such entry point.
    void* Symbol(const char* name) const;
    const std::string& LastError() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace plat

#endif
