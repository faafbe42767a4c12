// The CD audio device's own MCI vocabulary, with the Windows values.
#pragma once

#include "platform/win32.h"

// MCI_STATUS item (with MCI_TRACK): is the track audio or something else (data)?
constexpr DWORD MCI_CDA_STATUS_TYPE_TRACK = 0x00004001;
constexpr DWORD MCI_CD_OFFSET = 1088;
constexpr DWORD MCI_CDA_TRACK_AUDIO = MCI_CD_OFFSET + 0;
constexpr DWORD MCI_CDA_TRACK_OTHER = MCI_CD_OFFSET + 1;
