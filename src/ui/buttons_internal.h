// Shared between the button faces and the held-button repeat.
#pragma once

namespace ui {

// Feeds the held-button state with a face redraw of a button.
void feed_held_state(int command, unsigned action, unsigned state);

}  // namespace ui
