#include "cli/BatchConvert.h"

#include "cli/Json.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace gridmont::cli {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

unsigned availableCores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

bool hasXlsExtension(const fs::path& path) {
    std::string ext = path.extension().string();
    for (auto& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext == ".xls";
}

// The output path of an input: DIR, then the input's path as named without
// its root and without leading ".." steps (which would leave DIR), with the
// format's extension.
std::string outputFor(const fs::path& outDir, const std::string& input, std::string_view extension) {
    fs::path relative;
    bool leading = true;
    for (const auto& part : fs::path(input).relative_path()) {
        if (leading && (part == ".." || part == ".")) continue;
        leading = false;
        relative /= part;
    }
    return withExtension((outDir / relative).string(), extension);
}

// --- gathering the files ----------------------------------------------------------

// Appends the .xls files under `folder`, sorted; folders that may not be
// read are passed over. Returns why the walk stopped early, or "".
std::string addFolder(const fs::path& folder, const fs::path& outDir, std::vector<std::string>& found) {
    std::error_code ec;
    std::vector<std::string> files;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError) && !outDir.empty() && fs::equivalent(it->path(), outDir, typeError)) {
            it.disable_recursion_pending();  // never convert our own output again
            continue;
        }
        if (hasXlsExtension(it->path()) && it->is_regular_file(typeError)) files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    found.insert(found.end(), files.begin(), files.end());
    return ec ? "cannot read the folder: " + ec.message() : std::string();
}

// The files to convert in the order named, a folder's files sorted where
// the folder was named; a file named twice counts once. A file whose output
// another file already takes, a folder named without --recursive and one
// that could not be read come with the reason they are refused.
std::vector<FileResult> gather(const BatchOptions& options, const OutputFormat& format) {
    std::vector<FileResult> work;
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> folderRefusals;
    for (const auto& input : options.inputs) {
        std::error_code ec;
        if (!fs::is_directory(input, ec)) {
            paths.push_back(input);
        } else if (!options.recursive) {
            folderRefusals.emplace_back(input, "is a folder (convert folders with --recursive)");
        } else if (std::string why = addFolder(input, options.outDir, paths); !why.empty()) {
            folderRefusals.emplace_back(input, std::move(why));
        }
    }
    std::unordered_set<std::string> seen;
    std::unordered_map<std::string, std::string> outputs;  // output -> the path that takes it
    for (const auto& raw : paths) {
        FileResult r;
        r.path = fs::path(raw).lexically_normal().string();
        if (!seen.insert(r.path).second) continue;  // named twice
        r.output = outputFor(options.outDir, r.path, format.extension);
        const auto [at, fresh] = outputs.emplace(r.output, r.path);
        if (!fresh) r.message = "its output " + r.output + " is also the output of " + at->second;
        work.push_back(std::move(r));
    }
    for (auto& [folder, why] : folderRefusals) {
        FileResult r;
        r.path = folder;
        r.message = std::move(why);
        work.push_back(std::move(r));
    }
    return work;
}

// --- resuming ---------------------------------------------------------------------

// The paths (canonical form) that the reports list as converted. A missing
// report is an empty one; lines that are not report lines (a line cut short
// by a stopped run) are passed over.
bool readResume(const std::vector<std::string>& reports, std::unordered_set<std::string>& done, std::ostream& err) {
    for (const auto& report : reports) {
        std::error_code ec;
        if (!fs::exists(report, ec)) continue;
        std::ifstream in(report);
        if (!in) {
            err << "gridmont convert: cannot read the report " << report << ": " << std::strerror(errno) << '\n';
            return false;
        }
        for (std::string line; std::getline(in, line);) {
            const auto object = parseFlatJsonObject(line);
            if (!object) continue;
            const std::string* path = jsonStringField(*object, "path");
            const std::string* result = jsonStringField(*object, "result");
            if (path && result && *result == "converted") done.insert(*path);
        }
    }
    return true;
}

// --- one file in a child process --------------------------------------------------

// The child's answer, fields separated by NUL: ok ("1"/"0"), version,
// sheets, cells, seconds, message.
std::string encodeAnswer(bool ok, const ConversionInfo& info, double seconds, std::string_view message) {
    std::string s;
    s += ok ? '1' : '0';
    s += '\0';
    s += info.version;
    s += '\0';
    s += std::to_string(info.sheets) + '\0' + std::to_string(info.cells) + '\0';
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, seconds);
    s.append(buf, r.ptr);
    s += '\0';
    s += message;
    return s;
}

