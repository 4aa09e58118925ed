/*
 * Tests parse_options, which turns an argument list into a ParseResult holding either Options, a
 * help or version flag, or an error text. The cases pin down the exact text of each usage error
 * and which fault is reported when several are present. They also check that help and version end
 * the scan early, where each option's value lands in Options, and which command and report each
 * print kind selects. No file is read: only the parsed result is compared.
 */
#include "app/cli/cli_options.h"

#include <gtest/gtest.h>

#include <tuple>

namespace kelvara::cli {
namespace {

using Args = std::vector<std::string>;

// Every usage error of the command line, with its text: a wrong option, value, command, kind
// or file count is named, and the first fault in the order the parser meets them wins.
TEST(CliOptions, UsageErrors) {
  // Each pair is the argument list and the exact error expected. For example, "--frob=1" is
  // reported as "--frob" with its value cut off, but "-o=x" is reported whole. The list {"list",
  // "--renumber"} reports the option rather than the missing file, so option checks come before
  // the file count.
  const std::pair<Args, std::string> cases[] = {
      {{}, "no command given"},
      {{"a.SIM"}, "unknown command a.SIM"},
      {{"frobnicate", "a.SIM"}, "unknown command frobnicate"},
      {{"list", "--frob", "a.SIM"}, "unknown option --frob"},
      {{"list", "--frob=1", "a.SIM"}, "unknown option --frob"},
      {{"list", "-o=x", "a.SIM"}, "unknown option -o=x"},
      {{"list", "a.SIM", "--range"}, "option --range needs a value"},
      {{"list", "--all=yes", "a.SIM"}, "option --all takes no value"},
      {{"--frob", "--help"}, "unknown option --frob"},
      {{"list", "--renumber", "a.SIM"}, "option --renumber is not taken by this command"},
      {{"list", "-o", "x", "a.SIM"}, "option -o is not taken by this command"},
      {{"tally", "--variant", "table", "--ops", "a.SIM"},
       "option --ops is not taken by this command"},
      {{"print", "list", "--ops", "--year", "R1", "a.SIM"},
       "option --year is not taken by this command"},
      {{"print", "sheet", "--ops", "--merge-roads", "a.SIM"},
       "option --merge-roads is not taken by this command"},
      {{"print", "range", "--ops", "--outer", "5", "a.SIM"},
       "option --outer is not taken by this command"},
      {{"export", "--variant", "x", "--page-height", "1", "a.SIM"},
       "option --variant is not taken by this command"},
      {{"list"}, "no SIMA file given"},
      {{"list", "a.SIM", "b.SIM"}, "more than one SIMA file given"},
      {{"list", "--renumber"}, "option --renumber is not taken by this command"},
      {{"print"}, "print needs a kind: sheet, range, list or precision"},
      {{"print", "poster", "a.SIM"}, "unknown print kind poster"},
      {{"print", "sheet", "a.SIM"}, "print needs exactly one of --ops and --pdf PATH"},
      {{"print", "sheet", "--ops", "--pdf", "x.pdf", "a.SIM"},
       "print needs exactly one of --ops and --pdf PATH"},
      {{"print", "sheet", "--ops"}, "no SIMA file given"},
      {{"tally", "a.SIM"}, "tally needs --variant table or --variant text"},
      {{"tally", "--variant", "chart", "a.SIM"}, "tally needs --variant table or --variant text"},
      {{"area-list", "a.SIM"}, "this command needs -o PATH"},
      {{"export", "a.SIM"}, "this command needs -o PATH"},
      {{"precision-text", "--outer", "5", "a.SIM"}, "this command needs -o PATH"},
      {{"check", "--format", "xml", "a.SIM"}, "check takes --format table or --format tsv"},
      {{"check", "--fail-on", "note", "a.SIM"}, "check takes --fail-on error or --fail-on warning"},
      {{"list", "--fail-on", "error", "a.SIM"}, "option --fail-on is not taken by this command"},
  };
  // No case may yield Options or a help or version flag alongside its error, so an error never
  // comes with a partial result.
  for (const auto& [args, error] : cases) {
    const ParseResult r = parse_options(args);
    EXPECT_FALSE(r.options.has_value()) << error;
    EXPECT_FALSE(r.help || r.version) << error;
    EXPECT_EQ(r.error, error);
  }
}

TEST(CliOptions, HelpAndVersionStopTheScan) {
  // In the third list, "x" is no command and "--help=1" carries a value, yet help wins. So help
  // ends the scan before faults that would otherwise be reported, while a fault met before it, as
  // in {"--frob", "--help"}, still wins.
  for (const Args& args : {Args{"--help"}, Args{"list", "-h", "--frob"}, Args{"x", "--help=1"}}) {
    const ParseResult r = parse_options(args);
    EXPECT_TRUE(r.help);
    EXPECT_FALSE(r.options.has_value());
    EXPECT_EQ(r.error, "");
  }
  // Whichever of the two flags comes first is the one set.
  const ParseResult version = parse_options({"--version", "--help"});
  EXPECT_TRUE(version.version);
  EXPECT_FALSE(version.help);
}

TEST(CliOptions, ValuesAndWhereTheyGo) {
  // Options may come before the command word: "--range" precedes "export" here and still applies.
  const ParseResult r =
      parse_options({"--range", "12345", "export",
                     "--title=一二三四五六七八九十一二三四五六七八九十超", "-o", "--all", "--rows",
                     "1,3", "--rows=2-4", "--name", "12-3", "--name", " 15 ", "--", "-file.SIM"});
  ASSERT_TRUE(r.options.has_value()) << r.error;
  const Options& o = *r.options;
  EXPECT_EQ(o.command, Command::kExport);
  EXPECT_EQ(o.file, "-file.SIM");  // after "--" a leading dash is no option
  EXPECT_EQ(o.range, "1234");      // cut to the box's 4 characters
  EXPECT_EQ(o.title, "一二三四五六七八九十一二三四五六七八九十");
  EXPECT_EQ(o.output, "--all");  // a value is the next argument, whatever it looks like
  EXPECT_FALSE(o.all);
  // Repeated --rows and --name collect in order, and the spaces around " 15 " are kept as given.
  EXPECT_EQ(o.rows, (std::vector<std::string>{"1,3", "2-4"}));
  EXPECT_EQ(o.names, (std::vector<std::string>{"12-3", " 15 "}));
  EXPECT_FALSE(o.regno_order);
  EXPECT_FALSE(o.label.has_value());

  // A lone "-" is taken both as the value of -o and as the file.
  const ParseResult dash = parse_options({"area-list", "-o", "-", "-", "--regno-order"});
  ASSERT_TRUE(dash.options.has_value()) << dash.error;
  EXPECT_EQ(dash.options->output, "-");
  EXPECT_EQ(dash.options->file, "-");
  EXPECT_TRUE(dash.options->regno_order);

  // The value given last counts.
  const ParseResult tally =
      parse_options({"tally", "--variant", "chart", "--variant", "text", "--merge-roads", "a"});
  ASSERT_TRUE(tally.options.has_value()) << tally.error;
  EXPECT_EQ(tally.options->variant, "text");
  EXPECT_TRUE(tally.options->merge_roads);
  // Setting --merge-roads leaves the separate merge_rivers flag off.
  EXPECT_FALSE(tally.options->merge_rivers);
}

TEST(CliOptions, EachPrintKindIsAFormWithItsReport) {
  // Each print kind word maps to its own Command and the ReportKind it prints.
  const std::tuple<const char*, Command, ReportKind> kinds[] = {
      {"sheet", Command::kPrintSheet, kAreaSheetReport},
      {"range", Command::kPrintRange, kRangeCoordinatesReport},
      {"list", Command::kPrintList, kAreaListReport},
      {"precision", Command::kPrintPrecision, kPrecisionTableReport},
  };
  for (const auto& [kind, command, report] : kinds) {
    // --pdf is placed before the kind word, so options may come before the kind as well.
    const ParseResult r = parse_options({"print", "--pdf", "x.pdf", kind, "a.SIM"});
    ASSERT_TRUE(r.options.has_value()) << r.error;
    EXPECT_EQ(r.options->command, command) << kind;
    EXPECT_EQ(r.options->report, report) << kind;
    EXPECT_EQ(r.options->pdf, "x.pdf");
  }
  // A command other than print carries kNoReport.
  EXPECT_EQ(parse_options({"list", "a.SIM"}).options->report, kNoReport);
}

}  // namespace
}  // namespace kelvara::cli
