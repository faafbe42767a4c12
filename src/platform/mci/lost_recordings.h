// The working files of recordings on disk: how a recording in progress shows that a console
// still holds it, how one left behind by a crash is found and made whole again, and how a
// device takes one over.
//
// A working file is "recording-XXXXXX.wav" in the recordings folder. The console that holds it
// keeps an exclusive flock on it for as long as the file is its own (recording, then a piece of
// the device's content); the kernel drops the lock when that process ends in any way, so a
// file that can be locked belongs to no running console.
#pragma once

#include <string>

namespace mci {

constexpr const char* working_file_prefix = "recording-";
constexpr const char* working_file_suffix = ".wav";

// Takes the lock on an open working file; false when another holder has it.
bool lock_working_file(int fd);
// Sets the RIFF and data sizes of a WAV file to cover every whole frame that is on the disk
// (and cuts a partly written last frame). Returns false when it is no WAV this can mend.
bool repair_wav(int fd, long long* frames_out = nullptr, int* rate_out = nullptr);
// Opens a recording left behind for a device to take over: checks that it is a working file
// of the recordings folder, locks it and makes it whole. Returns the locked descriptor, or -1
// with *error set.
int take_over_lost_recording(const std::string& path, unsigned* error);
// Keep the working files of devices that close from now on (an exit forced by a signal, so
// that the next start offers the recordings back); false restores deleting them.
void keep_recordings_on_close(bool keep);
bool recordings_kept_on_close();

}  // namespace mci
