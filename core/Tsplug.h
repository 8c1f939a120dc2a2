// Loader of image plug-ins (*.spi): loads every plug-in that matches a file mask, keeps the
// accepted ones, offers a file-dialog filter of their formats and decodes a file, stream or
// memory block into a bitmap through the first plug-in that accepts it.
#ifndef CORE_TSPLUG_H
#define CORE_TSPLUG_H

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/dynlib.h"
#include "platform/spi.h"
#include "platform/streams.h"

namespace core {

class TSusiePlugIn;

// One loaded plug-in.
struct TPlug {
    plat::TDynLib module;
    std::filesystem::path path;
    std::string version;     // info 0: must be "00IN"
    std::string about;       // info 1
    std::string mask;        // info 2, upper-cased (*.JPG ...)
    std::string formatName;  // info 3
    spi::GetPluginInfoFunc GetPluginInfo = nullptr;
    spi::GetPictureInfoFunc GetPictureInfo = nullptr;
    spi::IsSupportedFunc IsSupported = nullptr;
    spi::GetPictureFunc GetPicture = nullptr;
    void* preview = nullptr;  // looked up, never called
};

// sender, numerator, denominator: raised while a plug-in decodes.
using TWorking = std::function<void(TSusiePlugIn* sender, int num, int denom)>;

class TSusiePlugIn {
public:
    explicit TSusiePlugIn(void* owner = nullptr);
    virtual ~TSusiePlugIn();
    TSusiePlugIn(const TSusiePlugIn&) = delete;
    TSusiePlugIn& operator=(const TSusiePlugIn&) = delete;

    bool AutoSusie = false;
    TWorking OnWorking;

    // mask: a host folder with a file-name pattern ("*.spi"). The number of plug-ins added.
    virtual int OpenPlugIn(const std::filesystem::path& mask);
    virtual bool ClosePlugIn();
    virtual const TPlug* GetPlugInInfo(int index) const;
    virtual bool LoadFromFile(const std::filesystem::path& path, plat::TBitmap& bitmap);
    virtual bool LoadFromMemory(const void* data, int64_t length, plat::TBitmap& bitmap);
    virtual bool LoadFromStream(plat::TMemoryStream& stream, int64_t size, plat::TBitmap& bitmap);

    int GetPlugNum() const { return static_cast<int>(plugs_.size()); }
    // 0 when a loaded plug-in has exactly this path, else -1.
    int CheckPlug(const std::filesystem::path& path) const;
    const std::string& Filter() const { return filter_; }

private:
    std::unique_ptr<TPlug> LoadPlug(const std::filesystem::path& path) const;
    bool Decode(TPlug& plug, const void* data, int64_t length, plat::TBitmap& bitmap);
    static int ProgressCallback(int num, int denom, intptr_t data);

    std::vector<std::unique_ptr<TPlug>> plugs_;
    std::string filter_;
    std::exception_ptr callbackError_;
};

}  // namespace core

#endif
