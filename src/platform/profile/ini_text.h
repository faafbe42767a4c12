// The text of a profile (INI) file: finding sections, keys and values in it, and making the
// text that results from setting or deleting one. Pure functions over the whole text, so that
// the file layer can read a file once and write it once.
//
// The text is taken as the profile functions read it: lines end at '\n' (a '\r' before it is
// dropped); a line whose first non-blank character is '[' starts a section, named by what lies
// between it and the last ']' of the line (or the line's end); ';' starts a comment; any other
// line in a section is an entry, its key the text before the first '=' and its value the text
// after it, both without surrounding blanks (a line without '=' is a key with no value). Lines
// before the first section belong to no section. Names match without regard to ASCII case, and
// the first section of a name is the one that counts, as is the first entry of a key in it.
// Everything that an edit does not touch, comments and lines of any other kind included, is
// kept byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::profile {

// Blanks around names and values: space, tab, and the other white space except '\n'.
std::string_view trim_blanks(std::string_view text);
bool same_name(std::string_view a, std::string_view b);

// The value of `key` in `section`, without its surrounding blanks and quotes; nullopt when the
// section, the key or its '=' is missing. Names are trimmed before the search.
std::optional<std::string_view> find_value(std::string_view text, std::string_view section,
                                           std::string_view key);
// The names of all sections, in file order (empty names left out).
std::vector<std::string_view> section_names(std::string_view text);
// The keys of the first section named `section`, in file order (empty keys left out); empty when
// the section is missing.
std::vector<std::string_view> key_names(std::string_view text, std::string_view section);

// Why a write is refused: a name or value that could add or change lines other than its own.
bool valid_section_name(std::string_view section);
bool valid_key_name(std::string_view key);
bool valid_value(std::string_view value);

// The text after an edit, or nullopt when the edit changes nothing. The names and the value
// must be valid (see above). A new key goes after the last line of its section that is not
// blank; a new section goes at the end of the text.
std::optional<std::string> with_value(std::string_view text, std::string_view section,
                                      std::string_view key, std::string_view value);
// Removes every entry of `key` in the first section named `section`.
std::optional<std::string> without_key(std::string_view text, std::string_view section,
                                       std::string_view key);
// Removes every section named `section`, with all of its lines.
std::optional<std::string> without_section(std::string_view text, std::string_view section);

}  // namespace platform::profile