bool decodeAnswer(std::string_view s, FileResult& result) {
    std::vector<std::string_view> parts;
    for (int i = 0; i < 5; ++i) {
        const std::size_t nul = s.find('\0');
        if (nul == std::string_view::npos) return false;
        parts.push_back(s.substr(0, nul));
        s.remove_prefix(nul + 1);
    }
    parts.push_back(s);
    const auto number = [](std::string_view t, auto& v) {
        return std::from_chars(t.data(), t.data() + t.size(), v).ec == std::errc();
    };
    if (parts[0] != "1" && parts[0] != "0") return false;
    if (!number(parts[2], result.info.sheets) || !number(parts[3], result.info.cells) ||
        !number(parts[4], result.seconds))
        return false;
    result.kind = parts[0] == "1" ? FileResult::Kind::Converted : FileResult::Kind::Refused;
    result.info.version = std::string(parts[1]);
    result.message = std::string(parts[5]);
    return true;
}

// Writes all of `data`; returns 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

[[noreturn]] void convertInChild(const FileResult& item, const OutputFormat& format, const OutputOptions& options,
                                 int answerFd) {
    const auto start = Clock::now();
    ConversionInfo info;
    std::string message;
    bool ok = false;
    try {
        const fs::path folder = fs::path(item.output).parent_path();
        if (!folder.empty()) fs::create_directories(folder);
        format.convert(item.path, item.output, options, info);
        ok = true;
        message = info.warning;
    } catch (const fs::filesystem_error& e) {
        message = "cannot create the folder " + e.path1().string() + ": " + e.code().message();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown error";
    }
    (void)writeAll(answerFd, encodeAnswer(ok, info, secondsSince(start), message));  // a lost answer reads as a failure
    ::_exit(0);  // no destructors, no flushing of the parent's buffers
}

// --- the batch --------------------------------------------------------------------

std::string_view resultText(FileResult::Kind kind) {
    switch (kind) {
    case FileResult::Kind::Converted: return "converted";
    case FileResult::Kind::Refused: return "refused";
    case FileResult::Kind::Skipped: return "skipped";
    }
    return "refused";
}

class Batch {
public:
    Batch(const BatchOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err) {}
    ~Batch() {
        if (reportFd_ >= 0) ::close(reportFd_);
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    bool openReport();
    void record(FileResult result);
    void progress(bool force);
    void summary();
    // 1 when a file was refused or the report could not be written.
    int status() const { return refused_ || reportError_ ? 1 : 0; }

    std::size_t total = 0;

private:
    const BatchOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    int reportFd_ = -1;
    bool reportIsResumed_ = false;  // the report is also read by --resume
    int reportError_ = 0;           // errno of the first report line that could not be written
    const Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_{};
    std::size_t converted_ = 0, refused_ = 0, skipped_ = 0;
    std::string last_;
    std::vector<FileResult> refusals_;
};

bool Batch::openReport() {
    if (options_.reportPath.empty()) return true;
    // A report that is also read for --resume is continued, any other
    // report is started afresh.
    for (const auto& resume : options_.resumePaths) {
        std::error_code ec;
        if (fs::equivalent(resume, options_.reportPath, ec)) reportIsResumed_ = true;
    }
    reportFd_ = ::open(options_.reportPath.c_str(),
                       O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (reportIsResumed_ ? 0 : O_TRUNC), 0666);
    if (reportFd_ < 0) {
        err_ << "gridmont convert: cannot write the report " << options_.reportPath << ": " << std::strerror(errno)
             << '\n';
        return false;
    }
    return true;
}

void Batch::record(FileResult result) {
    switch (result.kind) {
    case FileResult::Kind::Converted: ++converted_; break;
    case FileResult::Kind::Refused: ++refused_; break;
    case FileResult::Kind::Skipped: ++skipped_; break;
    }
    // Each line goes out in one write as soon as the file is done, so a
    // stopped batch leaves a report to resume from (and several batches may
    // append to one report). A report being resumed already says which files
    // are done: it does not get a "skipped" line for each on every run.
    if (reportFd_ >= 0 && !(result.kind == FileResult::Kind::Skipped && reportIsResumed_))
        if (const int e = writeAll(reportFd_, reportLine(result)); e && !reportError_) reportError_ = e;
    last_ = result.path;
    if (result.kind == FileResult::Kind::Refused) refusals_.push_back(std::move(result));
    progress(false);
}

void Batch::progress(bool force) {
    if (!options_.progress) return;
    const auto now = Clock::now();
    if (!force && now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    const std::size_t done = converted_ + refused_ + skipped_;
    std::string line = "[" + std::to_string(done) + "/" + std::to_string(total) + "] " + std::to_string(converted_) +
                       " converted, " + std::to_string(refused_) + " refused, " + std::to_string(skipped_) +
                       " skipped  " + last_;
    for (auto& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';  // a line break in a name would break the line
    winsize ws{};
    std::size_t width = 80;
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) width = ws.ws_col;
    // One screen line at most, cut at a character boundary.
    std::size_t cut = 0, columns = 0;
    while (cut < line.size() && columns < width - 1) {
        ++cut;
        while (cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) ++cut;
        ++columns;
    }
    line.resize(cut);
    err_ << "\r\033[K" << line << std::flush;
}

void Batch::summary() {
    if (options_.progress) err_ << "\r\033[K" << std::flush;
    const double seconds = secondsSince(start_);
    char time[32];
    std::snprintf(time, sizeof time, " in %.1f s", seconds);
    out_ << converted_ << " converted, " << refused_ << " refused, " << skipped_ << " skipped (already converted) of "
         << total << (total == 1 ? " file" : " files") << time << '\n';
    if (!refusals_.empty()) {
        out_ << "Refused:\n";
        for (const auto& r : refusals_) out_ << "  " << r.path << ": " << r.message << '\n';
    }
    // A report that lacks lines would make --resume convert files again, or
    // hide refusals: say so, and fail the batch.
    if (reportError_)
        err_ << "gridmont convert: the report " << options_.reportPath
             << " is incomplete: " << std::strerror(reportError_) << '\n';
}

struct Child {
    pid_t pid;
    int fd;
    FileResult item;
    Clock::time_point start;
    std::string answer;
};

// Decides a finished child's result from its answer and how it ended.
FileResult finish(Child& child) {
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {}
    FileResult result = std::move(child.item);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && decodeAnswer(child.answer, result)) return result;
    result.kind = FileResult::Kind::Refused;
    result.seconds = secondsSince(child.start);
    if (WIFSIGNALED(status))
        result.message = "the conversion crashed (signal " + std::to_string(WTERMSIG(status)) + ": " +
                         ::strsignal(WTERMSIG(status)) + ")";
    else
        result.message = "the conversion ended without a result (exit status " +
                         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    return result;
}

}  // namespace

