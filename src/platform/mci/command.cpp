/*
 * Turns an MCI command string into a verb, a device name and a filled Request, and turns a
 * device's Reply back into text. split_command breaks the line into words, keeping a quoted file
 * name or a save path as one quoted word that never matches a keyword. verb_message maps the
 * lowered verb to its message, and parse_arguments matches the remaining words against the phrases
 * table. That table is filtered by message and by the device's type, the longest phrase wins, and
 * its flags, item and value go into the Request. parse_open_arguments reads open's own keywords
 * instead. format_reply renders a reply by its kind and the device's time format; the only shared
 * state is the two constant tables.
 */
#include "platform/mci/command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

namespace mci {

// Words of different lengths never match, so "to" never matches "top". The cast to unsigned char
// keeps bytes above 0x7F from reaching std::tolower as negative values.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Used for the verb, so that verb_message can compare it exactly.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// ---- splitting ---------------------------------------------------------------------------

MCIERROR split_command(std::string_view command, Words* out) {
  *out = {};
  // A control character can only come from a file name (nobody types one into a command): a
  // line break would start a new command where commands are read line by line.
  for (char c : command)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return MCIERR_UNSAFE_FILE_NAME;
  // The count of quotes in the whole command decides two things below. An unmatched quote is a
  // missing closing quote only when it is the sole quote, and a quoted word is accepted only when
  // it is the one pair in the command.
  const auto quotes = std::count(command.begin(), command.end(), '"');

  std::vector<Word> words;
  std::size_t i = 0;
  // Runs of blanks separate words and never produce empty words.
  while (i < command.size()) {
    if (command[i] == ' ') {
      ++i;
      continue;
    }
    // "save <device> <path>": an unquoted path runs to the end of the command, so that a
    // name with blanks is saved whole and none of its words can be taken as a keyword.
    if (words.size() == 2 && equal_ignoring_case(words[0].text, "save") && command[i] != '"') {
      // For example, "save wave1 my take.wav  " yields the word "my take.wav", with trailing
      // blanks dropped. It is marked quoted, so that parse_arguments takes it as the path.
      std::string_view rest = command.substr(i);
      while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
      if (rest.find('"') != std::string_view::npos) return MCIERR_UNSAFE_FILE_NAME;
      words.push_back({std::string(rest), true});
      break;
    }
    if (command[i] == '"') {
      const std::size_t close = command.find('"', i + 1);
      // With three or more quotes, a last quote with no partner means a file name held a quote,
      // not that the user forgot one.
      if (close == std::string_view::npos) return quotes == 1 ? MCIERR_NO_CLOSING_QUOTE : MCIERR_UNSAFE_FILE_NAME;
      // The quoted word must stand alone, and be the only one: a second quote pair or a
      // quote glued to other text means a file name held a quote.
      if (quotes != 2 || (close + 1 < command.size() && command[close + 1] != ' '))
        return MCIERR_UNSAFE_FILE_NAME;
      // Blanks inside the quotes are kept. A pair of quotes with nothing between them gives an
      // empty quoted word.
      words.push_back({std::string(command.substr(i + 1, close - i - 1)), true});
      i = close + 1;
      continue;
    }
    std::size_t end = command.find(' ', i);
    if (end == std::string_view::npos) end = command.size();
    std::string_view word = command.substr(i, end - i);
    // Catches a quote glued to other text, as in abc"def", which the quoted-word path above never
    // sees.
    if (word.find('"') != std::string_view::npos) return MCIERR_UNSAFE_FILE_NAME;
    words.push_back({std::string(word), false});
    i = end;
  }
  // Reached when the command is empty or holds only blanks.
  if (words.empty()) return MCIERR_MISSING_COMMAND_STRING;
  // The verb must be bare: a quoted first word is not a command.
  if (words[0].quoted) return MCIERR_UNRECOGNIZED_COMMAND;
  out->verb = lower(words[0].text);
  // An empty quoted device name ("") counts as missing.
  if (words.size() < 2 || words[1].text.empty()) return MCIERR_MISSING_DEVICE_NAME;
  out->device = words[1];
  out->args.assign(words.begin() + 2, words.end());
  return 0;
}

// Compares exactly, so the verb must already be lowered, as split_command does. Returns 0 for a
// verb that is not in the table.
UINT verb_message(const std::string& verb) {
  static const struct {
    const char* verb;
    UINT message;
  } verbs[] = {
      {"open", MCI_OPEN},     {"close", MCI_CLOSE},   {"play", MCI_PLAY},
      {"pause", MCI_PAUSE},   {"resume", MCI_RESUME}, {"stop", MCI_STOP},
      {"seek", MCI_SEEK},     {"set", MCI_SET},       {"status", MCI_STATUS},
      {"cue", MCI_CUE},       {"record", MCI_RECORD}, {"save", MCI_SAVE},
      {"capability", MCI_GETDEVCAPS}, {"info", MCI_INFO},
      {"delete", MCI_DELETE}, {"sysinfo", MCI_SYSINFO}, {"sound", MCI_SOUND},
  };
  for (const auto& v : verbs)
    if (verb == v.verb) return v.message;
  return 0;
}

// ---- the vocabulary ----------------------------------------------------------------------

namespace {

// What kind of value follows a phrase, and so how parse_arguments reads it.
enum class Arg { none, integer, position, time_format, format_tag };
// Which member of the Request receives a phrase's value; store does the routing.
enum class Field { none, from, to, track, time_format, format_tag, channels, rate, bytes, align, bits, number };

// One keyword phrase: flags are ORed into the request's flags, and a nonzero item becomes the
// request's item.
struct Phrase {
  UINT message;  // 0: every command
  const char* words;
  DWORD flags;
  DWORD item;
  Arg arg;
  Field field;
  unsigned devices = 0;  // 0: every device; else the types whose vocabulary has it
};

// One bit per device type, tested against a phrase's devices mask.
constexpr unsigned wave = 1, seq = 2, cd = 4;
unsigned device_bit(DWORD device_type) {
  switch (device_type) {
    case MCI_DEVTYPE_WAVEFORM_AUDIO: return wave;
    case MCI_DEVTYPE_SEQUENCER: return seq;
    case MCI_DEVTYPE_CD_AUDIO: return cd;
    // All bits set meet any nonzero mask, so a device of another type is offered every phrase.
    default: return ~0u;  // unknown: every phrase
  }
}

// One row per phrase of the command strings we understand.
constexpr Phrase phrases[] = {
    {0,              "notify",           MCI_NOTIFY,                  0, Arg::none, Field::none},
    {0,              "wait",             MCI_WAIT,                    0, Arg::none, Field::none},
    {MCI_PLAY,       "from",             MCI_FROM,                    0, Arg::position, Field::from},
    {MCI_PLAY,       "to",               MCI_TO,                      0, Arg::position, Field::to},
    {MCI_RECORD,     "from",             MCI_FROM,                    0, Arg::position, Field::from},
    {MCI_RECORD,     "to",               MCI_TO,                      0, Arg::position, Field::to},
    {MCI_RECORD,     "insert",           MCI_RECORD_INSERT,           0, Arg::none, Field::none},
    {MCI_RECORD,     "overwrite",        MCI_RECORD_OVERWRITE,        0, Arg::none, Field::none},
    {MCI_SEEK,       "to start",         MCI_SEEK_TO_START,           0, Arg::none, Field::none},
    {MCI_SEEK,       "to end",           MCI_SEEK_TO_END,             0, Arg::none, Field::none},
    {MCI_SEEK,       "to",               MCI_TO,                      0, Arg::position, Field::to},
    {MCI_SET,        "time format",      MCI_SET_TIME_FORMAT,         0, Arg::time_format, Field::time_format},
    {MCI_SET,        "door open",        MCI_SET_DOOR_OPEN,           0, Arg::none, Field::none},
    {MCI_SET,        "door closed",      MCI_SET_DOOR_CLOSED,         0, Arg::none, Field::none},
    {MCI_SET,        "format tag",       MCI_WAVE_SET_FORMATTAG,      0, Arg::format_tag, Field::format_tag},
    {MCI_SET,        "channels",         MCI_WAVE_SET_CHANNELS,       0, Arg::integer, Field::channels},
    {MCI_SET,        "samplespersec",    MCI_WAVE_SET_SAMPLESPERSEC,  0, Arg::integer, Field::rate},
    {MCI_SET,        "bytespersec",      MCI_WAVE_SET_AVGBYTESPERSEC, 0, Arg::integer, Field::bytes},
    {MCI_SET,        "alignment",        MCI_WAVE_SET_BLOCKALIGN,     0, Arg::integer, Field::align},
    {MCI_SET,        "bitspersample",    MCI_WAVE_SET_BITSPERSAMPLE,  0, Arg::integer, Field::bits},
    {MCI_STATUS,     "position",         MCI_STATUS_ITEM, MCI_STATUS_POSITION, Arg::none, Field::none},
    {MCI_STATUS,     "start",            MCI_STATUS_START,            0, Arg::none, Field::none},
    {MCI_STATUS,     "length",           MCI_STATUS_ITEM, MCI_STATUS_LENGTH, Arg::none, Field::none},
    {MCI_STATUS,     "mode",             MCI_STATUS_ITEM, MCI_STATUS_MODE, Arg::none, Field::none},
    {MCI_STATUS,     "media present",    MCI_STATUS_ITEM, MCI_STATUS_MEDIA_PRESENT, Arg::none, Field::none},
    {MCI_STATUS,     "ready",            MCI_STATUS_ITEM, MCI_STATUS_READY, Arg::none, Field::none},
    {MCI_STATUS,     "number of tracks", MCI_STATUS_ITEM, MCI_STATUS_NUMBER_OF_TRACKS, Arg::none, Field::none},
    {MCI_STATUS,     "current track",    MCI_STATUS_ITEM, MCI_STATUS_CURRENT_TRACK, Arg::none, Field::none},
    {MCI_STATUS,     "time format",      MCI_STATUS_ITEM, MCI_STATUS_TIME_FORMAT, Arg::none, Field::none},
    {MCI_STATUS,     "format tag",       MCI_STATUS_ITEM, MCI_WAVE_STATUS_FORMATTAG, Arg::none, Field::none},
    {MCI_STATUS,     "channels",         MCI_STATUS_ITEM, MCI_WAVE_STATUS_CHANNELS, Arg::none, Field::none},
    {MCI_STATUS,     "samplespersec",    MCI_STATUS_ITEM, MCI_WAVE_STATUS_SAMPLESPERSEC, Arg::none, Field::none},
    {MCI_STATUS,     "bytespersec",      MCI_STATUS_ITEM, MCI_WAVE_STATUS_AVGBYTESPERSEC, Arg::none, Field::none},
    {MCI_STATUS,     "alignment",        MCI_STATUS_ITEM, MCI_WAVE_STATUS_BLOCKALIGN, Arg::none, Field::none},
    {MCI_STATUS,     "bitspersample",    MCI_STATUS_ITEM, MCI_WAVE_STATUS_BITSPERSAMPLE, Arg::none, Field::none},
    {MCI_STATUS,     "level",            MCI_STATUS_ITEM, MCI_WAVE_STATUS_LEVEL, Arg::none, Field::none},
    {MCI_STATUS,     "track",            MCI_TRACK,                   0, Arg::integer, Field::track},
    {MCI_STATUS,     "type",             MCI_STATUS_ITEM, MCI_CDA_STATUS_TYPE_TRACK, Arg::none, Field::none, cd},
    {MCI_GETDEVCAPS, "inputs",           MCI_GETDEVCAPS_ITEM, MCI_WAVE_GETDEVCAPS_INPUTS, Arg::none, Field::none, wave},
    {MCI_GETDEVCAPS, "outputs",          MCI_GETDEVCAPS_ITEM, MCI_WAVE_GETDEVCAPS_OUTPUTS, Arg::none, Field::none, wave},
    {MCI_DELETE,     "from",             MCI_FROM,                    0, Arg::position, Field::from, wave},
    {MCI_DELETE,     "to",               MCI_TO,                      0, Arg::position, Field::to, wave},
    {MCI_SET,        "audio all",        MCI_SET_AUDIO,  MCI_SET_AUDIO_ALL, Arg::none, Field::none},
    {MCI_SET,        "audio left",       MCI_SET_AUDIO,  MCI_SET_AUDIO_LEFT, Arg::none, Field::none},
    {MCI_SET,        "audio right",      MCI_SET_AUDIO,  MCI_SET_AUDIO_RIGHT, Arg::none, Field::none},
    {MCI_SET,        "video",            MCI_SET_VIDEO,               0, Arg::none, Field::none},
    {MCI_SET,        "on",               MCI_SET_ON,                  0, Arg::none, Field::none},
    {MCI_SET,        "off",              MCI_SET_OFF,                 0, Arg::none, Field::none},
    {MCI_GETDEVCAPS, "can eject",        MCI_GETDEVCAPS_ITEM, MCI_GETDEVCAPS_CAN_EJECT, Arg::none, Field::none},
    {MCI_GETDEVCAPS, "can play",         MCI_GETDEVCAPS_ITEM, MCI_GETDEVCAPS_CAN_PLAY, Arg::none, Field::none},
    {MCI_GETDEVCAPS, "can record",       MCI_GETDEVCAPS_ITEM, MCI_GETDEVCAPS_CAN_RECORD, Arg::none, Field::none},
    {MCI_GETDEVCAPS, "can save",         MCI_GETDEVCAPS_ITEM, MCI_GETDEVCAPS_CAN_SAVE, Arg::none, Field::none},
    {MCI_GETDEVCAPS, "compound device",  MCI_GETDEVCAPS_ITEM, MCI_GETDEVCAPS_COMPOUND_DEVICE, Arg::none, Field::none},
    {MCI_GETDEVCAPS, "device type",      MCI_GETDEVCAPS_ITEM, MCI_GETDEVCAPS_DEVICE_TYPE, Arg::none, Field::none},
    {MCI_GETDEVCAPS, "has audio",        MCI_GETDEVCAPS_ITEM, MCI_GETDEVCAPS_HAS_AUDIO, Arg::none, Field::none},
    {MCI_GETDEVCAPS, "has video",        MCI_GETDEVCAPS_ITEM, MCI_GETDEVCAPS_HAS_VIDEO, Arg::none, Field::none},
    {MCI_GETDEVCAPS, "uses files",       MCI_GETDEVCAPS_ITEM, MCI_GETDEVCAPS_USES_FILES, Arg::none, Field::none},
    {MCI_CUE,        "input",            MCI_WAVE_INPUT,              0, Arg::none, Field::none},
    {MCI_CUE,        "output",           MCI_WAVE_OUTPUT,             0, Arg::none, Field::none},
    {MCI_INFO,       "product",          MCI_INFO_PRODUCT,            0, Arg::none, Field::none},
    {MCI_INFO,       "file",             MCI_INFO_FILE,               0, Arg::none, Field::none, wave | seq},
    {MCI_INFO,       "identity",         MCI_INFO_MEDIA_IDENTITY,     0, Arg::none, Field::none, cd},
    {MCI_INFO,       "upc",              MCI_INFO_MEDIA_UPC,          0, Arg::none, Field::none, cd},
    {MCI_INFO,       "title",            MCI_CDA_INFO_TITLE,          0, Arg::none, Field::none, cd},
    {MCI_INFO,       "track",            MCI_TRACK,                   0, Arg::integer, Field::track, cd},
};

// The time formats by name, as "set ... time format" takes them and "status ... time format"
// shows them.
constexpr struct {
  // "ms" and "milliseconds" name one format. format_reply prints the first name other than "ms".
  const char* name;
  DWORD format;
} time_formats[] = {
    {"milliseconds", MCI_FORMAT_MILLISECONDS}, {"ms", MCI_FORMAT_MILLISECONDS},
    {"hms", MCI_FORMAT_HMS},     {"msf", MCI_FORMAT_MSF},       {"frames", MCI_FORMAT_FRAMES},
    {"bytes", MCI_FORMAT_BYTES}, {"samples", MCI_FORMAT_SAMPLES}, {"tmsf", MCI_FORMAT_TMSF},
};

// Phrase words are separated by single blanks, so the count is blanks plus one: "number of tracks"
// gives 3.
int word_count(const char* words) { return 1 + static_cast<int>(std::count(words, words + std::char_traits<char>::length(words), ' ')); }

// Does the phrase stand at args[at...]? Quoted words are paths, never keywords.
bool matches(const Phrase& p, const std::vector<Word>& args, std::size_t at) {
  // Each phrase word must match the next argument. For "to start" against the arguments "to 0",
  // the second word fails, and only the one-word phrase "to" can match there.
  std::string_view rest = p.words;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view w = rest.substr(0, space);
    if (at >= args.size() || args[at].quoted || !equal_ignoring_case(args[at].text, w)) return false;
    ++at;
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
  }
  return true;
}

// Accepts plain digits only, with no sign and no hex ("0x4" fails), and at most ten of them. Ten
// digits fit in 64 bits, so "9999999999" is rejected by the comparison with 4294967295 instead of
// wrapping.
MCIERROR parse_decimal(std::string_view text, DWORD* value) {
  if (text.empty() || text.size() > 10) return MCIERR_BAD_INTEGER;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return MCIERR_BAD_INTEGER;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > std::numeric_limits<DWORD>::max()) return MCIERR_BAD_INTEGER;
  *value = static_cast<DWORD>(v);
  return 0;
}

