// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;

// The argument lists hold no program name: the first element is already an option or a mail, as in
// GnuConventions, where a leading "a" ends up in mails.
TEST(ParseCommandLine, Defaults) {
  CommandLine line = ParseCommandLine({"-o", "out.ren", "a.wml", "b.wml"});
  EXPECT_EQ(line.output, "out.ren");
  EXPECT_THAT(line.mails, ElementsAre("a.wml", "b.wml"));
  const ConversionOptions& o = line.options;
  // Grouped flags: the three joined by && must all be on and the three joined by || below must all
  // be off. A failure here doesn't tell which one was wrong.
  EXPECT_TRUE(o.includeFrom && o.includeDate && o.recordFileName);
  EXPECT_FALSE(o.includeTo || o.includeReplyTo || o.includeCc);
  // The width is kept as text, so an empty value given with -w stays distinct from this default.
  EXPECT_EQ(o.widthText, "76");
  EXPECT_FALSE(line.quiet);
}

// A -k list replaces the default fields instead of adding to them: "to,cc" turns off From and
// Date, which are on without -k, and an empty list turns off all five. Case is ignored, and an
// empty or repeated item, as in "date,,date", does no harm.
TEST(ParseCommandLine, KeywordFields) {
  struct Case {
    const char* list;
    bool from, to, date, replyTo, cc;
  };
  const Case cases[] = {
      {"", false, false, false, false, false},
      {"to,cc", false, true, false, false, true},
      {"From,TO,date,reply-to,cc", true, true, true, true, true},
      {"date,,date", false, false, true, false, false},
  };
  for (const Case& c : cases) {
    // The output "x" and the mail "m" are needed in each case, because a command line that lacks
    // either throws UsageError.
    ConversionOptions o = ParseCommandLine({"-k", c.list, "-o", "x", "m"}).options;
    EXPECT_EQ(o.includeFrom, c.from) << c.list;
    EXPECT_EQ(o.includeTo, c.to) << c.list;
    EXPECT_EQ(o.includeDate, c.date) << c.list;
    EXPECT_EQ(o.includeReplyTo, c.replyTo) << c.list;
    EXPECT_EQ(o.includeCc, c.cc) << c.list;
  }
}

TEST(ParseCommandLine, SpellingsOfOptions) {
  // "-Tlist" and "--files-from" fill the same vector, in the order given. After "--" a leading
  // dash means nothing, so "-odd.wml" is a mail and not -o with the value "dd.wml".
  CommandLine line = ParseCommandLine({"--output=o.ren", "-w", "", "--no-file-name", "-q", "-Tlist",
                                       "--files-from", "-", "--", "-odd.wml", "-"});
  EXPECT_EQ(line.output, "o.ren");
  EXPECT_EQ(line.options.widthText, "");
  EXPECT_FALSE(line.options.recordFileName);
  EXPECT_TRUE(line.quiet);
  EXPECT_THAT(line.lists, ElementsAre("list", "-"));
  EXPECT_THAT(line.mails, ElementsAre("-odd.wml", "-"));
  EXPECT_EQ(ParseCommandLine({"-oout", "--width=80", "m"}).options.widthText, "80");
  // Help and version are accepted with neither an output nor a mail, which other command lines
  // must have.
  EXPECT_EQ(ParseCommandLine({"--help"}).action, CommandLine::Action::kHelp);
  EXPECT_EQ(ParseCommandLine({"--version"}).action, CommandLine::Action::kVersion);
}

// getopt_long's conventions: grouped short options, long prefixes, "--",
// options after operands.
TEST(ParseCommandLine, GnuConventions) {
  // In "-qo" the q takes no value, so o is read as an option too and takes the next argument,
  // "out.ren". "--wid" is enough to name --width.
  CommandLine line = ParseCommandLine({"a", "-qo", "out.ren", "--wid=80", "-0r", "--", "-b"});
  EXPECT_TRUE(line.quiet);
  EXPECT_TRUE(line.nulLists);
  EXPECT_TRUE(line.inputs.recursive);
  EXPECT_EQ(line.output, "out.ren");
  EXPECT_EQ(line.options.widthText, "80");
  EXPECT_THAT(line.mails, ElementsAre("a", "-b"));
  // A lone "-" is an operand, and the empty string after -k is that option's value, so mails holds
  // one entry.
  EXPECT_THAT(ParseCommandLine({"--out", "x", "-", "-k", ""}).mails, ElementsAre("-"));
}

TEST(ParseCommandLine, AttachmentText) {
  CommandLine plain = ParseCommandLine({"--decode", "-o", "x", "a"});
  EXPECT_FALSE(plain.attachmentText);
  EXPECT_EQ(plain.attachmentTextLimit, 1048576u);
  CommandLine line = ParseCommandLine(
      {"--decode", "--attachment-text", "--attachment-text-limit", "1", "-o", "x", "a"});
  EXPECT_TRUE(line.attachmentText);
  EXPECT_EQ(line.attachmentTextLimit, 1u);
  // 1073741824 (1024 * 1024 * 1024) is the largest limit taken and 1, above, the smallest;
  // UsageErrors has 0 and 1073741825 refused.
  EXPECT_EQ(ParseCommandLine({"--decode", "--attachment-text", "--attachment-text-limit=1073741824",
                              "-o", "x", "a"})
                .attachmentTextLimit,
            1073741824u);
}

// Besides malformed values, options that depend on others are refused: --attachment-text without
// --decode, and a limit without --attachment-text.
TEST(ParseCommandLine, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"a.wml"},
      {"-o", "out.ren"},
      {"-o", "", "a.wml"},
      {"-o"},
      {"-k", "bcc", "-o", "x", "a"},
      {"--bogus", "-o", "x", "a"},
      {"-q1", "-o", "x", "a"},
      {"--no-file-name=yes", "-o", "x", "a"},
      {"--n", "-o", "x", "a"},  // ambiguous: --no-file-name or --null
      {"--attachment-text", "-o", "x", "a"},
      {"--decode", "--attachment-text-limit=10", "-o", "x", "a"},
      {"--decode", "--attachment-text", "--attachment-text-limit=0", "-o", "x", "a"},
      {"--decode", "--attachment-text", "--attachment-text-limit=", "-o", "x", "a"},
      {"--decode", "--attachment-text", "--attachment-text-limit=1k", "-o", "x", "a"},
      {"--decode", "--attachment-text", "--attachment-text-limit=-1", "-o", "x", "a"},
      {"--decode", "--attachment-text", "--attachment-text-limit=1073741825", "-o", "x", "a"},
      {"--decode", "--attachment-text", "--attachment-text-limit=99999999999", "-o", "x", "a"},
  };
  for (const auto& args : cases) {
    EXPECT_THROW(ParseCommandLine(args), UsageError) << ::testing::PrintToString(args);
  }
}

}  // namespace
