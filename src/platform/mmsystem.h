// Windows multimedia: the Media Control Interface (MCI) calls, constants and parameter blocks
// the console uses, with the Windows values. Included through platform/win32.h.
#pragma once

#include <cstdint>

using DWORD_PTR = std::uintptr_t;
using MCIERROR = DWORD;
using MCIDEVICEID = UINT;

// ---- calls -------------------------------------------------------------------------------
// Sends a command string ("play tape1 notify"). The reply of a status query is copied into
// `reply` (up to reply_size bytes with the NUL). `callback` receives MM_MCINOTIFY when the
// command carries `notify`. Returns 0 or an MCIERR_ code.
MCIERROR mciSendStringA(LPCSTR command, LPSTR reply, UINT reply_size, HWND callback);
// Sends a command message with its parameter block (MCI_STATUS, MCI_SET, MCI_SEEK,
// MCI_GETDEVCAPS, MCI_PLAY, MCI_STOP, MCI_PAUSE, MCI_CLOSE ...).
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR param);
// The id of an open device by its alias or name; 0 when none is open under it.
MCIDEVICEID mciGetDeviceIDA(LPCSTR name);
// The English text of an error code; FALSE (and an empty text) for an unknown code.
BOOL mciGetErrorStringA(MCIERROR error, LPSTR text, UINT size);

// ---- recordings left behind --------------------------------------------------------------
// A recording whose console ended without closing it (a crash, a kill, a power cut) stays in
// the recordings folder as a valid WAV. None of these is one that a running console still
// records into or holds.
struct WAVELOSTRECORDINGA {
  char szPath[260];     // full path; open it with "open \"path\" type waveaudio alias a recovered"
  DWORD dwLength;       // milliseconds
  DWORD dwMadeTime;     // when its sound was last written, seconds since 1970 (UTC)
};
// Fills up to `max` entries, the newest first, and returns how many were filled. Each file is
// first made whole: its header covers every complete sample frame on the disk. Files that hold
// no sound at all are deleted on the way.
UINT waveFindLostRecordingsA(WAVELOSTRECORDINGA* list, UINT max);
// Deletes a recording that waveFindLostRecordingsA returned; FALSE when the path is not one,
// or a console has taken it up since.
BOOL waveDeleteLostRecordingA(LPCSTR path);
// Closes the waveaudio device `alias` as the end of the session does: its unsaved recording
// (what was recorded into it, stopped or not) stays in the recordings folder, where
// waveFindLostRecordingsA finds it at the next start. FALSE when the close failed.
BOOL waveCloseKeepingRecordingA(LPCSTR alias);

// ---- the notice --------------------------------------------------------------------------
// wParam: one MCI_NOTIFY_ value; lParam: the device id.
constexpr UINT MM_MCINOTIFY = 0x3B9;
constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 0x0001;
constexpr WPARAM MCI_NOTIFY_SUPERSEDED = 0x0002;
constexpr WPARAM MCI_NOTIFY_ABORTED = 0x0004;
constexpr WPARAM MCI_NOTIFY_FAILURE = 0x0008;

// ---- command messages --------------------------------------------------------------------
constexpr UINT MCI_OPEN = 0x0803;
constexpr UINT MCI_CLOSE = 0x0804;
constexpr UINT MCI_PLAY = 0x0806;
constexpr UINT MCI_SEEK = 0x0807;
constexpr UINT MCI_STOP = 0x0808;
constexpr UINT MCI_PAUSE = 0x0809;
constexpr UINT MCI_INFO = 0x080A;
constexpr UINT MCI_GETDEVCAPS = 0x080B;
constexpr UINT MCI_SET = 0x080D;
constexpr UINT MCI_RECORD = 0x080F;
constexpr UINT MCI_SAVE = 0x0813;
constexpr UINT MCI_STATUS = 0x0814;
constexpr UINT MCI_CUE = 0x0830;
constexpr UINT MCI_RESUME = 0x0855;
constexpr UINT MCI_DELETE = 0x0856;
constexpr UINT MCI_SYSINFO = 0x0810;
constexpr UINT MCI_SOUND = 0x0812;

constexpr MCIDEVICEID MCI_ALL_DEVICE_ID = 0xFFFF;

