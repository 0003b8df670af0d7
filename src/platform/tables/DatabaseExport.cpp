// exportDatabase: the workbook's tables as a SQLite database file.
#include "platform/tables/Database.h"
#include "platform/tables/TableError.h"

#include "common/AtomicSave.h"

#include <sqlite3.h>

#include <string>

namespace gridmont::tables {

namespace {

[[noreturn]] void cannotWrite(const std::string& path, const std::string& reason) {
    throw TableError(TableErrc::CannotWrite, path, reason);
}

// A SQLite database file opened for writing, closed when done.
class FileDatabase {
public:
    FileDatabase(const std::string& file, const std::string& target) : target_(target) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            cannotWrite(target_, db_ ? sqlite3_errmsg(db_) : "out of memory");
        // The file is renamed into place only when complete, and put on disk
        // then: SQLite needs no journal and no syncs of its own.
        sqlite3_exec(db_, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    }
    ~FileDatabase() { sqlite3_close(db_); }
    FileDatabase(const FileDatabase&) = delete;
    FileDatabase& operator=(const FileDatabase&) = delete;

    sqlite3* get() const { return db_; }
    // Closes the database; throws when SQLite could not finish the file.
    void close() {
        const bool ok = sqlite3_close(db_) == SQLITE_OK;
        db_ = nullptr;
        if (!ok) cannotWrite(target_, "the database could not be completed");
    }

private:
    std::string target_;
    sqlite3* db_ = nullptr;
};

}  // namespace

void exportDatabase(Connection& connection, const std::string& path) {
    connection.open();  // the workbook's errors come first, before any file is made
    saveAtomicallyByName(path, [&](const std::string& file) {
        FileDatabase db(file, path);
        for (const Table& table : connection.tables()) {
            try {
                writeTable(db.get(), connection.workbook(), table);
            } catch (const TableError& e) {
                cannotWrite(path, e.detail().empty() ? e.what() : e.detail());
            }
        }
        db.close();
    });
}

}  // namespace gridmont::tables
