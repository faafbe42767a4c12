// The English texts of the MCI error codes that our interpreter and drivers return.
#include <cstring>

#include "platform/win32.h"

namespace {

// Each code's English text is kept here, and mciGetErrorStringA is its only reader. The lookup is
// a linear scan that stops at the first matching entry. If a code were listed twice, only its
// first text would ever be returned. The entries can therefore sit in any order without changing a
// result.
constexpr struct {
  // The value compared with the caller's error. The entry for 0 gives the text reported for a
  // command that succeeded.
  MCIERROR code;
  // A string literal of static storage. It is copied out and never handed to the caller as a
  // pointer.
  const char* text;
} texts[] = {
    {0, "The specified command was carried out."},
    {MCIERR_INVALID_DEVICE_ID, "Invalid MCI device ID. Use the ID returned when opening the MCI device."},
    {MCIERR_UNRECOGNIZED_KEYWORD, "The driver cannot recognize the specified command parameter."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The driver cannot recognize the specified command."},
    {MCIERR_HARDWARE, "There is a problem with your media device. Make sure it is working correctly or contact the device manufacturer."},
    {MCIERR_INVALID_DEVICE_NAME, "The specified device is not open or is not recognized by MCI."},
    {MCIERR_OUT_OF_MEMORY, "Not enough memory available for this task. Quit one or more applications to increase available memory, and then try again."},
    {MCIERR_DEVICE_OPEN, "The device name is already being used as an alias by this application. Use a unique alias."},
    {MCIERR_CANNOT_LOAD_DRIVER, "There is an undetectable problem in loading the specified device driver."},
    {MCIERR_MISSING_COMMAND_STRING, "No command was specified."},
    {MCIERR_PARAM_OVERFLOW, "The output string was too large to fit in the return buffer. Increase the size of the buffer."},
    {MCIERR_MISSING_STRING_ARGUMENT, "The specified command requires a character-string parameter. Please provide one."},
    {MCIERR_BAD_INTEGER, "The specified integer is invalid for this command."},
    {MCIERR_MISSING_PARAMETER, "The specified command requires a parameter. Please supply one."},
    {MCIERR_UNSUPPORTED_FUNCTION, "The MCI device you are using does not support the specified command."},
    {MCIERR_FILE_NOT_FOUND, "Cannot find the specified file. Make sure the path and filename are correct."},
    {MCIERR_DEVICE_NOT_READY, "The device driver is not ready."},
    {MCIERR_INTERNAL, "A problem occurred in initializing MCI. Try restarting the program."},
    {MCIERR_DRIVER, "There is a problem with the device driver. Check with the device manufacturer about obtaining a new driver."},
    {MCIERR_CANNOT_USE_ALL, "Cannot use 'all' as the device name with the specified command."},
    {MCIERR_EXTENSION_NOT_FOUND, "The file name extension does not name a device type. Name the device type with the 'type' keyword."},
    {MCIERR_OUTOFRANGE, "The specified parameter is out of range for the specified command."},
    {MCIERR_FLAGS_NOT_COMPATIBLE, "The specified parameters cannot be used together."},
    {MCIERR_FILE_NOT_SAVED, "Cannot save the specified file. Make sure you have enough disk space and that the folder exists and can be written to."},
    {MCIERR_DEVICE_TYPE_REQUIRED, "Cannot find the specified device. Make sure it is installed or that the device name is spelled correctly."},
    {MCIERR_DUPLICATE_ALIAS, "The specified alias is already being used in this application. Use a unique alias."},
    {MCIERR_BAD_CONSTANT, "The specified parameter value is not valid for this command."},
    {MCIERR_MISSING_DEVICE_NAME, "No device name was given. Give a device name, an alias or a file name."},
    {MCIERR_BAD_TIME_FORMAT, "The specified value for the time format is invalid."},
    {MCIERR_NO_CLOSING_QUOTE, "A closing double-quotation mark is missing from the parameter value. Please supply one."},
    {MCIERR_DUPLICATE_FLAGS, "A parameter or value was specified twice. Only specify it once."},
    {MCIERR_INVALID_FILE, "The file cannot be played: it is damaged, or it is not a sound file in a format this device reads."},
    {MCIERR_NULL_PARAMETER_BLOCK, "A null parameter block was passed to MCI."},
    {MCIERR_NEW_REQUIRES_ALIAS, "An alias must be used with the 'new' device name."},
    {MCIERR_NOTIFY_ON_AUTO_OPEN, "The notify flag is illegal with auto-open."},
    {MCIERR_NONAPPLICABLE_FUNCTION, "The specified MCI command sequence cannot be performed in the given order. Correct the command sequence and then try again."},
    {MCIERR_FILENAME_REQUIRED, "A valid file name is required."},
    {MCIERR_EXTRA_CHARACTERS, "Cannot specify extra characters after a string enclosed in quotation marks."},
    {MCIERR_DEVICE_NOT_INSTALLED, "The specified device is not installed on the system."},
    {MCIERR_WAVE_OUTPUTSINUSE, "All wave devices that can play files in the current format are in use. Wait until a wave device is free, and then try again."},
    {MCIERR_WAVE_INPUTSINUSE, "The sound input is in use by another recording. Stop that recording, and then try again."},
    {MCIERR_WAVE_OUTPUTSUNSUITABLE, "No sound output device could be opened. Check that a sound device is connected and not in use by another program."},
    {MCIERR_WAVE_INPUTSUNSUITABLE, "No sound input device could be opened. Check that a microphone or line input is connected and not in use by another program."},
    {MCIERR_FILE_READ, "A problem occurred in reading the file. Make sure the file is present on the disk and is readable."},
    {MCIERR_FILE_WRITE, "A problem occurred in writing the file. Make sure there is enough disk space and that the folder can be written to."},
    {MCIERR_UNSAFE_FILE_NAME, "The file name holds a double quotation mark, a line break or a control character. Rename the file, and then try again."},
    {MCIERR_RECORDING_WRITE, "The recording stopped: the disk is full or cannot be written. What was recorded until then is kept and can be saved."},
    {MCIERR_PATH_TOO_LONG, "The file's path is too long to be opened. Move the file to a folder with a shorter path, and then try again."},
    {MCIERR_SAVE_ONTO_RECORDING, "That file is the recording's own working file. Save the recording under another name."},
};

}  // namespace

// Copies the text for `error` into the caller's buffer of `size` bytes, counting the terminating
// NUL. It returns TRUE when the code is in the table and FALSE when it is not. A text longer than
// the buffer is cut rather than refused. For example, with size 8, code 0 yields "The spe"
// followed by a NUL, and the call still returns TRUE.
BOOL mciGetErrorStringA(MCIERROR error, LPSTR text, UINT size) {
  // With no buffer, or one of zero bytes, nothing is written at all, and the result is FALSE.
  if (!text || size == 0) return FALSE;
  // Emptied first, so that a code missing from the table leaves an empty string behind its FALSE
  // result rather than whatever the buffer held before.
  text[0] = '\0';
  for (const auto& t : texts) {
    // Codes compare as plain numbers. Any value not in the table falls through to the FALSE at the
    // end.
    if (t.code != error) continue;
    // At most size - 1 bytes are copied. When the text is shorter, strncpy fills the rest of those
    // bytes with NULs. When it is as long or longer, no terminator is written.
    std::strncpy(text, t.text, size - 1);
    // This supplies the terminator that strncpy omits when the text fills the space. With size 1,
    // nothing is copied and only this NUL is written.
    text[size - 1] = '\0';
    // TRUE means the code was found, even if its text was shortened to fit.
    return TRUE;
  }
  // Reached only when no entry matched. The buffer then holds the empty string written above.
  return FALSE;
}