// ---- flags of every command ------------------------------------------------------------------
constexpr DWORD MCI_NOTIFY = 0x00000001;
constexpr DWORD MCI_WAIT = 0x00000002;
constexpr DWORD MCI_FROM = 0x00000004;
constexpr DWORD MCI_TO = 0x00000008;
constexpr DWORD MCI_TRACK = 0x00000010;

// open
constexpr DWORD MCI_OPEN_SHAREABLE = 0x00000100;
constexpr DWORD MCI_OPEN_ELEMENT = 0x00000200;
constexpr DWORD MCI_OPEN_ALIAS = 0x00000400;
constexpr DWORD MCI_OPEN_TYPE = 0x00002000;
constexpr DWORD MCI_WAVE_OPEN_BUFFER = 0x00010000;
// Keyword "recovered": the file is a recording left behind (waveFindLostRecordingsA); the
// device takes it over as its own unsaved recording and deletes it when it closes.
constexpr DWORD MCI_WAVE_OPEN_RECOVERED = 0x00020000;
// seek
constexpr DWORD MCI_SEEK_TO_START = 0x00000100;
constexpr DWORD MCI_SEEK_TO_END = 0x00000200;
// status
constexpr DWORD MCI_STATUS_ITEM = 0x00000100;
constexpr DWORD MCI_STATUS_START = 0x00000200;
constexpr DWORD MCI_STATUS_LENGTH = 0x00000001;
constexpr DWORD MCI_STATUS_POSITION = 0x00000002;
constexpr DWORD MCI_STATUS_NUMBER_OF_TRACKS = 0x00000003;
constexpr DWORD MCI_STATUS_MODE = 0x00000004;
constexpr DWORD MCI_STATUS_MEDIA_PRESENT = 0x00000005;
constexpr DWORD MCI_STATUS_TIME_FORMAT = 0x00000006;
constexpr DWORD MCI_STATUS_READY = 0x00000007;
constexpr DWORD MCI_STATUS_CURRENT_TRACK = 0x00000008;
constexpr DWORD MCI_WAVE_STATUS_FORMATTAG = 0x00004001;
constexpr DWORD MCI_WAVE_STATUS_CHANNELS = 0x00004002;
constexpr DWORD MCI_WAVE_STATUS_SAMPLESPERSEC = 0x00004003;
constexpr DWORD MCI_WAVE_STATUS_AVGBYTESPERSEC = 0x00004004;
constexpr DWORD MCI_WAVE_STATUS_BLOCKALIGN = 0x00004005;
constexpr DWORD MCI_WAVE_STATUS_BITSPERSAMPLE = 0x00004006;
constexpr DWORD MCI_WAVE_STATUS_LEVEL = 0x00004007;
// modes (status mode)
constexpr DWORD MCI_MODE_NOT_READY = 524;
constexpr DWORD MCI_MODE_STOP = 525;
constexpr DWORD MCI_MODE_PLAY = 526;
constexpr DWORD MCI_MODE_RECORD = 527;
constexpr DWORD MCI_MODE_SEEK = 528;
constexpr DWORD MCI_MODE_PAUSE = 529;
constexpr DWORD MCI_MODE_OPEN = 530;
// set
constexpr DWORD MCI_SET_DOOR_OPEN = 0x00000100;
constexpr DWORD MCI_SET_DOOR_CLOSED = 0x00000200;
constexpr DWORD MCI_SET_TIME_FORMAT = 0x00000400;
constexpr DWORD MCI_WAVE_SET_FORMATTAG = 0x00010000;
constexpr DWORD MCI_WAVE_SET_CHANNELS = 0x00020000;
constexpr DWORD MCI_WAVE_SET_SAMPLESPERSEC = 0x00040000;
constexpr DWORD MCI_WAVE_SET_AVGBYTESPERSEC = 0x00080000;
constexpr DWORD MCI_WAVE_SET_BLOCKALIGN = 0x00100000;
constexpr DWORD MCI_WAVE_SET_BITSPERSAMPLE = 0x00200000;
// time formats
constexpr DWORD MCI_FORMAT_MILLISECONDS = 0;
constexpr DWORD MCI_FORMAT_HMS = 1;
constexpr DWORD MCI_FORMAT_MSF = 2;
constexpr DWORD MCI_FORMAT_FRAMES = 3;
constexpr DWORD MCI_FORMAT_BYTES = 8;
constexpr DWORD MCI_FORMAT_SAMPLES = 9;
constexpr DWORD MCI_FORMAT_TMSF = 10;
// cue and record
constexpr DWORD MCI_WAVE_INPUT = 0x00400000;
constexpr DWORD MCI_WAVE_OUTPUT = 0x00800000;
constexpr DWORD MCI_RECORD_INSERT = 0x00000100;
constexpr DWORD MCI_RECORD_OVERWRITE = 0x00000200;
// save
constexpr DWORD MCI_SAVE_FILE = 0x00000100;
// getdevcaps
constexpr DWORD MCI_GETDEVCAPS_ITEM = 0x00000100;
constexpr DWORD MCI_GETDEVCAPS_CAN_RECORD = 0x00000001;
constexpr DWORD MCI_GETDEVCAPS_HAS_AUDIO = 0x00000002;
constexpr DWORD MCI_GETDEVCAPS_HAS_VIDEO = 0x00000003;
constexpr DWORD MCI_GETDEVCAPS_DEVICE_TYPE = 0x00000004;
constexpr DWORD MCI_GETDEVCAPS_USES_FILES = 0x00000005;
constexpr DWORD MCI_GETDEVCAPS_COMPOUND_DEVICE = 0x00000006;
constexpr DWORD MCI_GETDEVCAPS_CAN_EJECT = 0x00000007;
constexpr DWORD MCI_GETDEVCAPS_CAN_PLAY = 0x00000008;
constexpr DWORD MCI_GETDEVCAPS_CAN_SAVE = 0x00000009;
constexpr DWORD MCI_DEVTYPE_CD_AUDIO = 516;
constexpr DWORD MCI_DEVTYPE_WAVEFORM_AUDIO = 522;
constexpr DWORD MCI_DEVTYPE_SEQUENCER = 523;
// info
constexpr DWORD MCI_INFO_PRODUCT = 0x00000100;
constexpr DWORD MCI_INFO_FILE = 0x00000200;
constexpr DWORD MCI_INFO_MEDIA_UPC = 0x00000400;
constexpr DWORD MCI_INFO_MEDIA_IDENTITY = 0x00000800;
// sysinfo
constexpr DWORD MCI_SYSINFO_QUANTITY = 0x00000100;
constexpr DWORD MCI_SYSINFO_OPEN = 0x00000200;
constexpr DWORD MCI_SYSINFO_NAME = 0x00000400;
constexpr DWORD MCI_SYSINFO_INSTALLNAME = 0x00000800;
// set audio (the CD's channels) and video
constexpr DWORD MCI_SET_AUDIO = 0x00000800;
constexpr DWORD MCI_SET_VIDEO = 0x00001000;
constexpr DWORD MCI_SET_ON = 0x00002000;
constexpr DWORD MCI_SET_OFF = 0x00004000;
constexpr DWORD MCI_SET_AUDIO_ALL = 0x00000000;
constexpr DWORD MCI_SET_AUDIO_LEFT = 0x00000001;
constexpr DWORD MCI_SET_AUDIO_RIGHT = 0x00000002;
// the waveaudio device's capability items
constexpr DWORD MCI_WAVE_GETDEVCAPS_INPUTS = 0x00004001;
constexpr DWORD MCI_WAVE_GETDEVCAPS_OUTPUTS = 0x00004002;
// sound
constexpr DWORD MCI_SOUND_NAME = 0x00000100;

