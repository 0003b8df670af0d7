#include "cli/Help.h"

#include <string>
#include <vector>

namespace gridmont::cli {

namespace {

constexpr std::string_view kSynopsis[] = {
    "gridmont [FILE.xls]",
    "gridmont SUBCOMMAND ARGS...",
    "gridmont help [SUBCOMMAND]",
    "gridmont --help | --version",
};

constexpr std::string_view kDescription =
    "Gridmont reads old Excel workbooks (.xls, Excel 2.1 to Excel 97 and later), shows them in a "
    "spreadsheet window, and saves them as Excel 97 (BIFF8) workbooks. Without a subcommand it opens "
    "the window (gridmont-window), on FILE if one is given. With a subcommand it works on the command "
    "line, without a display.";

struct ExitStatus {
    std::string_view code;
    std::string_view text;
};
constexpr ExitStatus kExitStatuses[] = {
    {"0", "Success: every file was done."},
    {"1",
     "A file could not be read, converted or written; the message on standard error names it "
     "and the reason."},
    {"2", "Usage error: an unknown subcommand, a missing argument or a bad option."},
};

// --- the subcommands -------------------------------------------------------

constexpr OptionHelp kConvertOptions[] = {
    {"--to xls|xlsx|csv",
     "The output format, whatever OUT's extension: Excel 97 (BIFF8), Excel workbook "
     "(Office Open XML) or CSV. Without it OUT's extension chooses (.xls, .xlsx, .csv; any "
     "other gives .xls), and --out-dir writes .xls."},
    {"--sheet N",
     "CSV: only the N-th sheet, counting from 1, written to OUT itself. Without it a workbook of "
     "several sheets gives one file per sheet, OUT-SHEETNAME.csv."},
    {"--eol crlf|lf", "CSV: end lines with CR LF (the default, as RFC 4180 says) or LF."},
    {"--raw", "CSV: values as stored (numbers in full, dates as serial numbers) instead of as shown."},
    {"--out-dir DIR",
     "Convert many files: each FILE goes to DIR/FILE with the format's extension, its path kept "
     "as named (without a leading / or ../). DIR is created when missing."},
    {"--recursive, -r",
     "Search each FOLDER and its subfolders for files whose name ends in .xls (in any case). "
     "The output folder is never searched."},
    {"--jobs N",
     "Convert N files at once (default: one per available core). Each conversion runs in a process "
     "of its own, so a file that crashes the reader costs only itself."},
    {"--report FILE.jsonl",
     "Write one JSON line per file as it is done: path, output, version, sheets, cells, "
     "seconds, result (converted, refused or skipped) and message. The report is started "
     "afresh, unless it is also given to --resume: then it is continued."},
    {"--resume FILE.jsonl",
     "Skip the files that this report (of an earlier or another run) lists as converted; "
     "may be given several times. A missing report is an empty one."},
};
constexpr OptionHelp kDumpOptions[] = {
    {"--json",
     "One JSON object: version, sheets with name, visible, merged ranges and cells "
     "(ref, kind, value, formula, display and, unless General, the number format's code)."},
    {"--sheet N", "Only the N-th sheet, counting from 1."},
};
constexpr OptionHelp kCheckOptions[] = {
    {"--sheet N", "The worksheet's table by position, 0 for the first (default 0)."},
    {"--json", "One JSON object: file, table, rows, columns and fields with name and type."},
};
constexpr OptionHelp kQueryOptions[] = {
    {"--csv", "RFC 4180 CSV (CRLF line ends) instead of an aligned table."},
    {"--json",
     "One JSON object per row, one a line (JSON Lines): the columns as members, numbers as numbers, "
     "texts as strings, NULL as null."},
    {"--limit N", "Stop after N rows (the rows printed are the first N SQLite produces)."},
    {"--timeout SECONDS", "Stop the query when it has run this long (exit status 1); rows printed stay printed."},
};

constexpr ExampleHelp kProbeExamples[] = {
    {"gridmont probe *.xls", "The version of every workbook in the folder."},
};
constexpr ExampleHelp kConvertExamples[] = {
    {"gridmont convert old.xls new.xls", "Save an Excel 95 workbook as Excel 97."},
    {"gridmont convert old.xls new.xlsx", "Save it as an Excel workbook (.xlsx)."},
    {"gridmont convert --sheet 2 --raw old.xls data.csv", "The second sheet's values as CSV."},
    {"gridmont convert --out-dir /srv/converted --recursive --report done.jsonl --resume done.jsonl archive",
     "Convert a whole archive; run it again after a stop to do only what is left."},
    {"find archive -name '*.xls' | xargs -d '\\n' -n 200 -P 4 gridmont convert --out-dir out --jobs 1 "
     "--report \"reports/$(hostname).jsonl\" --resume \"reports/$(hostname).jsonl\"",
     "The same with xargs handing out the files (on several machines: one report per machine on a shared "
     "folder, each machine given its own part of the list)."},
};
constexpr ExampleHelp kDumpExamples[] = {
    {"gridmont dump --sheet 2 book.xls", "The cells of the second sheet, one per line."},
};
constexpr ExampleHelp kCheckExamples[] = {
    {"gridmont check orders.xls --json", "Rows, columns and column types of the first worksheet."},
};
constexpr ExampleHelp kQueryExamples[] = {
    {"gridmont query orders.xls 'SELECT Item, SUM(Qty) FROM Orders GROUP BY Item'",
     "Totals per item from the worksheet Orders."},
    {"gridmont query big.xls 'SELECT * FROM Data' --csv --limit 10 --timeout 30",
     "The first ten rows as CSV, giving up after half a minute."},
};

constexpr ExampleHelp kExportSqliteExamples[] = {
    {"gridmont export-sqlite orders.xls orders.db && sqlite3 orders.db '.tables'",
     "The worksheets as tables of a database that any SQL tool reads."},
};

// The options summarize and export share.
constexpr OptionHelp kGridSheetOption{"--sheet N", "The worksheet's table by position, 0 for the first (default 0)."};
constexpr OptionHelp kGridGroupByOption{
    "--group-by COLUMN",
    "Group by the column; given again, the next column groups inside the groups of the one "
    "before (as columns dragged into the window's group-by box)."};
constexpr OptionHelp kGridSummaryOption{
    "--sum COLUMN, --min COLUMN, --max COLUMN, --avg COLUMN, --count COLUMN",
    "Show that summary of the column in the group footers and the footer. Sum and average take numeric and "
    "currency columns; min and max also dates and texts; count any column (blanks are not counted). Without "
    "these options every column shows its count, as the window starts."};
constexpr OptionHelp kGridWhereOption{
    "--where CONDITION",
    "Only the rows that meet the condition, written \"COLUMN OP VALUE\"; several are all met. OP is one of =, <>, <, "
    "<=, >, >=, contains, "
    "begins with, is blank, is not blank; VALUE is read for the column's type (1250.5, $3.50, 2024-03-01, "
    "or a text, optionally in quotes). Texts compare ignoring case."};

constexpr OptionHelp kSummarizeOptions[] = {
    kGridSheetOption,
    kGridGroupByOption,
    kGridSummaryOption,
    kGridWhereOption,
    {"--csv",
     "RFC 4180 CSV (CRLF line ends): line kind, level, the group keys, the record count and the "
     "summaries, amounts as plain numbers."},
};
constexpr OptionHelp kExportOptions[] = {kGridSheetOption, kGridGroupByOption, kGridSummaryOption, kGridWhereOption};
constexpr ExampleHelp kSummarizeExamples[] = {
    {"gridmont summarize orders.xls --group-by Region --group-by Product --sum Qty --max Price",
     "Quantities summed and the highest price per region and product, then for all orders."},
    {"gridmont summarize orders.xls --group-by Region --avg Price --where \"Ordered >= 1998-02-01\" --csv",
     "The average price per region of the orders since February, as CSV."},
};
constexpr ExampleHelp kExportExamples[] = {
    {"gridmont export orders.xls \"Orders by region\" --group-by Region --group-by Product --sum Qty --max Price",
     "The grid grouped by region and product, with sums and maxima in the group footers and the footer, "
     "written to \"Orders by region.xls\"."},
};

constexpr CommandHelp kCommandHelp[] = {
    {"probe",
     "Tells each file's Excel version without reading its cells: Excel 2.1, 3.0, 4.0, 5.0 (a flat "
     "BIFF5 file), Excel 95 or Excel 97 or higher. One line per file: the name, a tab, and the "
     "version or \"error: \" and the reason.",
     {},
     kProbeExamples},
    {"convert",
     "Opens IN as the window's Open does (an Excel 97 or later workbook is loaded, an older one "
     "imported sheet by sheet) and saves it as an Excel 97 (BIFF8) workbook, an Excel workbook (.xlsx) or "
     "CSV, as --to or OUT's extension says. OUT's extension is made the format's; the paths written are "
     "printed. An .xlsx file cannot hold everything a workbook may have (workbook protection, a sheet's "
     "formula view); what was left out of a file is named in one warning line.\n\n"
     "CSV (RFC 4180, UTF-8) holds one sheet from A1 to its last value, every cell as the window shows it "
     "(or as stored, with --raw); fields with commas, quotes or line breaks are quoted.\n\n"
     "With --out-dir it converts every FILE named, and with --recursive every .xls file in each FOLDER, "
     "several at once, and never stops at a bad file. On a terminal a progress line shows how far it is; at "
     "the end it prints how many files were converted, refused (each with its reason) and skipped. The exit "
     "status is 0 when no file was refused, 1 when some were.\n\n"
     "Every file is written beside its target and renamed over it only when complete, so a failed or "
     "stopped conversion never leaves a half-written workbook.",
     kConvertOptions, kConvertExamples},
    {"dump",
     "Loads a workbook as Open does and prints its non-blank cells, row by row and left to right: "
     "one line per cell, Sheet!A1, a tab, the kind (text, number, bool, error or formula), a tab, "
     "the value and, for a formula, a tab and the formula. Tabs, line breaks and backslashes inside "
     "texts are written \\t, \\n, \\r and \\\\.\n\n"
     "Given several files, it dumps each in turn, whatever happened to the ones before: every line then "
     "starts with the file's name and a tab, every JSON object with a \"file\" member.",
     kDumpOptions, kDumpExamples},
    {"check",
     "The Data Summary of one worksheet as a database sees it: the number of rows below the heading "
     "row, the number of columns, and each column's name and type (Numeric, Date/Time, Currency or "
     "Text).\n\n"
     "Given several files, it checks each in turn: the plain summaries start with a File: line and are "
     "separated by blank lines; with --json each file's object is one line.",
     kCheckOptions, kCheckExamples},
    {"query",
     "Runs one read-only SQL statement (SQLite) over the workbook's worksheets, each a table named "
     "after its sheet; write names as [Name] or \"Name\". Dates come as YYYY-MM-DD text, numbers as "
     "their shortest exact text. A statement that would change the database, attach a file, run a "
     "PRAGMA or load an extension is refused.\n\n"
     "Rows are printed as they come, so a large result streams in constant memory. Ctrl+C stops the "
     "query at once (exit status 130); so does closing the pipe it writes to (exit status 141).",
     kQueryOptions, kQueryExamples},
    {"tables", "The workbook's table names, one per worksheet in sheet order, one a line.", {}, {}},
    {"export-sqlite",
     "Writes every worksheet of FILE as a table into a new SQLite database file OUT.db: the tables query "
     "sees, with their column types (DOUBLE for Numeric, DATETIME for Date/Time with dates as YYYY-MM-DD "
     "text, CURRENCY, TEXT) and values. The database is made beside OUT.db and renamed over it only when "
     "complete, so OUT.db is either untouched or the whole database. The path written is printed.",
     {},
     kExportSqliteExamples},
    {"summarize",
     "What the analysis window shows for a worksheet of FILE read as a table: grouped by the --group-by "
     "columns (groups in ascending order of their values, blanks first), each group row (\"Region : North "
     "(15 records)\") followed by the groups inside it and then its group footer with the summaries of its "
     "records, indented by level; the footer with the summaries of all rows comes last. Data rows are not "
     "printed.",
     kSummarizeOptions, kSummarizeExamples},
    {"export",
     "The window's Export to Excel: a worksheet of FILE read as a table and set up with the options as "
     "summarize sets it up, written as the results grid shows it with every group expanded to a new Excel 97 "
     "workbook OUT of one worksheet named after OUT. OUT's extension is replaced by .xls; the path written is "
     "printed. The sheet holds the header, each group row (an expand sign and \"Region : North (15 records)\" "
     "merged across the sheet, indented one 16-pixel column per level), the data rows with numbers, dates and "
     "amounts in their own types, each group footer after its last row (innermost first) and the footer, in "
     "the grid's colours and fonts.\n\n"
     "An Excel sheet holds 65,536 rows: the lines beyond are left out and a warning on standard error says "
     "how many. The file is written beside OUT and renamed over it only when complete.",
     kExportOptions, kExportExamples},
};

// --- plain text --------------------------------------------------------------

// Splits `text` into paragraphs at blank lines.
std::vector<std::string_view> paragraphs(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = text.find("\n\n");
        out.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 2);
    }
    return out;
}

