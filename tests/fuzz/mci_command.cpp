// Fuzzes reading MCI command strings: splitting into words and parsing every verb's arguments
// in every time format. A command that parses holds at most one quoted argument (a path, which
// a name can never break out of) and no control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/mci/command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view command(reinterpret_cast<const char*>(data), size);
  mci::Words words;
  if (mci::split_command(command, &words) != 0) return 0;
  int quoted = 0;
  for (const mci::Word& w : words.args) quoted += w.quoted ? 1 : 0;
  if (quoted > 1) std::abort();  // a second quoted word could carry keywords
  for (const mci::Word& w : words.args)
    for (char c : w.text)
      if (static_cast<unsigned char>(c) < 0x20) std::abort();
  for (const char c : words.device.text)
    if (static_cast<unsigned char>(c) < 0x20) std::abort();
  const UINT message = mci::verb_message(words.verb);
  if (message == 0) return 0;
  if (words.verb == "open") {
    mci::OpenWords open;
    mci::parse_open_arguments(words.args, &open);
    return 0;
  }
  for (DWORD format : {MCI_FORMAT_MILLISECONDS, MCI_FORMAT_TMSF, MCI_FORMAT_MSF, MCI_FORMAT_SAMPLES}) {
    mci::Request request;
    if (mci::parse_arguments(message, words.args, format, &request) == 0) {
      mci::Reply reply;
      reply.kind = mci::Reply::Kind::time;
      reply.value = request.from;
      mci::format_reply(reply, format);
    }
  }
  return 0;
}
