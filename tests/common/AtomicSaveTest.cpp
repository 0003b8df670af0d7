// Saves that fail, are killed or meet odd targets leave the old file as it
// was and no temporary file behind; names, links, modes and messages.
#include "common/AtomicSave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gridmont {
namespace {

namespace fs = std::filesystem;

class AtomicSave : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gridmont_save_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = (dir / "book.xls").string();
        put(target, "old contents");
    }
    void TearDown() override {
        setSaveStageHook(nullptr);
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    static void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The folder's entries, by name.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static void writeMegabytes(std::ostream& out, int n) {
        const std::string block(1 << 20, 'n');
        for (int i = 0; i < n; ++i) out << block;
    }

    fs::path dir;
    std::string target;
};

TEST_F(AtomicSave, ReplacesTheFileKeepingItsPermissions) {
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(saveAtomically(target, [](std::ostream& out) { out << "new contents"; }), target);
    EXPECT_EQ(get(target), "new contents");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), std::vector<std::string>{"book.xls"});

    // A new file gets 0666 less the umask.
    const mode_t old = ::umask(022);
    const std::string fresh = (dir / "fresh.xls").string();
    saveAtomically(fresh, [](std::ostream& out) { out << "x"; });
    ::umask(old);
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0644));
}

// A failure at each stage: before the rename the old file stays and the
// temporary file goes; after it the new file is in place and the error is
// still reported.
TEST_F(AtomicSave, FailureAtEveryStageLeavesTheOldFileAndNoTemporary) {
    static SaveStage failAt;
    for (SaveStage stage : {SaveStage::TemporaryCreated, SaveStage::Written, SaveStage::Flushed, SaveStage::Renamed}) {
        SCOPED_TRACE(int(stage));
        put(target, "old contents");
        failAt = stage;
        setSaveStageHook([](SaveStage s) {
            if (s == failAt) throw std::runtime_error("hook");
        });
        EXPECT_THROW(saveAtomically(target, [](std::ostream& out) { writeMegabytes(out, 2); }), std::runtime_error);
        EXPECT_EQ(entries(), std::vector<std::string>{"book.xls"});
        EXPECT_EQ(get(target).size(), stage == SaveStage::Renamed ? std::size_t(2 << 20) : 12u);
    }
    setSaveStageHook(nullptr);

    // The writer's own error reaches the caller as it was.
    put(target, "old contents");
    struct Refused : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    EXPECT_THROW(saveAtomically(target,
                                [](std::ostream& out) {
                                    writeMegabytes(out, 1);
                                    throw Refused("more than 1370 sheets");
                                }),
                 Refused);
    EXPECT_EQ(get(target), "old contents");
    EXPECT_EQ(entries(), std::vector<std::string>{"book.xls"});
}

// A disk that refuses the data (here a file size limit, the same path as a
// full disk) is reported with the target's name and the system's reason,
// not as the writer's complaint about its stream.
TEST_F(AtomicSave, FailedWriteNamesTheFileAndTheSystemsReason) {
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limit{}, saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    limit.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    try {
        saveAtomically(target, [](std::ostream& out) {
            writeMegabytes(out, 3);
            if (!out) throw std::runtime_error("Error store workbook stream");
        });
        ADD_FAILURE() << "saved";
    } catch (const SaveError& e) {
        EXPECT_EQ(e.reason(), SaveError::Reason::Failed);
        EXPECT_EQ(std::string(e.what()), "Cannot save file \"" + target + "\". File too large");
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(get(target), "old contents");
    EXPECT_EQ(entries(), std::vector<std::string>{"book.xls"});
}

// SIGINT, SIGTERM and SIGHUP at several points of a save (in a child
// process): the process dies of the signal, the old file is untouched and no
// temporary file is left.
TEST_F(AtomicSave, KilledSaveLeavesTheOldFileAndNoTemporary) {
    static SaveStage killAt;
    static int killWith;
    const SaveStage stages[] = {SaveStage::TemporaryCreated, SaveStage::Written, SaveStage::Flushed};
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (int point = 0; point < 4; ++point) {  // the stages, and in the middle of writing
            SCOPED_TRACE(std::to_string(sig) + " at " + std::to_string(point));
            killWith = sig;
            killAt = point < 3 ? stages[point] : SaveStage::Renamed;
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::signal(sig, SIG_DFL);
                setSaveStageHook([](SaveStage s) {
                    if (s == killAt) ::raise(killWith);
                });
                const bool midWrite = point == 3;
                try {
                    saveAtomically(target, [&](std::ostream& out) {
                        writeMegabytes(out, 2);
                        if (midWrite) ::raise(killWith);
                        writeMegabytes(out, 2);
                    });
                } catch (...) {}
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            EXPECT_EQ(get(target), "old contents");
            EXPECT_EQ(entries(), std::vector<std::string>{"book.xls"});
        }
    }
}

