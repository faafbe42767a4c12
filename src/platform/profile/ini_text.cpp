// Reading and editing the text of a profile file. Every function makes one pass over the text
// (no line is searched twice), so a file of many megabytes or one huge line costs linear time.

#include "platform/profile/ini_text.h"

#include <cstring>

namespace platform::profile {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// One line of the text: [begin, end) is its content without the line ending, `next` where the
// following line starts (the text's size after the last line).
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

enum class Kind { blank, comment, section, entry };

struct Parsed {
  Kind kind = Kind::blank;
  std::string_view name;  // the section's name or the entry's key
  bool has_value = false;
  std::string_view value;
};

class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  bool next(Line& line) {
    if (at_ >= text_.size()) return false;
    const void* found = std::memchr(text_.data() + at_, '\n', text_.size() - at_);
    const std::size_t stop =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data())
              : text_.size();
    line.begin = at_;
    // "\r\n" ends a line as "\n" does; a '\r' at the very end of the text is no line ending.
    line.end = (found && stop > at_ && text_[stop - 1] == '\r') ? stop - 1 : stop;
    line.next = found ? stop + 1 : stop;
    at_ = line.next;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

Parsed parse(std::string_view content) {
  Parsed parsed;
  const std::string_view text = trim_blanks(content);
  if (text.empty()) return parsed;
  if (text.front() == ';') {
    parsed.kind = Kind::comment;
  } else if (text.front() == '[') {
    parsed.kind = Kind::section;
    std::string_view rest = text.substr(1);
    const std::size_t close = rest.rfind(']');
    parsed.name = trim_blanks(close == std::string_view::npos ? rest : rest.substr(0, close));
  } else {
    parsed.kind = Kind::entry;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
      parsed.name = text;
    } else {
      parsed.name = trim_blanks(text.substr(0, equals));
      parsed.has_value = true;
      parsed.value = trim_blanks(text.substr(equals + 1));
    }
  }
  return parsed;
}

Parsed parse(std::string_view text, const Line& line) {
  return parse(text.substr(line.begin, line.end - line.begin));
}

// A value written between a pair of double or single quotes is read without them.
std::string_view without_quotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The line ending that the text already uses, so that added lines match it.
std::string_view line_ending_of(std::string_view text) {
  const std::size_t newline = text.find('\n');
  if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') return "\r\n";
  return "\n";
}

// The last line of the text, without its line ending.
std::string_view last_line(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const std::size_t newline = text.rfind('\n');
  return newline == std::string_view::npos ? text : text.substr(newline + 1);
}

