// Where a fuzz target keeps its files.
#ifndef FUZZ_SCRATCH_H
#define FUZZ_SCRATCH_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzing {

// Under TMPDIR, named after the target and the process, so that targets and workers running
// side by side never share a file.
inline std::filesystem::path ScratchPath(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / (name + "_" + std::to_string(getpid()));
}

}  // namespace fuzzing

#endif
