// Two consoles running at once: writers in separate processes never lose each other's keys,
// and a reader never sees a half-written file.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "profile/profile_fixture.h"

namespace {

// Starts `body` in a child process; the child's exit status is what `body` returns.
pid_t start_process(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  return child;
}

int wait_for(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

constexpr int writes_each = 100;

int write_keys(const char* prefix) {
  for (int i = 0; i < writes_each; ++i) {
    const std::string key = prefix + std::to_string(i);
    if (!WritePrivateProfileStringA("Shared", key.c_str(), std::to_string(i * 7).c_str(),
                                    "shared.ini"))
      return 1;
    // Each also rewrites one key of its own, so both keep replacing the same lines.
    if (!WritePrivateProfileStringA("Shared", prefix, std::to_string(i).c_str(), "shared.ini"))
      return 1;
  }
  return 0;
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothing) {
  put("shared.ini", "[Shared]\n");
  const pid_t a = start_process([] { return write_keys("a"); });
  const pid_t b = start_process([] { return write_keys("b"); });
  ASSERT_EQ(wait_for(a), 0);
  ASSERT_EQ(wait_for(b), 0);

  for (const char* prefix : {"a", "b"}) {
    EXPECT_EQ(GetPrivateProfileIntA("Shared", prefix, -1, "shared.ini"), UINT{writes_each - 1});
    int missing = 0;
    for (int i = 0; i < writes_each; ++i) {
      const std::string key = prefix + std::to_string(i);
      if (GetPrivateProfileIntA("Shared", key.c_str(), -1, "shared.ini") != UINT(i * 7)) ++missing;
    }
    EXPECT_EQ(missing, 0) << "keys lost from " << prefix;
  }
}

TEST_F(ProfileTest, ReaderAlwaysSeesAWholeFile) {
  // Two long values, so that a torn file would show part of one of them.
  const std::string first(64 << 10, '1');
  const std::string second(96 << 10, '2');
  ASSERT_TRUE(WritePrivateProfileStringA("s", "value", first.c_str(), "big.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("s", "end", "here", "big.ini"));
  const pid_t writer = start_process([&] {
    for (int i = 0; i < 200; ++i) {
      const std::string& value = (i % 2) ? first : second;
      if (!WritePrivateProfileStringA("s", "value", value.c_str(), "big.ini")) return 1;
    }
    return 0;
  });
  std::vector<char> out(second.size() + 16);
  int torn = 0;
  int reads = 0;
  int status = -1;
  while (::waitpid(writer, &status, WNOHANG) == 0) {
    GetPrivateProfileStringA("s", "value", "", out.data(), static_cast<DWORD>(out.size()), "big.ini");
    if (out.data() != first && out.data() != second) ++torn;
    char end[8];
    GetPrivateProfileStringA("s", "end", "", end, sizeof end, "big.ini");
    if (std::string(end) != "here") ++torn;
    ++reads;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_GT(reads, 0);
}

}  // namespace
