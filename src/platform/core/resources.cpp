// The program's module handle and its string table.
#include <cstring>

#include "platform/resources.h"
#include "platform/win32.h"

// A null name gives the address of a function-local static, one stable non-null handle for the
// program; any named module gives null.
HINSTANCE GetModuleHandleA(LPCSTR module) {
  // One module: the program itself.
  static int program;
  return module ? nullptr : reinterpret_cast<HINSTANCE>(&program);
}

int LoadStringA(HINSTANCE, UINT id, LPSTR out, int size) {
  if (!out || size <= 0) return 0;
  for (const auto& s : platform::program_resources().strings) {
    if (static_cast<UINT>(s.id) != id) continue;
    int length = static_cast<int>(std::strlen(s.text));
    // At most size - 1 characters are copied, leaving room for the terminator: a 10-character
    // string with size 4 copies 3 and returns 3.
    int copied = length < size - 1 ? length : size - 1;
    std::memcpy(out, s.text, static_cast<std::size_t>(copied));
    out[copied] = '\0';
    return copied;
  }
  out[0] = '\0';
  return 0;
}
