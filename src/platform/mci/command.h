// Reading MCI command strings: the words of a command, then its meaning in Windows terms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/mci/driver.h"

namespace mci {

struct Word {
  std::string text;
  bool quoted = false;
};

// A command split into words: the verb, the device (an alias, a type, a file, "new" or
// "all") and the rest. A path is the only thing that may be quoted, and a command holds at
// most one quoted word, so a file name can never add or change keywords: a name with a double
// quote, a line break or another control character is refused as a whole.
struct Words {
  std::string verb;  // lower case
  Word device;
  std::vector<Word> args;
};

MCIERROR split_command(std::string_view command, Words* out);

// "play", "status", ... → MCI_PLAY, MCI_STATUS, ...; 0 when unknown. "capability" is
// MCI_GETDEVCAPS.
UINT verb_message(const std::string& verb);

// The arguments of every command but open, against the verb's vocabulary and the device
// type's own words (0: every type's). Positions are written in `time_format`; a colon form
// ("3:2:1") packs its fields one a byte in any format.
MCIERROR parse_arguments(UINT message, const std::vector<Word>& args, DWORD time_format, Request* out,
                         DWORD device_type = 0);

// The open command's own arguments: type, alias, shareable, buffer, notify, wait.
struct OpenWords {
  std::string type;
  std::string alias;
  DWORD flags = 0;
  DWORD buffer_seconds = 0;
};
MCIERROR parse_open_arguments(const std::vector<Word>& args, OpenWords* out);

// A reply as text, as a command string returns it.
std::string format_reply(const Reply& reply, DWORD time_format);

bool equal_ignoring_case(std::string_view a, std::string_view b);
std::string lower(std::string_view text);

}  // namespace mci
