// What the desktop hands a program, at the layer: command lines split back exactly as they were
// joined, drops only to windows that accept files, application commands, the media session and
// a second instance's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/layer.h"
#include "platform/win32.h"

namespace {

// Splits a line with the platform's CommandLineToArgvA and copies the pieces out, checking on the
// way that an array came back and that a null entry follows its last argument.
std::vector<std::string> split(const std::string& line) {
  int count = -1;
  LPSTR* argv = CommandLineToArgvA(line.c_str(), &count);
  EXPECT_NE(argv, nullptr);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.emplace_back(argv[i]);
  EXPECT_EQ(argv[count], nullptr);
  // The argument array is one block, released with a single LocalFree once its strings have been
  // copied into out.
  LocalFree(argv);
  return out;
}

TEST(CommandLine, SplitsByTheUsualRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"\"two words\" x", {"two words", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {R"(a\\b)", {R"(a\\b)"}},        // backslashes not before a quote stand
      {R"("a\"b")", {"a\"b"}},         // an escaped quote
      {R"("a\\" b)", {"a\\", "b"}},    // an even run before a quote halves, the quote closes
      {"\"\"", {""}},                  // an empty argument
  };
  // The line is streamed after a failure so the failing case can be found. Blank lines give no
  // arguments, quotes may open and close mid-word ("a\"b c\"d" gives "ab cd"), and two backslashes
  // before a quote become one, with the quote then closing the argument.
  for (const Case& c : cases) EXPECT_EQ(split(c.line), c.args) << c.line;
}

TEST(CommandLine, JoinedArgumentsComeBackExactly) {
  const std::vector<std::string> awkward = {
      "/music/plain.wav", "/music/with space.flac", "/m/quote\"inside.wav",
      "/m/trailing backslash\\", "/m/back\\\\slashes\\\"quote", "", "tab\there",
      "--not-an-option", "/m/dollar $HOME; rm -rf x"};
  // Round trip: each awkward argument (embedded quote, trailing backslash, empty string, tab,
  // shell characters) must survive join_command_line and come back unchanged, in the same order
  // and count.
  EXPECT_EQ(split(platform::join_command_line(awkward)), awkward);
}

class ShellApi : public ::testing::Test {
 protected:
  // The headless backend is installed before any window exists. backend_ keeps a plain pointer for
  // pump() and media_sessions while the layer owns the object.
  void SetUp() override {
    auto b = std::make_unique<platform::HeadlessBackend>();
    backend_ = b.get();
    platform::install_backend(std::move(b));
    WNDCLASSA wc{};
    wc.lpfnWndProc = &ShellApi::proc;
    wc.lpszClassName = "ShellApiTest";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "ShellApiTest", "t", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
    // proc is static, so what it records lives in function statics that last across tests and must
    // be reset for each one.
    received().clear();
    keep_drop() = false;
    kept() = nullptr;
  }
  void TearDown() override {
    // The layer is reset before its backend is removed.
    platform::reset();
    platform::install_backend(nullptr);
  }
  void pump() { backend_->pump([](MSG& m) { DispatchMessageA(&m); }); }

  struct Received {
    UINT message;
    std::vector<std::string> files;
    POINT point;
    LPARAM lparam;
    std::string data;
  };
  // Every message proc records, in arrival order; for WM_DEVICECHANGE the lparam slot holds the
  // wParam instead.
  static std::vector<Received>& received() {
    static std::vector<Received> r;
    return r;
  }
  // When set, proc keeps the next drop handle in kept() without reading or finishing it, so the
  // test can query it and must call DragFinish itself.
  static bool& keep_drop() {
    static bool keep = false;
    return keep;
  }
  static HDROP& kept() {
    static HDROP drop = nullptr;
    return drop;
  }
  static LRESULT proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DROPFILES && keep_drop()) {
      kept() = reinterpret_cast<HDROP>(wparam);
      return 0;
    }
    if (message == WM_DROPFILES) {
      auto drop = reinterpret_cast<HDROP>(wparam);
      Received r{message, {}, {}, lparam, {}};
      // Index 0xFFFFFFFF asks for the number of files. With a null buffer a query returns a path's
      // length without its terminator, so "/a.wav" sizes a 6-char string and the copy gets 7
      // bytes, the last landing on the string's own terminator.
      UINT n = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
      for (UINT i = 0; i < n; ++i) {
        std::string path(DragQueryFileA(drop, i, nullptr, 0), '\0');
        DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
        r.files.push_back(path);
      }
      DragQueryPoint(drop, &r.point);
      // The handle is finished only after its files and point have been read.
      DragFinish(drop);
      received().push_back(r);
      return 0;
    }
    if (message == WM_DEVICECHANGE) {
      received().push_back(Received{message, {}, {}, static_cast<LPARAM>(wparam), {}});
      return TRUE;
    }
    if (message == WM_APPCOMMAND || message == WM_COPYDATA) {
      Received r{message, {}, {}, lparam, {}};
      if (message == WM_COPYDATA) {
        auto* copy = reinterpret_cast<COPYDATASTRUCT*>(lparam);
        // Only a payload tagged COPYDATA_COMMAND_LINE is read, as a null-ended string.
        if (copy->dwData == COPYDATA_COMMAND_LINE) r.data = static_cast<const char*>(copy->lpData);
      }
      received().push_back(r);
      // WM_COPYDATA answers TRUE to its sender; WM_APPCOMMAND answers 0.
      return message == WM_COPYDATA ? TRUE : 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }

  platform::HeadlessBackend* backend_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(ShellApi, DropsReachOnlyWindowsThatAcceptFiles) {
  EXPECT_FALSE(platform::drop_files(window_, 10, 20, {"/a.wav"}));
  DragAcceptFiles(window_, TRUE);
  // Even a window that accepts files refuses a drop of no files.
  EXPECT_FALSE(platform::drop_files(window_, 10, 20, {}));
  ASSERT_TRUE(platform::drop_files(window_, 10, 20, {"/a.wav", "/b c/d.mid"}));
  pump();
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].files, (std::vector<std::string>{"/a.wav", "/b c/d.mid"}));
  EXPECT_EQ(received()[0].point.x, 10);
  EXPECT_EQ(received()[0].point.y, 20);
  DragAcceptFiles(window_, FALSE);
  // With acceptance turned off, the window refuses drops again.
  EXPECT_FALSE(platform::drop_files(window_, 1, 1, {"/a.wav"}));
}

