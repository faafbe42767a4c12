// The mixer's process-wide records.
#pragma once

namespace mixer {

struct State {
  // The card's 3D effect (the loudness switch of the speaker line) can be used.
  int three_d_available = 0;
};

}  // namespace mixer