// Writes `text` word-wrapped to 79 columns, every line indented by `indent`
// spaces; `column` is where the caller's output already stands on the first
// line (0 for a fresh line).
void wrap(std::ostream& out, std::string_view text, std::size_t indent, std::size_t column = 0) {
    constexpr std::size_t kWidth = 79;
    bool lineHasWord = false;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
        if (end == i) break;
        const std::string_view word = text.substr(i, end - i);
        i = end;
        if (lineHasWord && column + 1 + word.size() > kWidth) {
            out << '\n';
            column = 0;
            lineHasWord = false;
        }
        if (column == 0) {
            out << std::string(indent, ' ');
            column = indent;
        }
        if (lineHasWord) {
            out << ' ';
            ++column;
        }
        out << word;
        column += word.size();
        lineHasWord = true;
    }
    if (column) out << '\n';
}

std::string usageLine(const Command& c) {
    return "gridmont " + std::string(c.name) + (c.usage.empty() ? "" : " " + std::string(c.usage));
}

// --- man(7) ---------------------------------------------------------------------

// Text for roff: backslashes escaped, ASCII hyphens as \- (so that options
// can be searched and copied), double quotes as \(dq (so that they never
// delimit a macro argument).
std::string roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else if (c == '"') out += "\\(dq";
        else out += c;
    }
    return out;
}