constexpr WORD WAVE_FORMAT_PCM = 1;

// ---- parameter blocks ----------------------------------------------------------------------
// dwCallback carries the callback window of a command sent with MCI_NOTIFY.
struct MCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;
};
struct MCI_OPEN_PARMSA {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;
  LPCSTR lpstrDeviceType;
  LPCSTR lpstrElementName;
  LPCSTR lpstrAlias;
};
struct MCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;
  DWORD dwTo;
};
struct MCI_SEEK_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTo;
};
struct MCI_STATUS_PARMS {
  DWORD_PTR dwCallback;
  DWORD_PTR dwReturn;
  DWORD dwItem;
  DWORD dwTrack;
};
struct MCI_SET_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTimeFormat;
  DWORD dwAudio;
};
struct MCI_WAVE_SET_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTimeFormat;
  DWORD dwAudio;
  UINT wInput;
  UINT wOutput;
  WORD wFormatTag;
  WORD wReserved2;
  WORD nChannels;
  WORD wReserved3;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wReserved4;
  WORD wBitsPerSample;
  WORD wReserved5;
};
struct MCI_GETDEVCAPS_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwReturn;
  DWORD dwItem;
};
struct MCI_SAVE_PARMSA {
  DWORD_PTR dwCallback;
  LPCSTR lpfilename;
};
struct MCI_RECORD_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;
  DWORD dwTo;
};

