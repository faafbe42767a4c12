// The program's own arguments: the options it knows, "--", and the files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/shell.h"

namespace {

using Words = std::vector<std::string>;

// One row of the table: the words given to the parser, and the action, files and message expected
// back.
struct OptionCase {
  const char* what;
  Words arguments;
  shell::Options::Action action;
  Words files;
  // The message is checked only for containing this piece, so a row states no more of the text
  // than it needs.
  const char* message_part;  // a piece the message must hold; null: the message is empty
};

// The parameter is an OptionCase row, and each row runs the same checks.
class OptionParsing : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionParsing, ReadsTheWordsInOrder) {
  const OptionCase& c = GetParam();
  const shell::Options o = shell::parse_options(c.arguments);
  EXPECT_EQ(o.action, c.action);
  EXPECT_EQ(o.files, c.files);
  if (c.message_part) {
    EXPECT_NE(o.message.find(c.message_part), std::string::npos) << o.message;
    // Any message that is not empty ends in a newline.
    EXPECT_EQ(o.message.back(), '\n');
  } else {
    EXPECT_TRUE(o.message.empty()) << o.message;
  }
  // An error is one line.
  if (c.action == shell::Options::error) {
    EXPECT_EQ(o.message.find('\n'), o.message.size() - 1) << o.message;
  }
}

using shell::Options;
// The rows fix these rules: of help and version, the first one given wins; an unknown option is an
// error even after "--help"; "--help=all" is not split at '='; only the first "--" ends the
// options, and everything after it is a file, a second "--" included; a lone "-" and an empty word
// are files.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionParsing,
    ::testing::Values(
        OptionCase{"nothing", {}, Options::run, {}, nullptr},
        OptionCase{"files", {"a.wav", "b.mid"}, Options::run, {"a.wav", "b.mid"}, nullptr},
        OptionCase{"help", {"--help"}, Options::help, {}, "Usage: kelvox"},
        OptionCase{"short help", {"-h"}, Options::help, {}, "--version"},
        OptionCase{"version", {"--version"}, Options::version, {}, "kelvox 0."},
        OptionCase{"short version", {"-V"}, Options::version, {}, "kelvox "},
        OptionCase{"help wins over files", {"a.wav", "--help"}, Options::help, {}, "Usage"},
        OptionCase{"the first of help and version", {"--version", "--help"}, Options::version, {},
                   "kelvox "},
        OptionCase{"unknown", {"--frobnicate"}, Options::error, {}, "'--frobnicate'"},
        OptionCase{"unknown short", {"-x", "a.wav"}, Options::error, {}, "'-x'"},
        OptionCase{"unknown beats help", {"--help", "--nope"}, Options::error, {}, "'--nope'"},
        OptionCase{"an option glued to a value is unknown", {"--help=all"}, Options::error, {},
                   "'--help=all'"},
        OptionCase{"end of options", {"--", "--help", "-x"}, Options::run, {"--help", "-x"}, nullptr},
        OptionCase{"a second -- is a file", {"--", "--"}, Options::run, {"--"}, nullptr},
        OptionCase{"options after files", {"a.wav", "--", "-b.wav"}, Options::run, {"a.wav", "-b.wav"},
                   nullptr},
        OptionCase{"a lone dash is a file", {"-"}, Options::run, {"-"}, nullptr},
        OptionCase{"an empty word is a file", {""}, Options::run, {""}, nullptr}),
    [](const ::testing::TestParamInfo<OptionCase>& info) {
      // Test names may hold only letters, digits and underscores, so every other character of the
      // row's description becomes '_': "short help" gives "short_help", and "a second -- is a
      // file" gives "a_second____is_a_file".
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace
