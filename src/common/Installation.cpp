#include "common/Installation.h"

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

// The manual's folder relative to the executables' folder in an
// installation; the build sets it from its install directories.
#ifndef GRIDMONT_MANUAL_FROM_BINDIR
#define GRIDMONT_MANUAL_FROM_BINDIR "../share/doc/gridmont/manual"
#endif

namespace gridmont {

namespace {

std::string folderOf(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string programFolder(const char* argv0) {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n > 0 && static_cast<std::size_t>(n) < path.size())
        return folderOf(path.substr(0, static_cast<std::size_t>(n)));
    return folderOf(argv0 ? argv0 : "");
}

std::vector<std::string> manualCandidates(std::string_view folder) {
    const std::filesystem::path base = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    return {(base / "manual/index.html").lexically_normal().string(),
            (base / GRIDMONT_MANUAL_FROM_BINDIR / "index.html").lexically_normal().string()};
}

std::string findManual(std::string_view folder) {
    for (auto& candidate : manualCandidates(folder))
        if (isRegularFile(candidate)) return candidate;
    return {};
}

}  // namespace gridmont