// ---- packed time positions -----------------------------------------------------------------
inline BYTE MCI_TMSF_TRACK(DWORD t) { return static_cast<BYTE>(t & 0xFF); }
inline BYTE MCI_TMSF_MINUTE(DWORD t) { return static_cast<BYTE>((t >> 8) & 0xFF); }
inline BYTE MCI_TMSF_SECOND(DWORD t) { return static_cast<BYTE>((t >> 16) & 0xFF); }
inline BYTE MCI_TMSF_FRAME(DWORD t) { return static_cast<BYTE>((t >> 24) & 0xFF); }
inline DWORD MCI_MAKE_TMSF(int t, int m, int s, int f) {
  return static_cast<DWORD>((t & 0xFF) | ((m & 0xFF) << 8) | ((s & 0xFF) << 16) |
                            (static_cast<DWORD>(f & 0xFF) << 24));
}
inline BYTE MCI_MSF_MINUTE(DWORD t) { return static_cast<BYTE>(t & 0xFF); }
inline BYTE MCI_MSF_SECOND(DWORD t) { return static_cast<BYTE>((t >> 8) & 0xFF); }
inline BYTE MCI_MSF_FRAME(DWORD t) { return static_cast<BYTE>((t >> 16) & 0xFF); }
inline DWORD MCI_MAKE_MSF(int m, int s, int f) {
  return static_cast<DWORD>((m & 0xFF) | ((s & 0xFF) << 8) | ((f & 0xFF) << 16));
}
inline BYTE MCI_HMS_HOUR(DWORD t) { return static_cast<BYTE>(t & 0xFF); }
inline BYTE MCI_HMS_MINUTE(DWORD t) { return static_cast<BYTE>((t >> 8) & 0xFF); }
inline BYTE MCI_HMS_SECOND(DWORD t) { return static_cast<BYTE>((t >> 16) & 0xFF); }
inline DWORD MCI_MAKE_HMS(int h, int m, int s) {
  return static_cast<DWORD>((h & 0xFF) | ((m & 0xFF) << 8) | ((s & 0xFF) << 16));
}