void roffLine(std::ostream& out, std::string_view text) {
    const std::string escaped = roff(text);
    if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\'')) out << "\\&";
    out << escaped << '\n';
}

void roffParagraphs(std::ostream& out, std::string_view text) {
    bool first = true;
    for (auto p : paragraphs(text)) {
        if (!first) out << ".PP\n";
        first = false;
        std::string joined(p);
        for (auto& c : joined)
            if (c == '\n') c = ' ';
        roffLine(out, joined);
    }
}

void roffExample(std::ostream& out, const ExampleHelp& e) {
    out << ".PP\n";
    roffLine(out, e.text);
    out << ".PP\n.RS 4\n.EX\n";
    roffLine(out, e.command);
    out << ".EE\n.RE\n";
}

}  // namespace

const CommandHelp* commandHelp(std::string_view name) {
    for (const auto& h : kCommandHelp)
        if (h.name == name) return &h;
    return nullptr;
}

void printHelp(std::ostream& out, std::string_view manualPath) {
    out << "Usage: gridmont [FILE.xls]            open the window (on FILE)\n"
           "       gridmont SUBCOMMAND ARGS...    work without a window\n"
           "       gridmont help [SUBCOMMAND]     describe one subcommand\n"
           "       gridmont --help | --version\n\nSubcommands:\n";
    for (const auto& c : commands()) {
        std::string head = "  " + std::string(c.name) + " " + std::string(c.usage);
        if (head.size() < 36) head.resize(36, ' ');
        else head += "\n" + std::string(36, ' ');
        out << head << ' ' << c.summary << '\n';
    }
    out << "\nExit status:\n";
    for (const auto& s : kExitStatuses) {
        out << "  " << s.code << "  ";
        wrap(out, s.text, 5, 5);
    }
    if (!manualPath.empty()) out << "\nUser manual: " << manualPath << '\n';
}

