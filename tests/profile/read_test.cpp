// Reading values, numbers and name lists as the Windows profile functions return them.

#include <string>
#include <vector>

#include "platform/kernel/error_codes.h"
#include "platform/win32.h"
#include "profile/profile_fixture.h"

namespace {

// One read of a string: size is the buffer size passed in, expected is the string left there, and
// returned is the count the call gives back, which leaves out the NUL.
struct StringCase {
  const char* what;
  std::string file;  // text of test.ini
  const char* section;
  const char* key;
  const char* default_value;
  DWORD size;
  std::string expected;
  DWORD returned;
};

// Each row runs against a fresh test.ini. Under "value cut to size - 1", a 4-byte buffer holds
// "abc" plus the NUL and returns 3. The last two rows build the text with an explicit length so
// that the NUL inside it reaches the file.
const std::vector<StringCase> string_cases = {
    {"plain value", "[Kelvo]\nWaveOn=NO\n", "Kelvo", "WaveOn", "YES", 64, "NO", 2},
    {"names match without case", "[kelvo]\nwaveon=NO\n", "KELVO", "WaveOn", "YES", 64, "NO", 2},
    {"blanks around names and value", "  [ Kelvo ]  \n  WaveOn  =  a b  \n", "Kelvo", "WaveOn",
     "", 64, "a b", 3},
    {"blanks around the asked names", "[Kelvo]\nWaveOn=NO\n", " Kelvo ", " WaveOn\t", "", 64,
     "NO", 2},
    {"double quotes stripped", "[s]\nk=\"  quoted \"\n", "s", "k", "", 64, "  quoted ", 9},
    {"single quotes stripped", "[s]\nk='x'\n", "s", "k", "", 64, "x", 1},
    {"unmatched quote kept", "[s]\nk=\"x'\n", "s", "k", "", 64, "\"x'", 3},
    {"quotes inside kept", "[s]\nk=a\"b\"c\n", "s", "k", "", 64, "a\"b\"c", 5},
    {"value holds '='", "[s]\nk=a=b\n", "s", "k", "", 64, "a=b", 3},
    {"empty value is not the default", "[s]\nk=\n", "s", "k", "dflt", 64, "", 0},
    {"missing key", "[s]\nk=v\n", "s", "other", "dflt", 64, "dflt", 4},
    {"missing section", "[s]\nk=v\n", "t", "k", "dflt", 64, "dflt", 4},
    {"key of the next section", "[s]\n[t]\nk=v\n", "s", "k", "d", 64, "d", 1},
    {"default loses trailing blanks", "", "s", "k", "  d  \t", 64, "  d", 3},
    {"null default", "", "s", "k", nullptr, 64, "", 0},
    {"value cut to size - 1", "[s]\nk=abcdef\n", "s", "k", "", 4, "abc", 3},
    {"default cut to size - 1", "", "s", "k", "abcdef", 3, "ab", 2},
    {"size 1 holds the NUL only", "[s]\nk=abc\n", "s", "k", "", 1, "", 0},
    {"first section of a name counts", "[s]\na=1\n[S]\nk=2\n", "s", "k", "d", 64, "d", 1},
    {"first entry of a key counts", "[s]\nk=1\nK=2\n", "s", "k", "", 64, "1", 1},
    {"line without '=' has no value", "[s]\nk\n", "s", "k", "d", 64, "d", 1},
    {"comment is no entry", "[s]\n;k=1\n  ; k=2\n", "s", "k", "d", 64, "d", 1},
    {"entries before any section", "k=1\n[s]\n", "s", "k", "d", 64, "d", 1},
    {"empty section name", "[]\nk=1\n", "", "k", "d", 64, "d", 1},
    {"empty key", "[s]\n=1\n", "s", "", "d", 64, "d", 1},
    {"CRLF line endings", "[s]\r\nk=v\r\n", "s", "k", "", 64, "v", 1},
    {"unclosed section header", "[s\nk=v\n", "s", "k", "", 64, "v", 1},
    {"header ends at its last ']'", "[a]b] ;x\nk=v\n", "a]b", "k", "", 64, "v", 1},
    {"NUL in a value ends it", std::string("[s]\nk=ab\0cd\n", 12), "s", "k", "", 64, "ab", 2},
    {"NUL in a key never matches", std::string("[s]\nk\0x=1\n", 10), "s", "k", "d", 64, "d", 1},
};

TEST_F(ProfileTest, ReadsStringsAsWindowsDoes) {
  for (const StringCase& c : string_cases) {
    SCOPED_TRACE(c.what);
    put("test.ini", c.file);
    // The buffer is 8 bytes larger than the size passed and filled with '#', so a byte written at
    // out[size] is caught; c_str stops at the first NUL written.
    std::string out(c.size + 8, '#');
    const DWORD got = GetPrivateProfileStringA(c.section, c.key, c.default_value, out.data(),
                                               c.size, "test.ini");
    EXPECT_EQ(got, c.returned);
    EXPECT_EQ(std::string(out.c_str()), c.expected);
    EXPECT_EQ(out[c.size], '#') << "wrote past the buffer";
  }
}

// Clearing the error first means only this call can leave the not-found code.
TEST_F(ProfileTest, MissingFileGivesDefaultAndFileNotFound) {
  char out[16];
  SetLastError(0);
  EXPECT_EQ(GetPrivateProfileStringA("s", "k", "dflt", out, sizeof out, "none.ini"), 4u);
  EXPECT_STREQ(out, "dflt");
  EXPECT_EQ(GetLastError(), platform::kernel::error_file_not_found);
  EXPECT_EQ(GetPrivateProfileIntA("s", "k", 1011, "none.ini"), 1011u);
}

TEST_F(ProfileTest, DefaultMayShareTheBuffer) {
  char out[16] = "dflt  ";
  // Here out is passed as both default and result: the default's two trailing blanks are trimmed,
  // giving "dflt" and 4.
  EXPECT_EQ(GetPrivateProfileStringA("s", "k", out, out, sizeof out, "none.ini"), 4u);
  EXPECT_STREQ(out, "dflt");
}

// Expected is a UINT because that is what the call returns, so negative results are written as
// casts.
struct IntCase {
  const char* value;  // nullptr: no such key
  INT default_value;
  UINT expected;
};

TEST_F(ProfileTest, ReadsNumbersAsWindowsDoes) {
  // The file spells the names Kelvo and SampRate while every read asks for kelvo and SAMPRATE, so
  // each row also checks that names match without case. "0x1F" reads as 31 and a quoted "12" as
  // 12.
  const std::vector<IntCase> cases = {
      {"1011", 7, 1011},
      {"  42  ", 7, 42},
      {"+7", 0, 7},
      {"-5", 0, static_cast<UINT>(-5)},
      {"55zz", 0, 55},
      {"zz", 7, 0},
      {" 3 5 1 7", 0, 3},
      {"0x1F", 0, 31},
      {"-0x10", 0, static_cast<UINT>(-16)},
      {"\"12\"", 0, 12},
      {"4294967297", 0, 1},  // wraps as 32-bit arithmetic
      {"", 1017, 1017},      // an empty value counts as missing
      {nullptr, -1, static_cast<UINT>(-1)},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(missing)");
    // A missing value writes the section with no key at all.
    put("test.ini", c.value ? std::string("[Kelvo]\nSampRate=") + c.value + "\n" : "[Kelvo]\n");
    EXPECT_EQ(GetPrivateProfileIntA("kelvo", "SAMPRATE", c.default_value, "test.ini"), c.expected);
  }
}

struct ListCase {
  const char* what;
  std::string file;
  const char* section;  // nullptr: list the sections; else list this section's keys
  DWORD size;
  std::string expected;  // the whole buffer up to the returned count, with the NULs
  DWORD returned;
};

TEST_F(ProfileTest, ListsNamesAsWindowsDoes) {
  const std::string two = "[a]\nx=1\n[bb]\n";
  const std::string keys = "[s]\nk1=1\n;c=2\n\nbare\nk2=2\n[t]\nk3=3\n";
  // Sections a and bb need 6 bytes, "a\0bb\0\0", and return 5. A cut list still ends in two NULs
  // and returns the size minus 2: 5 bytes give 3, 4 give 2 and 2 give 0. For keys, the comment,
  // the blank line and k3 of [t] are left out while "bare" is listed, so k1, bare and k2 return 3
  // + 5 + 3 = 11.
  const std::vector<ListCase> cases = {
      {"all sections", two, nullptr, 64, std::string("a\0bb\0\0", 6), 5},
      {"sections cut in a name", two, nullptr, 5, std::string("a\0b\0\0", 5), 3},
      {"sections cut after a name", two, nullptr, 4, std::string("a\0\0\0", 4), 2},
      {"sections in a buffer of 2", two, nullptr, 2, std::string("\0\0", 2), 0},
      {"sections in a buffer of 1", two, nullptr, 1, std::string("\0", 1), 0},
      {"sections that fit exactly", two, nullptr, 6, std::string("a\0bb\0\0", 6), 5},
      {"no sections", "k=v\n", nullptr, 8, std::string("\0\0", 2), 0},
      {"empty section name left out", "[]\n[a]\n", nullptr, 8, std::string("a\0\0", 3), 2},
      {"names holding a NUL left out", std::string("[a\0b]\n[c]\n", 10), nullptr, 8,
       std::string("c\0\0", 3), 2},
      {"keys of a section", keys, "S", 64, std::string("k1\0bare\0k2\0\0", 12), 11},
      {"keys cut", keys, "s", 6, std::string("k1\0b\0\0", 6), 4},
      {"keys of a missing section", keys, "none", 8, std::string("\0\0", 2), 0},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    put("test.ini", c.file);
    std::string out(c.size + 4, '#');
    // With no section the key argument is ignored; with a section, a null key lists that section's
    // keys. The default "dflt" never shows up in a list, not even for a missing section.
    const DWORD got =
        GetPrivateProfileStringA(c.section, c.section ? nullptr : "ignored", "dflt", out.data(),
                                 c.size, "test.ini");
    EXPECT_EQ(got, c.returned);
    // Compares just the expected length, because out runs on past it with '#' bytes.
    EXPECT_EQ(out.substr(0, c.expected.size()), c.expected);
    EXPECT_EQ(out[c.size], '#') << "wrote past the buffer";
  }
}

}  // namespace