// "1000", or "3:2:1" in any time format: up to four fields of 0..255 packed one field per
// byte, the first in the low byte (as MCI_MAKE_TMSF / MCI_MAKE_MSF / MCI_MAKE_HMS pack them;
// in milliseconds "0:1" is 256). An empty field is 0 (":1" is 256, "250::" is 250), but the
// word must hold a digit.
MCIERROR parse_integer(const Word& w, DWORD* value) {
  // A quoted word is a path, never a number.
  if (w.quoted) return MCIERR_BAD_INTEGER;
  if (w.text.find(':') == std::string::npos) return parse_decimal(w.text, value);
  if (w.text.find_first_of("0123456789") == std::string::npos) return MCIERR_BAD_INTEGER;
  DWORD packed = 0;
  int field = 0;
  std::size_t start = 0;
  // The <= lets a trailing colon give a last, empty field. When no colon is left, start moves past
  // the end and the loop stops. "3:2:1" packs as 3 | 2<<8 | 1<<16, which is 0x00010203.
  while (start <= w.text.size()) {
    std::size_t colon = w.text.find(':', start);
    if (colon == std::string::npos) colon = w.text.size();
    DWORD part = 0;
    const std::string_view digits = std::string_view(w.text).substr(start, colon - start);
    // Refuses a fifth field ("1:2:3:4:5") and any field above 255 ("256:0").
    if (field >= 4 || (!digits.empty() && parse_decimal(digits, &part) != 0) || part > 255) return MCIERR_BAD_INTEGER;
    packed |= part << (8 * field);
    ++field;
    start = colon + 1;
  }
  *value = packed;
  return 0;
}

// Is `word` the first word of a phrase of `message` for any device type? An item that only
// another type knows ("capability sequencer inputs") is an unknown keyword to this device; a
// word no type knows, where a query expects its item, is not one of the item's constants.
bool known_to_some_device(UINT message, const Word& word) {
  // Ignores the device masks and looks at each phrase's first word only. So "inputs" counts as
  // known for capability even on a cdaudio device, which then gives an unrecognized keyword rather
  // than a bad constant.
  for (const Phrase& p : phrases) {
    if (p.message != message) continue;
    const std::string_view first = std::string_view(p.words).substr(0, std::string_view(p.words).find(' '));
    if (equal_ignoring_case(first, word.text)) return true;
  }
  return false;
}

// The 16-bit fields keep only the low 16 bits of the value through the WORD cast.
void store(Request* r, Field field, DWORD v) {
  switch (field) {
    case Field::from: r->from = v; break;
    case Field::to: r->to = v; break;
    case Field::track: r->track = v; break;
    case Field::time_format: r->time_format = v; break;
    case Field::format_tag: r->format_tag = static_cast<WORD>(v); break;
    case Field::channels: r->channels = static_cast<WORD>(v); break;
    case Field::rate: r->samples_per_sec = v; break;
    case Field::bytes: r->avg_bytes_per_sec = v; break;
    case Field::align: r->block_align = static_cast<WORD>(v); break;
    case Field::bits: r->bits_per_sample = static_cast<WORD>(v); break;
    case Field::number: r->item = v; break;
    case Field::none: break;
  }
}

}  // namespace