TEST_F(ShellApi, AQueryIntoASmallBufferIsCutAndEnded) {
  DragAcceptFiles(window_, TRUE);
  keep_drop() = true;
  ASSERT_TRUE(platform::drop_files(window_, 0, 0, {"/long/path.wav"}));
  pump();
  HDROP drop = kept();
  ASSERT_NE(drop, nullptr);
  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  // A 5-byte buffer takes 4 characters of "/long/path.wav" plus the terminator, and the count
  // returned is the 4 copied; the 'x' fill shows the terminator was written.
  EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 4u);
  EXPECT_STREQ(small, "/lon");
  // Index 7 is past the single file, so nothing is copied and 0 comes back.
  EXPECT_EQ(DragQueryFileA(drop, 7, small, sizeof small), 0u);
  DragFinish(drop);
}

TEST_F(ShellApi, ApplicationCommandsArriveAsAKeyDeliversThem) {
  platform::app_command(window_, APPCOMMAND_MEDIA_PLAY_PAUSE);
  pump();
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].message, WM_APPCOMMAND);
  // The command sits in the high word of lparam and is read with GET_APPCOMMAND_LPARAM.
  EXPECT_EQ(GET_APPCOMMAND_LPARAM(received()[0].lparam), APPCOMMAND_MEDIA_PLAY_PAUSE);
}

TEST_F(ShellApi, ADeviceChangeReachesTopLevelWindowsOnly) {
  // The child uses the same class and procedure, so any message reaching it would be recorded as
  // well.
  HWND child = CreateWindowExA(0, "ShellApiTest", "c", WS_CHILD, 0, 0, 10, 10, window_, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  platform::device_nodes_changed();
  pump();
  ASSERT_EQ(received().size(), 1u);  // the window, not its child
  EXPECT_EQ(received()[0].message, WM_DEVICECHANGE);
  EXPECT_EQ(received()[0].lparam, static_cast<LPARAM>(DBT_DEVNODES_CHANGED));  // wParam, kept here
}

TEST_F(ShellApi, TheMediaSessionKeepsWhatTheProgramSaysAndTakesCommandLines) {
  EXPECT_FALSE(platform::deliver_command_line("\"/x.wav\""));  // no session yet
  // The album is null here, and the recorded session is expected to hold it as an empty string.
  MEDIASESSIONINFOA info{MEDIASESSION_PLAYING, "Track 2", nullptr, 61000, 2, TRUE, FALSE, 0, TRUE};
  ASSERT_TRUE(SetMediaSessionInfoA(window_, &info));
  ASSERT_EQ(backend_->media_sessions.size(), 1u);
  const platform::MediaSession& s = backend_->media_sessions.back();
  EXPECT_EQ(s.window, window_);
  EXPECT_EQ(s.status, MEDIASESSION_PLAYING);
  EXPECT_EQ(s.title, "Track 2");
  EXPECT_EQ(s.album, "");
  EXPECT_EQ(s.length_ms, 61000u);
  EXPECT_TRUE(s.can_next);
  EXPECT_FALSE(s.can_previous);
  EXPECT_TRUE(s.can_seek);
  // A null window is refused.
  EXPECT_FALSE(SetMediaSessionInfoA(nullptr, &info));
  // Once a window has a session, the command line reaches it as WM_COPYDATA, read by proc into
  // data.
  ASSERT_TRUE(platform::deliver_command_line("\"/x y.wav\""));
  ASSERT_EQ(received().size(), 1u);  // sent, not posted
  EXPECT_EQ(received()[0].data, "\"/x y.wav\"");
}

}  // namespace
