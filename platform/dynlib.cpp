#include "platform/dynlib.h"

#include <dlfcn.h>


namespace plat {

TDynLib::~TDynLib() { Unload(); }

bool TDynLib::Load(const std::filesystem::path& path) {
    Unload();
    // RTLD_LOCAL: every plug-in exports the same entry-point names.
    // A bare name would make dlopen search the system's library folders instead of ours.
    std::string native = path.native();
    if (native.find('/') == std::string::npos) native = "./" + native;
    return Open(native.c_str(), RTLD_NOW | RTLD_LOCAL);
}

bool TDynLib::LoadSystemLibrary(const std::string& soname) {
    Unload();
    return Open(soname.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

bool TDynLib::Open(const char* name, int flags) {
    handle_ = dlopen(name, flags);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : "";
        return false;
    }
    error_.clear();
    return true;
}

void TDynLib::Unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

void* TDynLib::Symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

}  // namespace plat