std::string reportLine(const FileResult& r) {
    std::string line = "{\"path\": ";
    appendJsonString(line, r.path);
    line += ", \"output\": ";
    appendJsonString(line, r.output);
    line += ", \"version\": ";
    appendJsonString(line, r.info.version);
    line += ", \"sheets\": " + std::to_string(r.info.sheets) + ", \"cells\": " + std::to_string(r.info.cells);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", r.seconds);
    line += ", \"seconds\": ";
    line += seconds;
    line += ", \"result\": ";
    appendJsonString(line, resultText(r.kind));
    line += ", \"message\": ";
    appendJsonString(line, r.message);
    line += "}\n";
    return line;
}

int runBatchConvert(const BatchOptions& options, const OutputFormat& format, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    fs::create_directories(options.outDir, ec);
    if (ec || !fs::is_directory(options.outDir)) {
        err << "gridmont convert: cannot use the output folder " << options.outDir << ": "
            << (ec ? ec.message() : "not a folder") << '\n';
        return 2;
    }
    std::unordered_set<std::string> done;
    if (!readResume(options.resumePaths, done, err)) return 2;
    Batch batch(options, out, err);
    if (!batch.openReport()) return 2;

    std::vector<FileResult> work = gather(options, format);
    batch.total = work.size();
    const unsigned jobs = options.jobs ? options.jobs : availableCores();
    std::vector<Child> running;
    std::size_t next = 0;
    out.flush();
    err.flush();
    while (next < work.size() || !running.empty()) {
        while (running.size() < jobs && next < work.size()) {
            FileResult item = std::move(work[next++]);
            if (!item.message.empty()) {  // refused before converting: a folder, a shared output
                item.kind = FileResult::Kind::Refused;
                batch.record(std::move(item));
                continue;
            }
            if (done.count(jsonCanonical(item.path))) {
                item.kind = FileResult::Kind::Skipped;
                item.message = "already converted (in a report given to --resume)";
                batch.record(std::move(item));
                continue;
            }
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) != 0) {
                item.message = std::string("cannot start a conversion: ") + std::strerror(errno);
                batch.record(std::move(item));
                continue;
            }
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds[0]);
                convertInChild(item, format, options.output, fds[1]);
            }
            ::close(fds[1]);
            if (pid < 0) {
                ::close(fds[0]);
                item.message = std::string("cannot start a conversion: ") + std::strerror(errno);
                batch.record(std::move(item));
                continue;
            }
            running.push_back(Child{pid, fds[0], std::move(item), Clock::now(), {}});
        }
        if (running.empty()) continue;
        std::vector<pollfd> polls;
        polls.reserve(running.size());
        for (const auto& c : running) polls.push_back(pollfd{c.fd, POLLIN, 0});
        const int ready = ::poll(polls.data(), polls.size(), 100);
        if (ready <= 0) {
            batch.progress(false);
            continue;
        }
        for (std::size_t i = running.size(); i-- > 0;) {
            if (!polls[i].revents) continue;
            char buf[4096];
            const ssize_t n = ::read(running[i].fd, buf, sizeof buf);
            if (n > 0) {
                running[i].answer.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            ::close(running[i].fd);
            batch.record(finish(running[i]));
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    batch.progress(true);
    batch.summary();
    return batch.status();
}

}  // namespace gridmont::cli
