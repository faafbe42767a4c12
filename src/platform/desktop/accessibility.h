// What an assistive tool (a screen reader, through the desktop's accessibility bus) reads of a
// top-level window of the layer: its child windows, each by its window text, as push buttons,
// check boxes (the buttons that switch something) and labels, with their states; a button can be pressed through the tool.
#pragma once

#include "platform/win32.h"

class QWidget;

namespace platform::accessibility {

// `widget` shows the top-level window `hwnd`: its children are read through it.
void expose(QWidget* widget, HWND hwnd);
// An assistive tool is listening: only then does the layer tell it anything.
bool active();
// Tells the tool what changed of a window (EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_STATECHANGE,
// EVENT_OBJECT_FOCUS) or that its text is to be announced (EVENT_SYSTEM_ALERT).
void changed(HWND hwnd, DWORD event);
// When a tool comes or goes, the windows hear of it (WM_SETTINGCHANGE, SPI_SETSCREENREADER).
void watch_activation();

}  // namespace platform::accessibility
