#include "convert/XlsxLibrary.h"

#include "convert/ConvertErrors.h"

#include <dlfcn.h>
#include <string>

namespace gridmont::convert {

namespace {

// The library the headers belong to: its major version names the file.
constexpr const char* kLibraryName = "libxlsxwriter.so." LXW_SOVERSION;

struct Loaded {
    XlsxLibrary functions;
    std::string error;  // empty when every function was found
};

Loaded load() {
    Loaded loaded;
    // Never closed: the functions stay valid for the process's life.
    void* handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        loaded.error = why ? why : kLibraryName;
        return loaded;
    }
#define GRIDMONT_XLSX_RESOLVE(name)                                                      \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
    if (!loaded.functions.name && loaded.error.empty()) loaded.error = std::string(kLibraryName) + " has no " #name;
    GRIDMONT_XLSX_FUNCTIONS(GRIDMONT_XLSX_RESOLVE)
#undef GRIDMONT_XLSX_RESOLVE
    return loaded;
}

}  // namespace

const XlsxLibrary& xlsxLibrary() {
    static const Loaded loaded = load();
    if (!loaded.error.empty()) throw EConvertError(ConvertErrorCode::XlsxLibraryMissing, {}, loaded.error);
    return loaded.functions;
}

}  // namespace gridmont::convert