// ---- error codes ---------------------------------------------------------------------------
constexpr MCIERROR MCIERR_BASE = 256;
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
constexpr MCIERROR MCIERR_UNRECOGNIZED_KEYWORD = MCIERR_BASE + 3;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
constexpr MCIERROR MCIERR_HARDWARE = MCIERR_BASE + 6;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
constexpr MCIERROR MCIERR_OUT_OF_MEMORY = MCIERR_BASE + 8;
constexpr MCIERROR MCIERR_DEVICE_OPEN = MCIERR_BASE + 9;
constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = MCIERR_BASE + 10;
constexpr MCIERROR MCIERR_MISSING_COMMAND_STRING = MCIERR_BASE + 11;
constexpr MCIERROR MCIERR_PARAM_OVERFLOW = MCIERR_BASE + 12;
constexpr MCIERROR MCIERR_MISSING_STRING_ARGUMENT = MCIERR_BASE + 13;
constexpr MCIERROR MCIERR_BAD_INTEGER = MCIERR_BASE + 14;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = MCIERR_BASE + 17;
constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = MCIERR_BASE + 18;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
constexpr MCIERROR MCIERR_DEVICE_NOT_READY = MCIERR_BASE + 20;
constexpr MCIERROR MCIERR_INTERNAL = MCIERR_BASE + 21;
constexpr MCIERROR MCIERR_DRIVER = MCIERR_BASE + 22;
constexpr MCIERROR MCIERR_CANNOT_USE_ALL = MCIERR_BASE + 23;
constexpr MCIERROR MCIERR_EXTENSION_NOT_FOUND = MCIERR_BASE + 25;
constexpr MCIERROR MCIERR_OUTOFRANGE = MCIERR_BASE + 26;
constexpr MCIERROR MCIERR_FLAGS_NOT_COMPATIBLE = MCIERR_BASE + 28;
constexpr MCIERROR MCIERR_FILE_NOT_SAVED = MCIERR_BASE + 30;
constexpr MCIERROR MCIERR_DEVICE_TYPE_REQUIRED = MCIERR_BASE + 31;
constexpr MCIERROR MCIERR_DUPLICATE_ALIAS = MCIERR_BASE + 33;
constexpr MCIERROR MCIERR_BAD_CONSTANT = MCIERR_BASE + 34;
constexpr MCIERROR MCIERR_MISSING_DEVICE_NAME = MCIERR_BASE + 36;
constexpr MCIERROR MCIERR_BAD_TIME_FORMAT = MCIERR_BASE + 37;
constexpr MCIERROR MCIERR_NO_CLOSING_QUOTE = MCIERR_BASE + 38;
constexpr MCIERROR MCIERR_DUPLICATE_FLAGS = MCIERR_BASE + 39;
constexpr MCIERROR MCIERR_INVALID_FILE = MCIERR_BASE + 40;
constexpr MCIERROR MCIERR_NULL_PARAMETER_BLOCK = MCIERR_BASE + 41;
constexpr MCIERROR MCIERR_NEW_REQUIRES_ALIAS = MCIERR_BASE + 43;
constexpr MCIERROR MCIERR_NOTIFY_ON_AUTO_OPEN = MCIERR_BASE + 44;
constexpr MCIERROR MCIERR_NONAPPLICABLE_FUNCTION = MCIERR_BASE + 46;
constexpr MCIERROR MCIERR_FILENAME_REQUIRED = MCIERR_BASE + 48;
constexpr MCIERROR MCIERR_EXTRA_CHARACTERS = MCIERR_BASE + 49;
constexpr MCIERROR MCIERR_DEVICE_NOT_INSTALLED = MCIERR_BASE + 50;
constexpr MCIERROR MCIERR_WAVE_OUTPUTSINUSE = MCIERR_BASE + 64;
constexpr MCIERROR MCIERR_WAVE_INPUTSINUSE = MCIERR_BASE + 66;
constexpr MCIERROR MCIERR_WAVE_OUTPUTSUNSUITABLE = MCIERR_BASE + 70;
constexpr MCIERROR MCIERR_WAVE_INPUTSUNSUITABLE = MCIERR_BASE + 72;
constexpr MCIERROR MCIERR_FILE_READ = MCIERR_BASE + 92;
constexpr MCIERROR MCIERR_FILE_WRITE = MCIERR_BASE + 93;
constexpr MCIERROR MCIERR_NO_IDENTITY = MCIERR_BASE + 94;
constexpr MCIERROR MCIERR_CUSTOM_DRIVER_BASE = MCIERR_BASE + 256;
// A file name that holds a double quote, a line break or another control character: such a
// name could change the command it is written into, so it is refused.
constexpr MCIERROR MCIERR_UNSAFE_FILE_NAME = MCIERR_CUSTOM_DRIVER_BASE + 1;
// The disk filled up (or another write error) while recording; what was recorded is kept.
constexpr MCIERROR MCIERR_RECORDING_WRITE = MCIERR_CUSTOM_DRIVER_BASE + 2;
// A save onto the device's own working file of a recording.
constexpr MCIERROR MCIERR_SAVE_ONTO_RECORDING = MCIERR_CUSTOM_DRIVER_BASE + 3;
// A file's path longer than the system takes (or a name in it longer than a folder holds).
constexpr MCIERROR MCIERR_PATH_TOO_LONG = MCIERR_CUSTOM_DRIVER_BASE + 4;

// The CD audio device's own status item (with MCI_TRACK): is the track audio or data?
constexpr DWORD MCI_CDA_STATUS_TYPE_TRACK = 0x00004001;
constexpr DWORD MCI_CD_OFFSET = 1088;
constexpr DWORD MCI_CDA_TRACK_AUDIO = MCI_CD_OFFSET + 0;
constexpr DWORD MCI_CDA_TRACK_OTHER = MCI_CD_OFFSET + 1;
