// What the CD player's own files share: the record, the MCI strings and the plain queries.
#pragma once

#include "cd/cd.h"

namespace cd {

State& player();
// Sends an MCI string; its result is kept as the last error and returned.
unsigned send(const char* command, HWND callback = nullptr);
// "seek cdaudio to <track>": parks the drive at a track's start.
void seek_to(int track);
// The position as the tick and the held buttons read it: never the medium's start.
Position read_position();

}  // namespace cd