void printCommandHelp(std::ostream& out, const Command& command) {
    out << "Usage: " << usageLine(command) << "\n\n";
    const CommandHelp* help = commandHelp(command.name);
    if (!help) {
        wrap(out, command.summary, 2);
        return;
    }
    bool first = true;
    for (auto p : paragraphs(help->description)) {
        if (!first) out << '\n';
        first = false;
        wrap(out, p, 2);
    }
    if (!help->options.empty()) out << "\nOptions:\n";
    for (const auto& o : help->options) {
        out << "  " << o.name << '\n';
        wrap(out, o.text, 6);
    }
    if (!help->examples.empty()) out << "\nExamples:\n";
    for (const auto& e : help->examples) {
        out << "  $ " << e.command << '\n';
        wrap(out, e.text, 6);
    }
}

void printManPage(std::ostream& out, std::string_view version, std::string_view manualPath) {
    out << ".\\\" gridmont(1), printed by the program from the texts of its --help.\n"
        << ".TH GRIDMONT 1 \"\" \"" << roff(version) << "\" \"User Commands\"\n"
        << ".nh\n"  // no hyphenation: names such as gridmont-window stay whole
        << ".SH NAME\ngridmont \\- open, check, query and convert old Excel .xls workbooks\n"
        << ".SH SYNOPSIS\n";
    for (auto s : kSynopsis) {
        out << ".PP\n.B ";
        roffLine(out, s);
    }
    out << ".SH DESCRIPTION\n";
    roffParagraphs(out, kDescription);
    out << ".PP\nEach subcommand also describes itself: \\fBgridmont help\\fR \\fISUBCOMMAND\\fR.\n";
    out << ".SH SUBCOMMANDS\n";
    for (const auto& c : commands()) {
        out << ".SS \"" << roff(usageLine(c)) << "\"\n";
        const CommandHelp* help = commandHelp(c.name);
        roffParagraphs(out, help ? help->description : c.summary);
        if (!help) continue;
        for (const auto& o : help->options) {
            out << ".TP\n.B ";
            roffLine(out, o.name);
            roffLine(out, o.text);
        }
    }
    out << ".SH EXIT STATUS\n";
    for (const auto& s : kExitStatuses) {
        out << ".TP\n.B " << s.code << '\n';
        roffLine(out, s.text);
    }
    out << ".SH ENVIRONMENT\n.TP\n.B GRIDMONT_SITE_URL\n"
           "The web site that the window's Help menu opens (default https://gridmont.org/).\n";
    out << ".SH FILES\n.TP\n.I ";
    roffLine(out, manualPath);
    out << "The user manual, also opened by the window's Help > Contents (F1).\n";
    out << ".SH EXAMPLES\n";
    for (const auto& c : commands())
        if (const CommandHelp* help = commandHelp(c.name))
            for (const auto& e : help->examples) roffExample(out, e);
    out << ".SH SEE ALSO\n.BR sqlite3 (1),\n.BR parallel (1),\n.BR xargs (1)\n";
}

}  // namespace gridmont::cli
