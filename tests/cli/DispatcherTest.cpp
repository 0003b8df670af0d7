#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Result {
    int status;
    std::string out, err;
};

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
    EXPECT_FALSE(gridmont::cli::isCommandLine(2, withFile));
    EXPECT_TRUE(gridmont::cli::isCommandLine(2, withHelp));
    EXPECT_TRUE(gridmont::cli::isCommandLine(2, withProbe));
    EXPECT_FALSE(gridmont::cli::isCommandLine(1, withFile));
}

}  // namespace
