// The synthesizer's floor for the offline MIDI render row of bench/compare.sh: the least a
// program does to render a MIDI file with the synthesizer library, on the console's settings
// (samples loaded as presets are selected, one core) and in its blocks of 1024 frames, to
// nothing, up to the song's last tick.
//   bench_synth_floor SOUNDFONT MIDI_FILE RATE
#include <fluidsynth.h>

#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", std::atof(argv[3]));
  fluid_settings_setint(settings, "synth.lock-memory", 0);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
  fluid_settings_setstr(settings, "player.timing-source", "sample");  // the rendered frames are its clock
  fluid_synth_t* synth = new_fluid_synth(settings);
  fluid_player_t* player = new_fluid_player(synth);
  if (fluid_synth_sfload(synth, argv[1], 1) == FLUID_FAILED || fluid_player_add(player, argv[2]) != FLUID_OK ||
      fluid_player_play(player) != FLUID_OK)
    return 1;
  std::vector<float> block(2 * 1024);
  while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING &&
         (fluid_player_get_total_ticks(player) <= 0 ||
          fluid_player_get_current_tick(player) < fluid_player_get_total_ticks(player)))
    fluid_synth_write_float(synth, 1024, block.data(), 0, 2, block.data(), 1, 2);
  delete_fluid_player(player);
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return 0;
}
