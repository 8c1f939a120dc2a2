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
    // False when nothing on this machine can show the address.
    virtual bool OpenUrl(const QString& url) = 0;
};

class QtProcessStarter : public ProcessStarter {
public:
    // How long OpenUrl waits for the opener's answer, in milliseconds.
    static constexpr int kOpenerPatience = 3000;

    explicit QtProcessStarter(int openerPatience = kOpenerPatience) : openerPatience_(openerPatience) {}
    bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) override;
    // Runs "xdg-open <url>" and reads its exit status: an opener that is missing, cannot start,
    // crashes or ends with a status other than 0 has shown nothing. One still running after the
    // patience has handed the page on (a browser it started keeps it alive) and is left running.
    bool OpenUrl(const QString& url) override;

private:
    int openerPatience_;
};

ProcessStarter& Processes();

}  // namespace plat

#endif
