// Loads a shared object at run time, looks up its entry points by name and unloads it again:
// how the player reaches its picture plug-ins and, once a work plays sound, the sound library.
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
    // A library of the system by its soname, found where the dynamic linker finds libraries.
    // It stays mapped until the process ends, also after Unload: threads it started (an
    // audio thread) may outlive whoever loaded it.
    bool LoadSystemLibrary(const std::string& soname);
    void Unload();
    bool Loaded() const { return handle_ != nullptr; }
    // nullptr when the library has no such entry point.
    void* Symbol(const char* name) const;
    const std::string& LastError() const { return error_; }

private:
    bool Open(const char* name, int flags);

    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace plat

#endif
