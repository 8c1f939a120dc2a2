// Starting another program with its arguments (never through a shell) and opening a help page.
#ifndef PLATFORM_PROCESS_H
#define PLATFORM_PROCESS_H

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

namespace plat {

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // arguments are host text (paths as the file system spells them). False when it did not start.
    virtual bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) = 0;
    virtual bool OpenUrl(const QString& url) = 0;
};

class QtProcessStarter : public ProcessStarter {
public:
    bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) override;
    bool OpenUrl(const QString& url) override;
};

ProcessStarter& Processes();

}  // namespace plat

#endif
