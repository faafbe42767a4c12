// The decks' file dialogs: the filter a deck offers, and the open or save dialog over the
// console's window.
#include <cstring>

#include "decks/decks.h"
#include "res/resources.h"
#include "shell/console.h"

namespace decks {

void load_filter(int id, bool with_sound_files, char* out, int size) {
  HINSTANCE instance = console().shell.instance;
  // LoadStringA returns the characters copied without the terminator, or 0 when the string is
  // missing.
  int length = LoadStringA(instance, static_cast<UINT>(id), out, size);
  if (with_sound_files && length > 0)
    length += LoadStringA(instance, res::string_sound_filter, out + length, size - length);
  if (length <= 0) return;
  // The separator is the last character of the joined text, so both strings must use the same one.
  // With "|", each "|" becomes a NUL; the last one sits next to the terminator, which ends the
  // list with two NULs.
  const char separator = out[length - 1];
  for (int i = 0; i < length; ++i)
    if (out[i] == separator) out[i] = '\0';
}

bool ask_for_path(const FileQuestion& question, char* path, DWORD size, WORD* name_at) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(OPENFILENAMEA));
  if (!block) return false;
  auto* ofn = static_cast<OPENFILENAMEA*>(GlobalLock(block));
  std::memset(ofn, 0, sizeof *ofn);
  ofn->lStructSize = sizeof *ofn;
  ofn->hwndOwner = console().shell.window;
  ofn->lpstrFilter = question.filter;
  ofn->nFilterIndex = 1;
  ofn->lpstrFile = path;
  ofn->nMaxFile = size;
  ofn->lpstrInitialDir = question.initial_dir && question.initial_dir[0] ? question.initial_dir : nullptr;
  ofn->Flags = question.flags;
  ofn->lpstrDefExt = question.default_extension;
  // The dialog writes the chosen path into the caller's `path`, within `size`.
  const BOOL chosen = question.save ? GetSaveFileNameA(ofn) : GetOpenFileNameA(ofn);
  *name_at = ofn->nFileOffset;
  GlobalUnlock(block);
  // Only the block is freed; the filter and path buffers stay the caller's.
  GlobalFree(block);
  return chosen != FALSE;
}

}  // namespace decks
