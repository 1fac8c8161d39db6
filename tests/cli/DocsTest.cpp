// --help, the README, the manual page and the bash completion name the same
// options as the option table the parser uses.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "cli/Options.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Names = std::set<std::string>;

std::string SourceFile(const std::string& path) { return ReadBytes(std::string(ZARN_SOURCE_DIR) + "/" + path); }

// The text from the line that starts with `first` to the next line that starts with `next`.
std::string Section(const std::string& text, const std::string& first, const std::string& next)
{
    const auto start = text.find("\n" + first);
    if (start == std::string::npos)
        return {};
    const auto end = text.find("\n" + next, start + first.size() + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// "-x" and "--name" words of `text`.
Names OptionWords(const std::string& text)
{
    static const std::regex word(R"((?:^|[\s"(|,\[])(--?[A-Za-z][A-Za-z-]*))");
    Names names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

// The option names of lines that list options as --help does: "  -c, --compress   ...".
Names ListedOptions(const std::string& text)
{
    static const std::regex line(R"(^ {2,6}(-[^ ].*?)(?:  |$))");
    Names names;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string one = text.substr(at, end - at);
        std::smatch m;
        if (std::regex_search(one, m, line))
            for (const std::string& name : OptionWords(m[1].str()))
                names.insert(name);
        at = end + 1;
    }
    return names;
}

Names TableOptions()
{
    Names names;
    for (const cli::OptionRow& row : cli::OptionTable()) {
        if (row.shortName)
            names.insert(std::string("-") + row.shortName);
        names.insert(std::string("--") + row.longName);
    }
    return names;
}

// The words of double-quoted strings, as the completion offers them.
Names CompletionOptions(const std::string& script)
{
    static const std::regex quoted("\"([^\"]*)\"");
    Names names;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), quoted); it != std::sregex_iterator(); ++it)
        for (const std::string& name : OptionWords(" " + (*it)[1].str()))
            names.insert(name);
    return names;
}

// The tags of the manual page's OPTIONS section (the lines after .TP).
Names ManualOptions(std::string page)
{
    for (std::size_t at; (at = page.find("\\-")) != std::string::npos;)
        page.replace(at, 2, "-");
    const std::string options = Section(page, ".SH OPTIONS", ".SH ");
    Names names;
    for (std::size_t at = 0; (at = options.find("\n.TP\n", at)) != std::string::npos;) {
        at += 5;
        const std::string tag = options.substr(at, options.find('\n', at) - at);
        for (const std::string& name : OptionWords(tag))
            names.insert(name);
    }
    return names;
}

TEST(CliDocs, EveryDescriptionNamesTheOptionsOfTheTable)
{
    const Names table = TableOptions();
    ASSERT_TRUE(table.count("--output-dir"));
    const std::string readme = Section(SourceFile("README.md"), "## Command line", "## ");
    const std::string page = SourceFile("cli/zarn-cli.1");
    const struct {
        const char* where;
        Names names;
    } descriptions[] = {
        {"--help", ListedOptions(cli::UsageText())},
        {"README.md", ListedOptions(readme)},
        {"cli/zarn-cli.1", ManualOptions(page)},
        {"cli/zarn-cli.bash", CompletionOptions(SourceFile("cli/zarn-cli.bash"))},
    };
    for (const auto& d : descriptions) {
        SCOPED_TRACE(d.where);
        EXPECT_EQ(d.names, table);
    }
}

TEST(CliDocs, SynopsisAndUsageShowWhatScriptsNeed)
{
    const std::string page = SourceFile("cli/zarn-cli.1");
    const std::string synopsis = Section(page, ".SH SYNOPSIS", ".SH ");
    for (const char* needed : {"\\-T", "\\-o", "\\-t", "\\-\\-rm", "zarn-cli test", "\\-\\-json"})
        EXPECT_NE(synopsis.find(needed), std::string::npos) << needed;
    // Every .IR and .BR alternates fonts without spaces: a sentence never follows on one line.
    static const std::regex runOn(R"(\n\.[IB]R [^\n]* \. [A-Z])");
    EXPECT_FALSE(std::regex_search(page, runOn));
    const std::string usage = cli::UsageText();
    EXPECT_NE(usage.find("128+N"), std::string::npos);
    EXPECT_NE(usage.find("zarn-cli test"), std::string::npos);
    const std::string readme = Section(SourceFile("README.md"), "## Command line", "## ");
    EXPECT_NE(readme.find("set -o pipefail"), std::string::npos);
    EXPECT_NE(page.find("set \\-o pipefail"), std::string::npos);
}

} // namespace
} // namespace zarn::test
