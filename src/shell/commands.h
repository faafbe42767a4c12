// Command ids: the control ids of the child buttons, the hot spots' commands, the menu items
// and the accelerators all arrive as WM_COMMAND with one of these.
#pragma once

namespace cmd {

// Window buttons.
constexpr int minimize = 4998;
constexpr int close = 4999;

// Mixer panel.
constexpr int mixer_3d = 5000;
constexpr int midi_panel = 5001;
constexpr int wave_panel = 5002;
constexpr int cd_panel = 5003;
constexpr int mixer_mute = 5004;
constexpr int volume_up = 5005;
constexpr int volume_down = 5006;
constexpr int balance_left = 5007;  // held
constexpr int balance_right = 5008;  // held
constexpr int channel_previous = 5009;
constexpr int channel_next = 5010;
constexpr int channel_select = 5012;

// MIDI panel.
constexpr int midi_menu = 6001;
constexpr int midi_stop = 6002;
constexpr int midi_pause = 6003;
constexpr int midi_play = 6004;
constexpr int midi_step_back = 6005;     // held
constexpr int midi_step_forward = 6006;  // held
constexpr int midi_volume_down = 6007;   // held
constexpr int midi_volume_up = 6008;     // held
constexpr int midi_information = 6009;

// Wave panel.
constexpr int wave_record = 7001;
constexpr int wave_stop = 7002;
constexpr int wave_play = 7003;
constexpr int wave_step_back = 7004;     // held
constexpr int wave_step_forward = 7005;  // held
constexpr int wave_volume_down = 7006;   // held
constexpr int wave_volume_up = 7007;     // held
constexpr int deck1_menu = 7020;
constexpr int deck2_menu = 7021;
constexpr int wave_switch_deck = 7022;
constexpr int deck1_information = 7023;
constexpr int deck2_information = 7024;
constexpr int wave_deck1 = 7025;
constexpr int wave_deck2 = 7026;
constexpr int recording_volume = 7027;
constexpr int sync_record = 7028;

// CD panel.
constexpr int cd_play = 8001;
constexpr int cd_stop = 8002;
constexpr int cd_pause = 8003;
constexpr int cd_eject = 8004;
constexpr int cd_previous = 8005;
constexpr int cd_next = 8006;
constexpr int cd_rewind = 8007;        // held
constexpr int cd_fast_forward = 8008;  // held
constexpr int cd_volume_down = 8009;   // held
constexpr int cd_volume_up = 8010;     // held
constexpr int cd_edit = 8011;
constexpr int cd_program = 8012;
constexpr int cd_random = 8013;
constexpr int cd_repeat = 8014;

// Menu items.
constexpr int deck1_open = 103;
constexpr int deck1_close = 104;
constexpr int deck2_open = 105;
constexpr int deck2_close = 106;
constexpr int deck2_new = 107;
constexpr int deck1_auto_repeat = 108;
constexpr int deck2_auto_repeat = 109;
constexpr int deck1_show_information = 110;
constexpr int deck2_show_information = 111;
constexpr int midi_open = 112;
constexpr int midi_close = 113;
constexpr int midi_auto_repeat = 114;
constexpr int midi_show_information = 115;
constexpr int deck2_save = 116;
constexpr int deck1_playlist = 119;
constexpr int deck2_playlist = 120;
constexpr int midi_playlist = 121;

}  // namespace cmd
