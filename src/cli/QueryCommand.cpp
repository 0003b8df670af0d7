// gridmont query FILE "SQL" [--csv | --json] [--limit N] [--timeout SECONDS]:
// runs one read-only SQL statement over the workbook's tables (each worksheet
// is a table named after its sheet) and prints the rows as an aligned table,
// as RFC 4180 CSV with --csv, or as JSON objects, one a line, with --json.
//
// Rows are printed as SQLite produces them, so a result of any size streams
// through in constant memory and the first rows show at once. The work stops
// cleanly on Ctrl+C (exit 130), when the reader of the output goes away (a
// closed pipe: exit 141, as if killed by SIGPIPE, without a message), after
// --limit rows, or when --timeout seconds have passed (exit 1).
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Messages.h"
#include "common/Error.h"
#include "platform/tables/Database.h"
#include "platform/tables/TableError.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace gridmont::cli {

namespace {

constexpr std::string_view kCommand = "query";
constexpr int kInterruptedStatus = 128 + SIGINT;
constexpr int kClosedPipeStatus = 128 + SIGPIPE;

// --- stopping: Ctrl+C and the closed pipe ------------------------------------------

std::atomic<bool> gInterrupted{false};
std::atomic<sqlite3*> gDatabase{nullptr};
static_assert(std::atomic<sqlite3*>::is_always_lock_free);

// Ctrl+C: the running statement is interrupted at once (sqlite3_interrupt
// is made for this), and the reading and loading steps, which are ours,
// stop at their next progress report.
extern "C" void onInterrupt(int) {
    gInterrupted.store(true);
    if (sqlite3* db = gDatabase.load()) sqlite3_interrupt(db);
}

// For the time of the query: Ctrl+C stops it (unless the shell made the
// process ignore it, as for background jobs), and a closed pipe shows as a
// failed write instead of killing the process, so that the query is ended
// properly.
class StopSignals {
public:
    StopSignals() {
        gInterrupted.store(false);
        struct sigaction current {};
        ::sigaction(SIGINT, nullptr, &current);
        if (current.sa_handler == SIG_DFL) {
            struct sigaction on {};
            on.sa_handler = onInterrupt;
            sigemptyset(&on.sa_mask);
            ::sigaction(SIGINT, &on, &oldInt_);
            ownInt_ = true;
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &oldPipe_);
    }
    ~StopSignals() {
        gDatabase.store(nullptr);
        if (ownInt_) ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGPIPE, &oldPipe_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldPipe_ {};
    bool ownInt_ = false;
};

// --- output ----------------------------------------------------------------------

// The output went away (EPIPE) or failed otherwise (errno).
struct OutputFailed {
    int error;
};

// Output gathered and handed on in pieces of 64 KiB, or sooner when 50 ms
// have passed, so that slow results still show row by row.
class Output {
public:
    explicit Output(std::ostream& os) : os_(os) {}
    void put(std::string_view s) {
        buf_.append(s);
        if (buf_.size() >= kPiece) flush();
    }
    void put(char c) { buf_.push_back(c); }
    void endRow() {
        if (buf_.size() >= kPiece || std::chrono::steady_clock::now() - last_ >= kLatency) flush();
    }
    void flush() {
        errno = 0;
        os_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        os_.flush();
        buf_.clear();
        last_ = std::chrono::steady_clock::now();
        if (!os_) throw OutputFailed{errno};
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    static constexpr auto kLatency = std::chrono::milliseconds(50);
    std::ostream& os_;
    std::string buf_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// Characters shown, counting each UTF-8 sequence once.
std::size_t displayWidth(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A field quoted when it holds a comma, a quote or a line break.
void csvField(Output& out, std::string_view s) {
    if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.put(s);
        return;
    }
    out.put('"');
    for (char c : s) {
        if (c == '"') out.put('"');
        out.put(c);
    }
    out.put('"');
}

// Control characters would break the table's lines; show them as spaces.
std::string oneLine(std::string s) {
    for (auto& c : s)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return s;
}

bool isNumber(tables::QueryValue::Kind kind) {
    return kind == tables::QueryValue::Kind::Integer || kind == tables::QueryValue::Kind::Real;
}

enum class Form : std::uint8_t { Aligned, Csv, Json };

// Prints rows as they come. CSV and JSON need nothing ahead; the aligned table takes
// its column widths from the heading and the first kHeld rows, then streams
// the rest with those widths (a wider value later only pushes its line out).
class Printer {
public:
    Printer(Output& out, const tables::Query& query, Form form)
        : out_(out), query_(query), csv_(form == Form::Csv), json_(form == Form::Json) {}

    void row(const tables::QueryRow& row) {
        const std::size_t n = row.size();
        if (json_) {
            jsonRow(row);
            return;
        }
        if (csv_) {
            heading();
            for (std::size_t c = 0; c < n; ++c) {
                if (c) out_.put(',');
                csvField(out_, row.text(c));
            }
            out_.put("\r\n");
            out_.endRow();
            return;
        }
        Held held;
        held.cells.reserve(n);
        for (std::size_t c = 0; c < n; ++c) held.cells.push_back({oneLine(row.text(c)), isNumber(row.kind(c))});
        if (widths_.empty() && held_.size() < kHeld) {
            held_.push_back(std::move(held));
            return;
        }
        heading();
        printHeld(held);
    }

    // After the last row: the heading (for an empty result), rows still
    // held, and the aligned table's row count.
    void finish(std::size_t rows) {
        if (json_) {
            out_.flush();
            return;
        }
        heading();
        if (!csv_) out_.put('(' + std::to_string(rows) + (rows == 1 ? " row)\n" : " rows)\n"));
        out_.flush();
    }

private:
    struct Held {
        std::vector<std::pair<std::string, bool>> cells;  // text, right-aligned
    };
    static constexpr std::size_t kHeld = 200;

    // One JSON object per row, the columns as members in order: numbers as
    // numbers (null for infinities, which JSON cannot write), texts as
    // strings, SQL NULL as null.
    void jsonRow(const tables::QueryRow& row) {
        const auto& fields = query_.fields();
        if (names_.empty())
            for (const auto& f : fields) {
                std::string name;
                appendJsonString(name, f.name);
                names_.push_back(std::move(name) + ": ");
            }
        line_ = "{";
        for (std::size_t c = 0; c < row.size() && c < names_.size(); ++c) {
            if (c) line_ += ", ";
            line_ += names_[c];
            switch (row.kind(c)) {
            case tables::QueryValue::Kind::Null: line_ += "null"; break;
            case tables::QueryValue::Kind::Integer: line_ += row.text(c); break;
            case tables::QueryValue::Kind::Real: {
                const std::string text = row.text(c);
                line_ += std::isfinite(std::strtod(text.c_str(), nullptr)) ? text : "null";
                break;
            }
            case tables::QueryValue::Kind::Text: appendJsonString(line_, row.text(c)); break;
            }
        }
        line_ += "}\n";
        out_.put(line_);
        out_.endRow();
    }

    void heading() {
        if (headed_) return;
        headed_ = true;
        const auto& fields = query_.fields();
        if (csv_) {
            for (std::size_t c = 0; c < fields.size(); ++c) {
                if (c) out_.put(',');
                csvField(out_, fields[c].name);
            }
            out_.put("\r\n");
            return;
        }
        widths_.assign(fields.size(), 1);
        for (std::size_t c = 0; c < fields.size(); ++c)
            widths_[c] = std::max(widths_[c], displayWidth(oneLine(fields[c].name)));
        for (const Held& h : held_)
            for (std::size_t c = 0; c < h.cells.size() && c < widths_.size(); ++c)
                widths_[c] = std::max(widths_[c], displayWidth(h.cells[c].first));
        Held names, rule;
        for (std::size_t c = 0; c < fields.size(); ++c) {
            names.cells.push_back({oneLine(fields[c].name), false});
            rule.cells.push_back({std::string(widths_[c], '-'), false});
        }
        printHeld(names);
        printHeld(rule);
        for (const Held& h : held_) printHeld(h);
        held_.clear();
    }

    void printHeld(const Held& row) {
        const std::size_t n = row.cells.size();
        for (std::size_t c = 0; c < n; ++c) {
            const auto& [text, right] = row.cells[c];
            const std::size_t width = c < widths_.size() ? widths_[c] : 0;
            const std::size_t shown = displayWidth(text);
            const std::string pad(width > shown ? width - shown : 0, ' ');
            if (c) out_.put("  ");
            if (right) out_.put(pad);
            out_.put(text);
            if (!right && c + 1 < n) out_.put(pad);
        }
        out_.put('\n');
        out_.endRow();
    }

    Output& out_;
    const tables::Query& query_;
    bool csv_;
    bool json_;
    bool headed_ = false;
    std::vector<std::string> names_;  // JSON: each field's name, quoted, with ": "
    std::string line_;
    std::vector<std::size_t> widths_;
    std::vector<Held> held_;
};

// --- arguments ----------------------------------------------------------------------

struct Options {
    std::string file;
    std::string sql;
    Form form = Form::Aligned;
    std::optional<std::size_t> limit;
    std::optional<double> timeout;  // seconds
};

template <class T>
bool parseNumber(std::string_view text, T& out) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Returns the exit status of a usage error, or 0.
int parseOptions(Args args, Options& o, std::ostream& err) {
    std::vector<std::string_view> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--csv" || a == "--json") {
            const Form form = a == "--csv" ? Form::Csv : Form::Json;
            if (o.form != Form::Aligned && o.form != form)
                return usageError(err, kCommand, "--csv and --json cannot be combined");
            o.form = form;
        } else if (a == "--limit" || a == "--timeout") {
            if (i + 1 == args.size()) return usageError(err, kCommand, std::string(a) + " needs a value");
            const std::string_view v = args[++i];
            if (a == "--limit") {
                std::size_t n = 0;
                if (!parseNumber(v, n)) return usageError(err, kCommand, "--limit takes a number of rows (0 or more)");
                o.limit = n;
            } else {
                double s = 0;
                if (!parseNumber(v, s) || !(s > 0) || s > 1e9)
                    return usageError(err, kCommand, "--timeout takes a number of seconds greater than 0");
                o.timeout = s;
            }
        } else if (a.starts_with("--")) {
            return usageError(err, kCommand, "unknown option " + std::string(a));
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) return usageError(err, kCommand);
    o.file = positional[0];
    o.sql = positional[1];
    return 0;
}

}  // namespace

int runQuery(Args args, std::ostream& out, std::ostream& err) {
    Options o;
    if (const int status = parseOptions(args, o, err)) return status;
    if (refusedStandardInput(err, kCommand, o.file)) return kFailed;

    StopSignals signals;
    using Clock = std::chrono::steady_clock;
    const auto deadline = o.timeout ? std::optional(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                                       std::chrono::duration<double>(*o.timeout)))
                                    : std::nullopt;
    bool timedOut = false;
    tables::Connection connection;
    connection.setConnectionString(tables::makeConnectionString(o.file));
    connection.setProgress([&](tables::Step, int) {
        if (deadline && Clock::now() >= *deadline) timedOut = true;
        return !gInterrupted.load() && !timedOut;
    });
    tables::Query query(connection);
    query.setSql(o.sql);
    Output output(out);
    Printer printer(output, query, o.form);
    std::size_t printed = 0;
    try {
        connection.open();
        gDatabase.store(connection.database());
        query.run([&](const tables::QueryRow& row) {
            if (gInterrupted.load()) throw tables::TableError(tables::TableErrc::Cancelled, "query");
            if (o.limit && printed == *o.limit) return false;  // --limit 0 still prints the heading
            printer.row(row);
            ++printed;
            return !o.limit || printed < *o.limit;
        });
        printer.finish(printed);
        return 0;
    } catch (const OutputFailed& e) {
        if (e.error == EPIPE) return kClosedPipeStatus;
        return failure(err, kCommand, o.file, std::string("cannot write the result: ") + std::strerror(e.error));
    } catch (const tables::TableError& e) {
        if (e.code() != tables::TableErrc::Cancelled) return failure(err, kCommand, o.file, e);
        try {
            output.flush();
        } catch (const OutputFailed&) {}
        if (gInterrupted.load()) {
            failure(err, kCommand, o.file, "interrupted");
            return kInterruptedStatus;
        }
        return failure(err, kCommand, o.file, "stopped: the query ran longer than --timeout allows");
    } catch (const Error& e) {
        return failure(err, kCommand, o.file, e);
    }
}

}  // namespace gridmont::cli
