/*
 * Checks the dispatcher through in-process runs: top-level help, per-subcommand help reached both
 * as "help X" and as "X --help", the generated man page, and usage errors for unknown or absent
 * subcommands. runCli builds argv from strings and captures the status, standard output and
 * standard error. printManPage renders the man page into a string, and that text is checked
 * against the tables from commands() and commandHelp(). The last test calls isCommandLine directly
 * to check which first arguments count as a command line.
 */
#include "cli/Cli.h"
#include "cli/Help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Result {
    int status;
    std::string out, err;
};

// Prepends the program name as argv[0]. args is a by-value copy, so its buffers stay alive and
// writable for the whole call.
Result runCli(std::vector<std::string> args) {
    args.insert(args.begin(), "gridmont");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int status = gridmont::cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

TEST(Dispatcher, HelpListsEverySubcommand) {
    const auto r = runCli({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const auto& c : gridmont::cli::commands())
        EXPECT_NE(r.out.find("  " + std::string(c.name) + " "), std::string::npos) << c.name;
}

// `gridmont help X`, `gridmont X --help` and the man page describe every
// subcommand from the same texts; a subcommand without a help entry would
// show only its summary, so each must have one.
TEST(Dispatcher, EverySubcommandDescribesItselfInHelpAndManPage) {
    // Escapes hyphens the way the man page text is expected to, so "--json" is searched for as
    // "\-\-json".
    const auto roff = [](std::string_view text) {
        std::string out;
        for (char ch : text) out += ch == '-' ? std::string("\\-") : std::string(1, ch);
        return out;
    };
    std::ostringstream man;
    gridmont::cli::printManPage(man, gridmont::cli::version(), "/usr/share/doc/gridmont/manual/index.html");
    for (const auto& c : gridmont::cli::commands()) {
        const std::string name(c.name);
        const auto* help = gridmont::cli::commandHelp(c.name);
        ASSERT_NE(help, nullptr) << name;
        const auto viaHelp = runCli({"help", name});
        const auto viaFlag = runCli({name, "--help"});
        EXPECT_EQ(viaHelp.status, 0) << name;
        // Both routes must print exactly the same text.
        EXPECT_EQ(viaHelp.out, viaFlag.out) << name;
        EXPECT_TRUE(viaHelp.out.starts_with("Usage: gridmont " + name + " " + std::string(c.usage) + "\n"))
            << viaHelp.out;
        for (const auto& o : help->options) {
            EXPECT_NE(viaHelp.out.find("  " + std::string(o.name) + "\n"), std::string::npos) << name << ' ' << o.name;
            // Every option must have a line of its own in the help output and a .B line in the man
            // page.
            EXPECT_NE(man.str().find(".B " + roff(o.name) + "\n"), std::string::npos) << name << ' ' << o.name;
        }
        // When the usage text is empty, the subsection title ends in the closing quote right after
        // the name; otherwise a space follows the name.
        EXPECT_NE(man.str().find(".SS \"gridmont " + roff(name) + (c.usage.empty() ? "\"" : " ")), std::string::npos)
            << name;
    }
    // No line of the page may start a roff request by accident.
    std::istringstream lines(man.str());
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
            // The request name runs from just after the control character up to the first space.
            // With no space, find gives npos, npos - 1 is still past the end, and substr takes the
            // rest of the line. So ".PP" yields "PP" and ".SS \"x\"" yields "SS".
            const std::string request = line.substr(1, line.find(' ') - 1);
            static const std::string known[] = {"\\\"", "TH", "nh", "SH", "SS", "PP", "TP",
                                                "B",    "I",  "BR", "RS", "RE", "EX", "EE"};
            // A text line that happens to begin with a period or an apostrophe shows up here as an
            // unknown request.
            EXPECT_NE(std::find(std::begin(known), std::end(known), request), std::end(known)) << line;
        }
}

TEST(Dispatcher, HelpOfAnUnknownSubcommandIsAUsageError) {
    const auto r = runCli({"help", "frobnicate"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("frobnicate"), std::string::npos);
}

TEST(Dispatcher, UnknownSubcommandAndMissingOneAreUsageErrors) {
    EXPECT_EQ(runCli({"frobnicate"}).status, 2);
    EXPECT_NE(runCli({"frobnicate"}).err.find("unknown subcommand"), std::string::npos);
    EXPECT_EQ(runCli({}).status, 2);
}

TEST(Dispatcher, OnlySubcommandsAndFlagsMeanCommandLine) {
    std::string prog = "gridmont", file = "book.xls", help = "--help", probe = "probe";
    char* withFile[] = {prog.data(), file.data()};
    char* withHelp[] = {prog.data(), help.data()};
    char* withProbe[] = {prog.data(), probe.data()};
    // A file name as the first argument does not make a command line, while a flag or a subcommand
    // name does.
    EXPECT_FALSE(gridmont::cli::isCommandLine(2, withFile));
    EXPECT_TRUE(gridmont::cli::isCommandLine(2, withHelp));
    EXPECT_TRUE(gridmont::cli::isCommandLine(2, withProbe));
    // With argc 1 only the program name is counted, so the file entry in the array is not
    // considered.
    EXPECT_FALSE(gridmont::cli::isCommandLine(1, withFile));
}

}  // namespace
