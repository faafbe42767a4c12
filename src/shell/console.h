// Every process-wide record of the console, in one place, so that a test can start from a
// fresh set.
#pragma once

#include "cd/cd_state.h"
#include "decks/deck_state.h"
#include "mixer/mixer_state.h"
#include "shell/shell_state.h"
#include "ui/ui_state.h"

struct Console {
  shell::State shell;
  ui::State ui;
  mixer::State mixer;
  cd::State cd;
  decks::State decks;
};

// The records of this process.
Console& console();
// Replaces the records with fresh ones (tests).
void reset_console();
