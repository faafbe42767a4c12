// WinExec: a program started straight from its words, without a shell, detached from the
// console (its own session, standard input from /dev/null, none of our other files open).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <thread>

#include "platform/process/command_line.h"
#include "platform/win32.h"

// The current environment, passed unchanged to the spawned program.
extern char** environ;

namespace platform::process {
namespace {

// WinExec's results: above 31 is success.
constexpr UINT started = 33;
// Both failures are below 32; out_of_resources also covers every spawn error other than ENOENT.
constexpr UINT file_not_found = 2;
constexpr UINT out_of_resources = 0;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string base_name(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool executable(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::string> split_command_line(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // A run of backslashes is counted: before a quote, n of them become n/2 and an odd n makes the
    // quote literal, so a, three backslashes, a quote and b read as a, one backslash, a quote, b.
    // Elsewhere the run stays as written.
    if (c == '\\') {
      std::size_t n = 0;
      while (i < line.size() && line[i] == '\\') {
        ++n;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        word.append(n / 2, '\\');
        if (n % 2) word += '"';  // an escaped quote
        else quoted = !quoted;
      } else {
        word.append(n, '\\');
        // Steps back so the loop's increment lands on the character after the run.
        --i;
      }
      in_word = true;
    } else if (c == '"') {
      quoted = !quoted;
      // Marking the word started lets a lone pair of quotes give an empty word.
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

std::string find_executable(const std::string& name) {
  if (name.empty()) return {};
  // A name with a slash is only checked, never searched for.
  if (name.find('/') != std::string::npos) return executable(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The <= visits the empty entry after a trailing ':'; empty entries are skipped, not read as the
  // current folder.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      if (executable(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

std::vector<std::string> resolve_program(const std::vector<std::string>& words) {
  if (words.empty()) return {};
  std::string program = lower(base_name(words[0]));
  // Matching the lowercased last component, split at either slash, also catches a full Windows
  // path in any case.
  if (program == "sndvol32.exe" || program == "sndvol32") {
    bool recording = std::any_of(words.begin() + 1, words.end(), [](const std::string& w) {
      std::string a = lower(w);
      return a == "/recording" || a == "/r" || a == "-r";
    });
    // The desktop's volume control, on its input devices for recording, else its outputs.
    std::string tool = find_executable("pavucontrol");
    if (tool.empty()) return {};
    return {tool, recording ? "--tab=4" : "--tab=3"};
  }
  std::string found = find_executable(words[0]);
  if (found.empty()) return {};
  std::vector<std::string> out = words;
  // Only the program word becomes its full path; the arguments pass through as split.
  out[0] = found;
  return out;
}

}  // namespace platform::process

// The show-window argument is ignored; the line is split, resolved and spawned without a shell,
// and results follow WinExec's rule that above 31 means started.
UINT WinExec(LPCSTR command_line, UINT) {
  using namespace platform::process;
  if (!command_line) return file_not_found;
  std::vector<std::string> argv_words = resolve_program(split_command_line(command_line));
  if (argv_words.empty()) return file_not_found;
  std::vector<char*> argv;
  // These pointers point into argv_words, which must outlive the spawn.
  for (auto& w : argv_words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return out_of_resources;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return out_of_resources;
  }
  // The child reads /dev/null and keeps none of our descriptors from 3 up, so only its standard
  // output and error are shared.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The child starts with no blocked signals and with SIGPIPE and SIGCHLD at their defaults,
  // whatever this process set, in a session of its own.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // argv[0] is already a full path, so no PATH search is needed here.
  int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return error == ENOENT ? file_not_found : out_of_resources;
  // Collected when it ends, so that it never lingers as a zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return started;
}