MCIERROR parse_arguments(UINT message, const std::vector<Word>& args, DWORD, Request* out, DWORD device_type) {
  out->message = message;
  const unsigned device = device_bit(device_type);
  std::size_t i = 0;
  // save: the path (quoted, or the rest of the command) comes first.
  if (message == MCI_SAVE && !args.empty() && args[0].quoted) {
    out->path = args[0].text;
    out->flags |= MCI_SAVE_FILE;
    i = 1;
  }
  // Only status and capability name an item. For any other message this is 0, which turns off both
  // the item-by-number path and the bad-constant answer.
  const DWORD item_flag = message == MCI_STATUS ? MCI_STATUS_ITEM : message == MCI_GETDEVCAPS ? MCI_GETDEVCAPS_ITEM : 0;
  while (i < args.size()) {
    const Phrase* best = nullptr;
    // Keeps the longest phrase allowed for this message and device; on equal length, the earlier
    // row stays. For "seek cd to start", both "to start" and "to" match, and "to start" wins with
    // two words.
    for (const Phrase& p : phrases) {
      if (p.message != 0 && p.message != message) continue;
      if (p.devices != 0 && (p.devices & device) == 0) continue;
      if (!matches(p, args, i)) continue;
      if (!best || word_count(p.words) > word_count(best->words)) best = &p;
    }
    if (!best) {
      // A query's item may be given by its number ("status x 4" is the mode).
      DWORD number = 0;
      // A bare number names the item: "status x 4" asks for item 4. A second item, by number or by
      // name, is refused as incompatible.
      if (item_flag && !args[i].quoted && parse_decimal(args[i].text, &number) == 0) {
        if (out->flags & item_flag) return MCIERR_FLAGS_NOT_COMPATIBLE;
        out->flags |= item_flag;
        out->item = number;
        ++i;
        continue;
      }
      // A quoted word where a keyword is due.
      if (args[i].quoted) return MCIERR_EXTRA_CHARACTERS;
      // "status x nosuchitem", "status x 0x4": neither an item's name nor its number.
      if (item_flag && !known_to_some_device(message, args[i])) return MCIERR_BAD_CONSTANT;
      return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    // "status x position length" is refused as incompatible, because both phrases carry the item
    // flag and an item. A repeated "set ... time format" or a second "audio" phrase is refused the
    // same way. "status x start start" is a duplicate.
    if ((out->flags & best->flags) != 0) {
      // A second item of a query or a second time format cannot be taken with the first;
      // another keyword given twice is a duplicate.
      const bool exclusive = ((best->flags & item_flag) && best->item) || (best->flags & MCI_SET_TIME_FORMAT) ||
                             (best->flags & MCI_SET_AUDIO);
      return exclusive ? MCIERR_FLAGS_NOT_COMPATIBLE : MCIERR_DUPLICATE_FLAGS;
    }
    // "on" and "off" are separate flags, so the check above does not see them together; this
    // refuses "set x audio all on off".
    if (message == MCI_SET && (best->flags & (MCI_SET_ON | MCI_SET_OFF)) && (out->flags & (MCI_SET_ON | MCI_SET_OFF)))
      return MCIERR_FLAGS_NOT_COMPATIBLE;
    out->flags |= best->flags;
    // A phrase with item 0, such as "track", leaves an earlier item alone: "status cd position
    // track 3" still asks for the position.
    if (best->item) out->item = best->item;
    // Moves past every word of the phrase before its value is read.
    i += static_cast<std::size_t>(word_count(best->words));
    if (best->arg == Arg::none) continue;
    if (i >= args.size()) {
      // A number that is not there is not a number ("status x length track").
      return best->arg == Arg::integer || best->arg == Arg::position ? MCIERR_BAD_INTEGER : MCIERR_MISSING_PARAMETER;
    }
    const Word& value = args[i++];
    DWORD v = 0;
    MCIERROR e = 0;
    switch (best->arg) {
      case Arg::integer: e = parse_integer(value, &v); break;
      // A position is read like any integer, packed fields included. What it means in the time
      // format is left to the device.
      case Arg::position: e = parse_integer(value, &v); break;
      case Arg::time_format: {
        e = MCIERR_BAD_TIME_FORMAT;
        // The format may be given by its number or by a name from time_formats. A quoted word is
        // neither and leaves MCIERR_BAD_TIME_FORMAT.
        if (!value.quoted && parse_decimal(value.text, &v) == 0) e = 0;  // a format by its number
        for (const auto& t : time_formats)
          if (!value.quoted && equal_ignoring_case(value.text, t.name)) {
            v = t.format;
            e = 0;
          }
        break;
      }
      case Arg::format_tag:
        // Accepts the name "pcm"; anything else must be a number.
        if (!value.quoted && equal_ignoring_case(value.text, "pcm")) v = WAVE_FORMAT_PCM;
        else e = parse_integer(value, &v);
        break;
      case Arg::none: break;
    }
    if (e) return e;
    store(out, best->field, v);
  }
  // After the words run out: a query must name an item, save must have a path, and seek must have
  // a target.
  if (message == MCI_STATUS && !(out->flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
  if (message == MCI_GETDEVCAPS && !(out->flags & MCI_GETDEVCAPS_ITEM)) return MCIERR_MISSING_PARAMETER;
  if (message == MCI_SAVE && !(out->flags & MCI_SAVE_FILE)) return MCIERR_FILENAME_REQUIRED;
  if (message == MCI_SEEK && !(out->flags & (MCI_TO | MCI_SEEK_TO_START | MCI_SEEK_TO_END)))
    return MCIERR_MISSING_PARAMETER;
  return 0;
}

// Reads only the keywords open takes, and refuses any quoted word. type and alias take the next
// word, which must be unquoted.
MCIERROR parse_open_arguments(const std::vector<Word>& args, OpenWords* out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Word& w = args[i];
    if (w.quoted) return MCIERR_EXTRA_CHARACTERS;
    auto take_value = [&](std::string* into) -> MCIERROR {
      if (i + 1 >= args.size()) return MCIERR_MISSING_STRING_ARGUMENT;
      if (args[i + 1].quoted) return MCIERR_EXTRA_CHARACTERS;
      *into = args[++i].text;
      return 0;
    };
    DWORD flag = 0;
    MCIERROR e = 0;
    if (equal_ignoring_case(w.text, "type")) {
      flag = MCI_OPEN_TYPE;
      e = take_value(&out->type);
    } else if (equal_ignoring_case(w.text, "alias")) {
      flag = MCI_OPEN_ALIAS;
      e = take_value(&out->alias);
    } else if (equal_ignoring_case(w.text, "shareable")) {
      flag = MCI_OPEN_SHAREABLE;
    } else if (equal_ignoring_case(w.text, "buffer")) {
      flag = MCI_WAVE_OPEN_BUFFER;
      if (i + 1 >= args.size()) return MCIERR_MISSING_PARAMETER;
      // The buffer length goes through parse_integer, so packed fields such as "1:0" are accepted
      // too.
      e = parse_integer(args[++i], &out->buffer_seconds);
    } else if (equal_ignoring_case(w.text, "recovered")) {
      flag = MCI_WAVE_OPEN_RECOVERED;
    } else if (equal_ignoring_case(w.text, "notify")) {
      flag = MCI_NOTIFY;
    } else if (equal_ignoring_case(w.text, "wait")) {
      flag = MCI_WAIT;
    } else {
      return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    // A bad value is reported before a repeated keyword. A second "type" has already replaced
    // out->type when the duplicate is refused.
    if (e) return e;
    if (out->flags & flag) return MCIERR_DUPLICATE_FLAGS;
    out->flags |= flag;
  }
  return 0;
}

// Renders a reply by its kind. The time format matters only for times and lengths, which are
// packed fields in TMSF, MSF and HMS and plain numbers otherwise.
std::string format_reply(const Reply& reply, DWORD time_format) {
  char text[64];
  const DWORD v = reply.value;
  switch (reply.kind) {
    case Reply::Kind::text: return reply.text;
    case Reply::Kind::boolean: return v ? "true" : "false";
    case Reply::Kind::mode: {
      // The table follows the MCI mode constants, which run consecutively from not ready to open;
      // any other value is printed as a number.
      static const char* const modes[] = {"not ready", "stopped", "playing", "recording", "seeking", "paused", "open"};
      return v >= MCI_MODE_NOT_READY && v <= MCI_MODE_OPEN ? modes[v - MCI_MODE_NOT_READY] : std::to_string(v);
    }
    case Reply::Kind::time_format:
      for (const auto& t : time_formats)
        if (t.format == v && std::string_view(t.name) != "ms") return t.name;
      return std::to_string(v);
    case Reply::Kind::device_type:
      if (v == MCI_DEVTYPE_WAVEFORM_AUDIO) return "waveaudio";
      if (v == MCI_DEVTYPE_SEQUENCER) return "sequencer";
      if (v == MCI_DEVTYPE_CD_AUDIO) return "cdaudio";
      return std::to_string(v);
    case Reply::Kind::time:
    case Reply::Kind::length:
      // A TMSF time has four fields, track first: MCI_MAKE_TMSF(2,3,4,5) prints as "02:03:04:05".
      if (time_format == MCI_FORMAT_TMSF && reply.kind == Reply::Kind::time) {
        std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", MCI_TMSF_TRACK(v), MCI_TMSF_MINUTE(v),
                      MCI_TMSF_SECOND(v), MCI_TMSF_FRAME(v));
        return text;
      }
      // A TMSF length holds MSF fields (the cdaudio device packs lengths that way), so three
      // fields are printed, lowest byte first. MCI_MAKE_MSF(3,2,1) prints as "03:02:01".
      if (time_format == MCI_FORMAT_TMSF || time_format == MCI_FORMAT_MSF || time_format == MCI_FORMAT_HMS) {
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
        return text;
      }
      // Milliseconds, frames, bytes and samples are printed as plain decimal numbers.
      return std::to_string(v);
    case Reply::Kind::integer: return std::to_string(v);
  }
  return std::to_string(v);
}

}  // namespace mci