TEST_F(AtomicSave, SymbolicLinksAreWrittenThrough) {
    fs::create_directories(dir / "real");
    put((dir / "real" / "data.xls").string(), "old");
    fs::create_symlink("real/data.xls", dir / "link.xls");    // relative to the link's folder
    fs::create_symlink(dir / "link.xls", dir / "chain.xls");  // a link to a link
    EXPECT_EQ(saveAtomically((dir / "chain.xls").string(), [](std::ostream& out) { out << "new"; }),
              (dir / "real" / "data.xls").string());
    EXPECT_TRUE(fs::is_symlink(dir / "chain.xls"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.xls"));
    EXPECT_EQ(get((dir / "real" / "data.xls").string()), "new");
    EXPECT_EQ(entries(), (std::vector<std::string>{"book.xls", "chain.xls", "link.xls", "real"}));

    // A dangling link: its target is created.
    fs::create_symlink("made.xls", dir / "dangling.xls");
    saveAtomically((dir / "dangling.xls").string(), [](std::ostream& out) { out << "made"; });
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.xls"));
    EXPECT_EQ(get((dir / "made.xls").string()), "made");

    // A loop of links is refused with the system's word for it.
    fs::create_symlink("loop2.xls", dir / "loop1.xls");
    fs::create_symlink("loop1.xls", dir / "loop2.xls");
    try {
        saveAtomically((dir / "loop1.xls").string(), [](std::ostream&) {});
        ADD_FAILURE() << "saved";
    } catch (const SaveError& e) {
        EXPECT_NE(std::string(e.what()).find("Too many levels of symbolic links"), std::string::npos) << e.what();
    }
}

TEST_F(AtomicSave, RefusedTargetsChangeNothing) {
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
    fs::create_directories(dir / "folder.xls");
    const std::string fifo = (dir / "pipe.xls").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        SaveError::Reason reason;
        std::string message;
    } cases[] = {
        {target, SaveError::Reason::ReadOnly, target + " is read-only"},
        {"", SaveError::Reason::NoFileName, "Cannot save file \"\". No file name given"},
        {dir.string() + "/", SaveError::Reason::NoFileName,
         "Cannot save file \"" + dir.string() + "/\". No file name given"},
        {(dir / ".").string(), SaveError::Reason::NoFileName, ""},
        {(dir / "..").string(), SaveError::Reason::NoFileName, ""},
        {(dir / "folder.xls").string(), SaveError::Reason::Failed,
         "Cannot save file \"" + (dir / "folder.xls").string() + "\". Is a directory"},
        {fifo, SaveError::Reason::Failed, "Cannot save file \"" + fifo + "\". Not a regular file"},
        {(dir / "no" / "such.xls").string(), SaveError::Reason::Failed,
         "Cannot save file \"" + (dir / "no" / "such.xls").string() + "\". No such file or directory"},
        {(dir / std::string(256, 'n')).string(), SaveError::Reason::Failed,
         "Cannot save file \"" + (dir / std::string(256, 'n')).string() + "\". File name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            saveAtomically(c.path, [](std::ostream& out) { out << "new"; });
            ADD_FAILURE() << "saved";
        } catch (const SaveError& e) {
            EXPECT_EQ(e.reason(), c.reason);
            if (!c.message.empty()) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
    }
    EXPECT_EQ(get(target), "old contents");
    EXPECT_EQ(entries(), (std::vector<std::string>{"book.xls", "folder.xls", "pipe.xls"}));
    // The longest name the system allows still saves (the temporary name is shorter).
    const std::string longest = (dir / std::string(255, 'n')).string();
    EXPECT_NO_THROW(saveAtomically(longest, [](std::ostream& out) { out << "x"; }));
}

// The checks a long command makes before its work (the grid export) refuse
// what the save would, and write nothing.
TEST_F(AtomicSave, CheckSaveTargetRefusesWhatTheSaveWould) {
    fs::permissions(target, fs::perms::owner_read);
    fs::create_directories(dir / "folder.xls");
    const struct {
        std::string path;
        SaveError::Reason reason;
    } refused[] = {
        {target, SaveError::Reason::ReadOnly},
        {dir.string() + "/", SaveError::Reason::NoFileName},
        {(dir / "folder.xls").string(), SaveError::Reason::Failed},
        {(dir / "no" / "such.xls").string(), SaveError::Reason::Failed},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        try {
            checkSaveTarget(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const SaveError& e) {
            EXPECT_EQ(e.reason(), c.reason);
        }
    }
    EXPECT_NO_THROW(checkSaveTarget((dir / "new.xls").string()));
    EXPECT_EQ(entries(), (std::vector<std::string>{"book.xls", "folder.xls"}));
}

// Temporary files a killed save left (SIGKILL cannot be caught) are removed
// by the next save into the folder once they are a day old.
TEST_F(AtomicSave, StaleTemporariesAreClearedAfterADay) {
    const std::string stale = (dir / ".gridmont-book.xls.Ab3dE9").string();
    const std::string young = (dir / ".gridmont-other.xls.Zz9zZ9").string();
    const std::string foreign = (dir / ".gridmont-notes.txt").string();
    for (const auto& p : {stale, young, foreign}) put(p, "left over");
    const timespec twoDaysAgo[2] = {{std::time(nullptr) - 2 * 86400, 0}, {std::time(nullptr) - 2 * 86400, 0}};
    for (const auto& p : {stale, foreign}) ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), twoDaysAgo, 0), 0);
    saveAtomically(target, [](std::ostream& out) { out << "new"; });
    EXPECT_EQ(entries(), (std::vector<std::string>{".gridmont-notes.txt", ".gridmont-other.xls.Zz9zZ9", "book.xls"}));

    EXPECT_TRUE(isSaveTemporaryName(".gridmont-book.xls.Ab3dE9"));
    EXPECT_FALSE(isSaveTemporaryName(".gridmont-book.xls.Ab3d-9"));
    EXPECT_FALSE(isSaveTemporaryName("gridmont-book.xls.Ab3dE9"));
    EXPECT_FALSE(isSaveTemporaryName(".gridmont-.Ab3dE"));
}

}  // namespace
}  // namespace gridmont
