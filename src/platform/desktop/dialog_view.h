// The desktop's dialogs: the layer's dialogs shown as Qt widgets placed from their templates,
// Qt's own open and save dialogs, and a modal run for Qt dialogs (message boxes among them)
// that keeps the console's timers and posted messages going.
#pragma once

#include "platform/win32.h"

class QDialog;
class QWidget;

namespace platform {

// Makes the desktop the presenter of the layer's dialogs. Called once the application exists.
void install_desktop_dialogs();

// Shows a Qt dialog modally and runs the layer's message loop until it is finished, as a
// Windows modal loop does; returns its result code.
int run_window_modal(QDialog& dialog);

// The widget that shows the layer's window `owner` (a dialog, a top-level window, or the
// window that holds a child), for a dialog, box or menu that belongs to it: Qt makes it their
// transient parent on every platform. Null for no owner, or one nothing shows.
QWidget* widget_of(HWND owner);

// The desktop backend's face of a top-level window, or null (desktop_backend.cpp).
QWidget* face_widget(HWND top);

}  // namespace platform
