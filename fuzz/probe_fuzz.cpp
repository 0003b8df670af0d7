// Fuzzes the workbook version probe on in-memory files (memfd), so no disk
// is touched: every input ends in a version or one of the probe's errors.
#include "common/Error.h"
#include "probe/XLSRead.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("probe_fuzz", 0);
    if (fd < 0) return 0;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    gridmont::probe::TXLSRead probe;
    probe.FileName = "/proc/self/fd/" + std::to_string(fd);
    try {
        probe.ProbeFile();
        if (probe.FileVersion() == gridmont::probe::xvUnknown) __builtin_trap();
        (void)gridmont::probe::versionText(probe.FileVersion());
    } catch (const gridmont::Error&) {
        if (probe.FileVersion() != gridmont::probe::xvUnknown || probe.IsOpen()) __builtin_trap();
    }
    probe.CloseFile();
    ::close(fd);
    return 0;
}
