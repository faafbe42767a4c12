// The interface between the MCI interpreter and its device drivers (waveaudio here; sequencer
// and cdaudio implement the same).
//
// The interpreter turns a command string ("play tape1 from 1000 to 2000 notify") or a command
// message (mciSendCommandA) into one Request, in the Windows vocabulary: the command message
// (MCI_PLAY), its flags (MCI_FROM | MCI_TO | MCI_NOTIFY) and their values, positions already
// packed in the device's current time format. The driver carries it out and fills a Reply for
// the queries. The interpreter finds devices by alias, formats replies as text and keeps the
// notices' books; a driver only says when a range it started has ended or was cut short.
//
// Threads: execute() runs on the caller's thread (the console's). A driver that plays has its
// own work on the audio engine's service thread; it reports the end of a range from there
// through Notices, which is thread-safe.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/win32.h"

namespace mci {

// The cdaudio device's own item of "info": the disc's CD-Text title, of the album or, with
// MCI_TRACK, of a track ("info cdaudio title", "info cdaudio title track 3").
constexpr DWORD MCI_CDA_INFO_TITLE = 0x00010000;

// What a command asks, in Windows terms. Fields are meaningful only when their flag is set.
struct Request {
  UINT message = 0;    // MCI_PLAY, MCI_STATUS, ...
  DWORD flags = 0;     // MCI_NOTIFY, MCI_WAIT, MCI_FROM, MCI_TO, MCI_TRACK and the message's own
  DWORD from = 0;      // MCI_FROM (packed in the device's time format)
  DWORD to = 0;        // MCI_TO; for MCI_SEEK the target
  DWORD item = 0;      // MCI_STATUS_ITEM / MCI_GETDEVCAPS_ITEM: the item asked for
  DWORD track = 0;     // MCI_TRACK
  DWORD time_format = 0;  // MCI_SET_TIME_FORMAT
  // MCI_WAVE_SET_*: the wave format of a new recording.
  WORD format_tag = 0;
  WORD channels = 0;
  DWORD samples_per_sec = 0;
  DWORD avg_bytes_per_sec = 0;
  WORD block_align = 0;
  WORD bits_per_sample = 0;
  std::string path;    // MCI_SAVE_FILE: where to save
};

// The answer of MCI_STATUS, MCI_GETDEVCAPS and MCI_INFO.
struct Reply {
  enum class Kind {
    integer,      // decimal
    boolean,      // "true" / "false"
    mode,         // an MCI_MODE_ value, shown by name ("playing")
    time,         // a position in the device's time format (TMSF shown as tt:mm:ss:ff)
    length,       // a length: like time, but TMSF lengths are MSF (mm:ss:ff)
    time_format,  // an MCI_FORMAT_ value, shown by name ("milliseconds")
    device_type,  // an MCI_DEVTYPE_ value, shown by name ("waveaudio")
    text,         // `text` as it stands
  };
  Kind kind = Kind::integer;
  DWORD value = 0;
  std::string text;
};

// The notice books of one open device. Only one notice is pending at a time.
class Notices {
 public:
  Notices(MCIDEVICEID id) : id_(id) {}

  // ---- for drivers (any thread) ----------------------------------------------------------
  // Inside execute(): the notice of the command now running is sent later, when its range
  // ends (ended(), aborted(), failed()), instead of as soon as the command succeeds.
  void defer();
  // The range that owns the pending notice played to its end: MCI_NOTIFY_SUCCESSFUL.
  void ended();
  // A command cut the pending range short (stop, a new play, seek, close): MCI_NOTIFY_ABORTED,
  // whether or not that command carries notify itself.
  void aborted();
  // The pending range could not go on (a write error while recording): MCI_NOTIFY_FAILURE.
  void failed();
  bool pending() const;

  // ---- for the interpreter -----------------------------------------------------------------
  void begin(bool notify, HWND callback);
  void end(MCIERROR result);

 private:
  void post_locked(WPARAM code);
  mutable std::mutex mutex_;
  MCIDEVICEID id_;
  HWND pending_ = nullptr;
  bool has_pending_ = false;
  // The command now in execute().
  bool running_ = false;
  bool running_notify_ = false;
  HWND running_callback_ = nullptr;
  bool running_deferred_ = false;
};

class Device {
 public:
  virtual ~Device() = default;
  // Carries out one command (never MCI_OPEN: the driver's open function does that). Returns 0
  // or an MCIERR_ code; on an error nothing has changed.
  virtual MCIERROR execute(const Request& request, Reply& reply) = 0;
  // The time format that positions in commands and replies are written in.
  virtual DWORD time_format() const = 0;
  // MCI_DEVTYPE_ value.
  virtual DWORD device_type() const = 0;
  // Called with MCI_WAIT on a command that started a range (play, record): returns when the
  // range is over. The default returns at once.
  virtual void wait_for_range() {}
  // Before each command: a range whose end has been heard by now is reported ended, so that
  // the command finds the device stopped and the range's notice already sent.
  virtual void catch_up() {}
};

// What an open command gives the driver.
struct OpenRequest {
  MCIDEVICEID id = 0;
  std::string element;     // the file; empty for a device without one
  bool new_element = false;  // "open new": an empty recording
  DWORD buffer_seconds = 0;  // "buffer N"; 0 when not given
  DWORD flags = 0;
  // Opened by a command that named the device (auto-open): that command's message, else 0.
  UINT auto_open_for = 0;
  Notices* notices = nullptr;  // lives as long as the device
};

// Opens a device of a driver's type; sets *error and returns null on failure.
using OpenFunction = std::function<std::unique_ptr<Device>(const OpenRequest&, MCIERROR* error)>;

// Makes a device type known ("waveaudio", "sequencer", "cdaudio"), with the file extensions
// that select it when an open command names a file and no type ("wav").
void register_driver(const std::string& type, OpenFunction open,
                     std::initializer_list<const char*> extensions = {});

// Closes every open device (as "close all"); for the tests' fresh start and for exit.
void close_all();

// Returns once `busy` answers false: the caller's thread sleeps meanwhile, or, under the tests'
// virtual clock, moves the clock on (so a command sent with "wait" sees its range end).
void wait_while(const std::function<bool()>& busy);
// The same for a device whose state `lock` guards and whose `changed` is told when it moves:
// `busy` is asked with the lock held, and the thread sleeps until told (never polling).
void wait_while(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                const std::function<bool()>& busy);

// The waveaudio driver's open.
std::unique_ptr<Device> open_wave_device(const OpenRequest& request, MCIERROR* error);

// Where recordings in progress live (default: $XDG_CACHE_HOME/kelvox, else ~/.cache/kelvox,
// on disk, never in memory). Tests point it elsewhere; empty restores the default.
void set_recording_folder(const std::string& path);
std::string recording_folder();

}  // namespace mci
