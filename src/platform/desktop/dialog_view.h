// The desktop's dialogs: the layer's dialogs shown as Qt widgets placed from their templates,
// Qt's own open and save dialogs, and a modal run for Qt dialogs (message boxes among them)
// that keeps the console's timers and posted messages going.
#pragma once

class QDialog;

namespace platform {

// Makes the desktop the presenter of the layer's dialogs. Called once the application exists.
void install_desktop_dialogs();

// Shows a Qt dialog modally and runs the layer's message loop until it is finished, as a
// Windows modal loop does; returns its result code.
int run_window_modal(QDialog& dialog);

}  // namespace platform