// The text without the byte ranges in `cut` (sorted, not overlapping).
std::string without_ranges(std::string_view text,
                           const std::vector<std::pair<std::size_t, std::size_t>>& cut) {
  std::string result;
  result.reserve(text.size());
  std::size_t kept_from = 0;
  for (const auto& [from, to] : cut) {
    result.append(text.substr(kept_from, from - kept_from));
    kept_from = to;
  }
  result.append(text.substr(kept_from));
  return result;
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  std::size_t from = 0;
  std::size_t to = text.size();
  while (from < to && is_blank(text[from])) ++from;
  while (to > from && is_blank(text[to - 1])) --to;
  return text.substr(from, to - from);
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

namespace {

// Calls `visit(parsed, line)` for each entry of the first section named `section`, in order,
// until it returns false. Only the first section of a name counts.
template <class Visit>
void for_each_entry(std::string_view text, std::string_view section, Visit visit) {
  LineReader reader(text);
  Line line;
  bool inside = false;
  while (reader.next(line)) {
    const Parsed parsed = parse(text, line);
    if (parsed.kind == Kind::section) {
      if (inside) return;
      inside = same_name(parsed.name, section);
    } else if (inside && parsed.kind == Kind::entry && !visit(parsed, line)) {
      return;
    }
  }
}

}  // namespace

std::optional<std::string_view> find_value(std::string_view text, std::string_view section,
                                           std::string_view key) {
  section = trim_blanks(section);
  key = trim_blanks(key);
  if (section.empty() || key.empty()) return std::nullopt;
  std::optional<std::string_view> found;
  for_each_entry(text, section, [&](const Parsed& parsed, const Line&) {
    if (!same_name(parsed.name, key)) return true;
    if (parsed.has_value) found = without_quotes(parsed.value);
    return false;
  });
  return found;
}

std::vector<std::string_view> section_names(std::string_view text) {
  std::vector<std::string_view> names;
  LineReader reader(text);
  Line line;
  while (reader.next(line)) {
    const Parsed parsed = parse(text, line);
    if (parsed.kind == Kind::section && !parsed.name.empty()) names.push_back(parsed.name);
  }
  return names;
}

std::vector<std::string_view> key_names(std::string_view text, std::string_view section) {
  std::vector<std::string_view> names;
  section = trim_blanks(section);
  if (section.empty()) return names;
  for_each_entry(text, section, [&](const Parsed& parsed, const Line&) {
    if (!parsed.name.empty()) names.push_back(parsed.name);
    return true;
  });
  return names;
}

bool valid_section_name(std::string_view section) {
  return !trim_blanks(section).empty() && section.find_first_of("]\r\n") == std::string_view::npos;
}

bool valid_key_name(std::string_view key) {
  const std::string_view name = trim_blanks(key);
  return !name.empty() && name.front() != '[' && name.front() != ';' &&
         key.find_first_of("=\r\n") == std::string_view::npos;
}

bool valid_value(std::string_view value) {
  return value.find_first_of("\r\n") == std::string_view::npos;
}

std::optional<std::string> with_value(std::string_view text, std::string_view section,
                                      std::string_view key, std::string_view value) {
  section = trim_blanks(section);
  key = trim_blanks(key);
  const std::string_view eol = line_ending_of(text);
  LineReader reader(text);
  Line line;
  bool found_section = false;
  // Where a new key goes: after the last line of the section that is not blank.
  Line last_filled;
  while (reader.next(line)) {
    const Parsed parsed = parse(text, line);
    if (parsed.kind == Kind::section) {
      if (found_section) break;
      if (!same_name(parsed.name, section)) continue;
      found_section = true;
      last_filled = line;
    } else if (found_section && parsed.kind != Kind::blank) {
      last_filled = line;
      if (parsed.kind != Kind::entry || !same_name(parsed.name, key)) continue;
      // The key keeps the spelling it has in the file.
      std::string replacement;
      replacement.append(parsed.name).append("=").append(value);
      if (text.substr(line.begin, line.end - line.begin) == replacement) return std::nullopt;
      std::string result;
      result.reserve(text.size() + value.size());
      result.append(text.substr(0, line.begin)).append(replacement).append(text.substr(line.end));
      return result;
    }
  }

  std::string result;
  result.reserve(text.size() + section.size() + key.size() + value.size() + 8);
  if (found_section) {
    const bool ended = last_filled.next > last_filled.end;  // the line has its line ending
    result.append(text.substr(0, last_filled.next));
    if (!ended) result.append(eol);
    result.append(key).append("=").append(value).append(eol);
    result.append(text.substr(last_filled.next));
    return result;
  }
  result.append(text);
  if (!text.empty()) {
    if (text.back() != '\n') result.append(eol);
    // A blank line before a new section, unless the text already ends with one.
    if (!trim_blanks(last_line(text)).empty()) result.append(eol);
  }
  result.append("[").append(section).append("]").append(eol);
  result.append(key).append("=").append(value).append(eol);
  return result;
}

std::optional<std::string> without_key(std::string_view text, std::string_view section,
                                       std::string_view key) {
  section = trim_blanks(section);
  key = trim_blanks(key);
  std::vector<std::pair<std::size_t, std::size_t>> cut;
  for_each_entry(text, section, [&](const Parsed& parsed, const Line& line) {
    if (same_name(parsed.name, key)) cut.emplace_back(line.begin, line.next);
    return true;
  });
  if (cut.empty()) return std::nullopt;
  return without_ranges(text, cut);
}

std::optional<std::string> without_section(std::string_view text, std::string_view section) {
  section = trim_blanks(section);
  std::vector<std::pair<std::size_t, std::size_t>> cut;
  LineReader reader(text);
  Line line;
  bool inside = false;
  while (reader.next(line)) {
    const Parsed parsed = parse(text, line);
    if (parsed.kind == Kind::section) {
      inside = same_name(parsed.name, section);
      if (inside) cut.emplace_back(line.begin, line.next);
    } else if (inside) {
      cut.back().second = line.next;
    }
  }
  if (cut.empty()) return std::nullopt;
  return without_ranges(text, cut);
}

}  // namespace platform::profile
