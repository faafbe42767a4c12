// The mixer panel worked as a person would: its meters, lamps and labels, the volume, balance,
// channel, mute, panel and 3D buttons, and what other mixer programs change meanwhile.
#include <gtest/gtest.h>

#include <fstream>

#include "mixer/levels.h"
#include "mixer/mixer.h"
#include "mixer_panel/panel_fixture.h"
#include "platform/audio/engine.h"
#include "platform/layer.h"
#include "platform/mci/driver.h"
#include "platform/mixer/loudness.h"
#include "platform/mixer/mixer_layer.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace {

constexpr int full = 16;
// Sixteen steps take 65535 down to 15 (65535 - 16 * 4095), so a seventeenth step is needed to
// reach 0.
constexpr unsigned step = 65535 / 16;  // 4095

// Lamp rows in the layout with the 3D switch (the software mixer has one).
constexpr int midi_lamp = 36, wave_lamp = 53, cd_lamp = 71, mute_lamp = 89, three_d_lamp = 17;

// The lit count is taken from the mixer's own dark-segment count at this step, so the expected
// meters follow its rounding.
int lit_segments(unsigned value) { return 16 - mixer::dark_segments(value, 0, step); }

// A fresh start shows every meter full, the three panel lamps lit, the mute and 3D lamps dark, the
// master's label selected and the marker at column 450.
TEST_F(MixerPanel, StartShowsTheLevelsTheLampsTheLabelsAndTheCentredMarker) {
  EXPECT_EQ(console().mixer.three_d_available, 1);
  for (int c = 0; c < mixer::channel_count; ++c) EXPECT_TRUE(meter_shows(c, full, full)) << c;
  // The microphone is mono: one bar, and no segment where its right bar would be.
  EXPECT_EQ(channel(mixer::microphone).channels, 1u);
  EXPECT_FALSE(h.shows_bitmap(204, 253 + 12, 24));
  EXPECT_TRUE(lamp_shows(midi_lamp, true));
  EXPECT_TRUE(lamp_shows(wave_lamp, true));
  EXPECT_TRUE(lamp_shows(cd_lamp, true));
  EXPECT_TRUE(lamp_shows(mute_lamp, false));
  EXPECT_TRUE(lamp_shows(three_d_lamp, false));
  EXPECT_TRUE(h.shows_bitmap(276, 289, 15));
  EXPECT_TRUE(h.shows_bitmap(277, 283, 33));
  EXPECT_TRUE(h.shows_bitmap(278, 283, 51));
  EXPECT_TRUE(h.shows_bitmap(279, 289, 69));
  EXPECT_TRUE(h.shows_bitmap(280, 283, 87));
  EXPECT_TRUE(h.shows_bitmap(190, 55, 91));  // the master label, selected
  EXPECT_TRUE(h.shows_bitmap(231, 427, 43, 23, 1));
  EXPECT_TRUE(marker_at(450));
}

// With three_d_available cleared and a repaint, the labels move up to 24, 42, 60 and 78, three
// lamps are lit and the fourth is dark.
TEST(MixerPanelLayout, WithoutA3DSwitchTheColumnHasFourRows) {
  Headless h;
  ASSERT_TRUE(h.start());
  // As on a card whose speaker line has no loudness control (the layout is drawn from the flag).
  console().mixer.three_d_available = 0;
  InvalidateRect(h.window(), nullptr, FALSE);
  h.pump();
  EXPECT_TRUE(h.shows_bitmap(277, 283, 24));
  EXPECT_TRUE(h.shows_bitmap(278, 283, 42));
  EXPECT_TRUE(h.shows_bitmap(279, 289, 60));
  EXPECT_TRUE(h.shows_bitmap(280, 283, 78));
  for (int y : {27, 45, 63}) EXPECT_TRUE(h.shows_bitmap(212, 307, y)) << y;
  EXPECT_TRUE(h.shows_bitmap(210, 307, 81));
  // Nothing is drawn where the 3D lamp would be: the panel's own background shows.
  const QImage background = resource_image("MIXERBMP");
  for (int y = 17; y < 24; ++y)
    for (int x = 307; x < 311; ++x) EXPECT_EQ(h.pixel(x, y), background.pixel(x, y) | 0xFF000000u);
}

// One step down gives 65535 - 4095 = 61440 on both sides and 15 lit segments; twenty more steps
// stop at 0, and one step up from 0 gives exactly 4095 and one lit segment. Both sides move
// together, so the marker stays at 450.
TEST_F(MixerPanel, VolumeButtonsStepTheSelectedChannelAndKeepItsLevel) {
  click_button(cmd::volume_down);
  EXPECT_EQ(channel(mixer::master).value_left, 65535 - step);
  EXPECT_EQ(channel(mixer::master).value_right, 65535 - step);
  EXPECT_TRUE(meter_shows(mixer::master, 15, 15));
  for (int i = 0; i < 20; ++i) click_button(cmd::volume_down);
  EXPECT_EQ(channel(mixer::master).value_left, 0u);
  EXPECT_TRUE(meter_shows(mixer::master, 0, 0));
  click_button(cmd::volume_up);
  EXPECT_EQ(channel(mixer::master).value_left, step);
  EXPECT_TRUE(meter_shows(mixer::master, 1, 1));
  EXPECT_TRUE(marker_at(450));
}

// Previous from the master (0) wraps to 5, the last channel, and next wraps back to 0; each
// selection swaps the label bitmaps at both the old and the new place.
TEST_F(MixerPanel, ChannelButtonsWrapAndTheLabelsFollowTheSelection) {
  click_button(cmd::channel_previous);
  EXPECT_EQ(console().mixer.selected, 5);
  EXPECT_TRUE(h.shows_bitmap(200, 249, 91));
  EXPECT_TRUE(h.shows_bitmap(189, 55, 91));
  click_button(cmd::channel_next);
  EXPECT_EQ(console().mixer.selected, 0);
  EXPECT_TRUE(h.shows_bitmap(199, 249, 91));
  EXPECT_TRUE(h.shows_bitmap(190, 55, 91));
  for (int i = 0; i < 3; ++i) click_button(cmd::channel_next);
  EXPECT_EQ(console().mixer.selected, 3);
  EXPECT_TRUE(h.shows_bitmap(196, 181, 91));
  // A click on a channel's label or meter selects it.
  h.click(150, 60);
  EXPECT_EQ(console().mixer.selected, 2);
  EXPECT_TRUE(h.shows_bitmap(194, 139, 91));
  EXPECT_TRUE(h.shows_bitmap(195, 181, 91));
  // A channel that does not exist selects nothing.
  SendMessageA(h.window(), WM_COMMAND, cmd::channel_select, 6);
  SendMessageA(h.window(), WM_COMMAND, cmd::channel_select, -1);
  EXPECT_EQ(console().mixer.selected, 2);
}

// Mute belongs to the selected channel: the lamp follows the selection, and the master's 15 lit
// segments are drawn with the muted bitmap until it is unmuted.
TEST_F(MixerPanel, MuteLightsTheLampForTheSelectedChannelAndMutesItsSegments) {
  click_button(cmd::volume_down);
  click_button(cmd::mixer_mute);
  EXPECT_TRUE(lamp_shows(mute_lamp, true));
  EXPECT_TRUE(meter_shows(mixer::master, 15, 15, true));
  click_button(cmd::channel_next);
  EXPECT_TRUE(lamp_shows(mute_lamp, false));  // the MIDI channel is not muted
  click_button(cmd::channel_previous);
  EXPECT_TRUE(lamp_shows(mute_lamp, true));
  click_button(cmd::mixer_mute);
  EXPECT_TRUE(lamp_shows(mute_lamp, false));
  EXPECT_TRUE(meter_shows(mixer::master, 15, 15));
}

// While the button is held, the right side drops one step per timer tick, and the left stays at
// 65535. 1000 ms gives about four steps, and EXPECT_NEAR allows one either way.
TEST_F(MixerPanel, HoldingBalanceLeftLowersTheRightSideOncePerTickAndMovesTheMarker) {
  press_button(cmd::balance_left);
  h.advance(1000);
  release_button(cmd::balance_left);
  const unsigned lowered = (65535 - channel(mixer::master).value_right) / step;
  EXPECT_NEAR(lowered, 4, 1);
  EXPECT_EQ(channel(mixer::master).value_left, 65535u);
  const int x = 450 + mixer::marker_position(channel(mixer::master));
  EXPECT_LT(x, 450);
  EXPECT_TRUE(marker_at(x));
  EXPECT_TRUE(meter_shows(mixer::master, full, lit_segments(channel(mixer::master).value_right)));
  h.advance(1000);  // released: no more steps
  EXPECT_EQ((65535 - channel(mixer::master).value_right) / step, lowered);
  // The volume steps keep that balance.
  click_button(cmd::volume_up);  // the left side is at its maximum already
  EXPECT_EQ(channel(mixer::master).value_left, 65535u);
  // Volume down lowers both sides by one step, so the difference stays at lowered * step.
  click_button(cmd::volume_down);
  EXPECT_EQ(channel(mixer::master).value_left - channel(mixer::master).value_right, lowered * step);
}

// Five nexts from the master reach the microphone. Balance does nothing on this mono channel, and
// volume down lowers only the left side; the right holds mono_filler, and the meter shows 15 on
// the left and no right bar.
TEST_F(MixerPanel, AMonoChannelHasNoBalance) {
  for (int i = 0; i < 5; ++i) click_button(cmd::channel_next);
  ASSERT_EQ(console().mixer.selected, mixer::microphone);
  press_button(cmd::balance_right);
  h.advance(1000);
  release_button(cmd::balance_right);
  EXPECT_EQ(channel(mixer::microphone).value_left, 65535u);
  EXPECT_TRUE(marker_at(450));
  click_button(cmd::volume_down);
  EXPECT_EQ(channel(mixer::microphone).value_left, 65535 - step);
  EXPECT_EQ(channel(mixer::microphone).value_right, mixer::mono_filler);
  EXPECT_TRUE(meter_shows(mixer::microphone, 15, 0));
  EXPECT_TRUE(marker_at(450));
}

// Pairs a panel's volume-down command with the channel it steps.
struct HeldVolume {
  int command;
  int channel;
};

class MixerPanelHeldVolume : public MixerPanel, public ::testing::WithParamInterface<HeldVolume> {};

// Holding a panel's own volume-down for 1000 ms lowers only its channel by about four steps, while
// the selected master stays at 65535.
TEST_P(MixerPanelHeldVolume, TheOtherPanelsVolumeButtonsStepTheirChannelEachTick) {
  const HeldVolume& v = GetParam();
  press_button(v.command);
  h.advance(1000);
  release_button(v.command);
  const unsigned value = channel(v.channel).value_left;
  EXPECT_NEAR((65535 - value) / step, 4, 1);
  EXPECT_TRUE(meter_shows(v.channel, lit_segments(value), lit_segments(value)));
  EXPECT_EQ(channel(mixer::master).value_left, 65535u);  // the selected channel is not touched
  EXPECT_EQ(console().mixer.selected, mixer::master);
}

INSTANTIATE_TEST_SUITE_P(Panels, MixerPanelHeldVolume,
                         ::testing::Values(HeldVolume{cmd::midi_volume_down, mixer::midi},
                                           HeldVolume{cmd::wave_volume_down, mixer::wave},
                                           HeldVolume{cmd::cd_volume_down, mixer::cd}));

// Hiding the CD panel shrinks the client to 270 rows, drops the CD buttons' windows and moves the
// close button to 25 rows above the new bottom. Hiding MIDI then moves the wave panel up to 109,
// and showing both again gives back the 402-row window.
TEST_F(MixerPanel, PanelSwitchesResizeTheWindowReLayTheButtonsAndLightTheLamps) {
  click_button(cmd::cd_panel);
  EXPECT_EQ(console().shell.panels.cd, 0);
  RECT r = h.window_rect();
  EXPECT_EQ(r.bottom - r.top, 270 + 2);
  EXPECT_EQ(r.right - r.left, 579);
  EXPECT_EQ(console().ui.buttons.cd[0].window, nullptr);
  RECT close;
  GetWindowRect(console().ui.buttons.close.window, &close);
  POINT p{close.left, close.top};
  ScreenToClient(h.window(), &p);
  EXPECT_EQ(p.y, 270 - 25);
  // The framebuffer takes the new size only once the pending repaint has been pumped.
  h.pump();
  EXPECT_EQ(h.framebuffer().height(), 270);
  EXPECT_TRUE(lamp_shows(cd_lamp, false));
  EXPECT_TRUE(meter_shows(mixer::master, full, full));  // the repaint drew the mixer panel again

  click_button(cmd::midi_panel);
  EXPECT_EQ(console().ui.tops.wave, 109);
  RECT record;
  GetWindowRect(console().ui.buttons.wave[0].window, &record);
  p = {record.left, record.top};
  ScreenToClient(h.window(), &p);
  EXPECT_EQ(p.y, 109 + 90);
  EXPECT_TRUE(lamp_shows(midi_lamp, false));

  click_button(cmd::cd_panel);
  click_button(cmd::midi_panel);
  r = h.window_rect();
  EXPECT_EQ(r.bottom - r.top, 402);
  EXPECT_NE(console().ui.buttons.cd[0].window, nullptr);
  EXPECT_TRUE(lamp_shows(cd_lamp, true));
  EXPECT_TRUE(lamp_shows(midi_lamp, true));
}

TEST_F(MixerPanel, ChangesMadeByAnotherMixerProgramAreRedrawnWhenTheirNoticeArrives) {
  HMIXER other = nullptr;
  ASSERT_EQ(mixerOpen(&other, 0, 0, 0, CALLBACK_NULL), 0u);
  // Finds a control's ID through a second handle; failures of the two queries are not checked
  // here.
  auto control = [&](DWORD component, DWORD type) {
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    line.dwComponentType = component;
    mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(other), &line,
                      MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE);
    MIXERCONTROLA c{};
    MIXERLINECONTROLSA q{sizeof q, line.dwLineID, {type}, 1, sizeof c, &c};
    mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(other), &q,
                          MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);
    return c.dwControlID;
  };
  // right is used only when channels is 2.
  auto set = [&](DWORD id, DWORD channels, DWORD left, DWORD right = 0) {
    DWORD values[2] = {left, right};
    MIXERCONTROLDETAILS d{sizeof d, id, channels, {nullptr}, sizeof(DWORD), values};
    ASSERT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(other), &d,
                                     MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE), 0u);
  };
  set(control(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_VOLUME), 2, 0, 65535);
  EXPECT_TRUE(meter_shows(mixer::master, full, full));  // nothing until the notice comes
  h.pump();
  // Left 0 and right 65535 put the marker at 472, the right end of the strip that marker_at scans.
  EXPECT_TRUE(meter_shows(mixer::master, 0, full));
  EXPECT_TRUE(marker_at(472));

  set(control(MIXERLINE_COMPONENTTYPE_SRC_LINE, MIXERCONTROL_CONTROLTYPE_MUTE), 1, 1);
  set(control(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_LOUDNESS), 1, 1);
  h.pump();
  // Line-in's mute draws its meter muted, but the mute lamp stays dark because it follows the
  // selected master; the speakers' loudness lights the 3D lamp and sets three_d_on.
  EXPECT_TRUE(meter_shows(mixer::line_in, full, full, true));
  EXPECT_TRUE(lamp_shows(mute_lamp, false));  // the master is selected, and not muted
  EXPECT_TRUE(lamp_shows(three_d_lamp, true));
  EXPECT_EQ(console().mixer.three_d_on, 1);

  set(control(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_MUTE), 1, 1);
  h.pump();
  EXPECT_TRUE(lamp_shows(mute_lamp, true));
  EXPECT_TRUE(meter_shows(mixer::master, 0, full, true));
  mixerClose(other);
}

// Each click toggles both the lamp and the loudness effect.
TEST_F(MixerPanel, The3DButtonSwitchesTheEffectAndItsLamp) {
  click_button(cmd::mixer_3d);
  EXPECT_TRUE(lamp_shows(three_d_lamp, true));
  EXPECT_TRUE(platform::mixer::loudness_effect().on());
  click_button(cmd::mixer_3d);
  EXPECT_TRUE(lamp_shows(three_d_lamp, false));
  EXPECT_FALSE(platform::mixer::loudness_effect().on());
}

// A steady level on the wave group, as a wave deck would play.
class Steady : public audio::Voice {
 public:
  Steady() : Voice(audio::Group::wave) {}
  void render_add(float* mix, std::size_t frames) noexcept override {
    // Adds 0.5 to both samples of every frame, so the output is 0.5 times whatever gain the mixer
    // applies to the wave group.
    for (std::size_t i = 0; i < frames * 2; ++i) mix[i] += 0.5f;
  }
};

TEST_F(MixerPanel, TheVolumeButtonsAndTheMuteAreHeard) {
  // Closes the MCI devices so that this voice alone feeds the manual 44100 Hz stereo device.
  mci::close_all();
  auto device = audio::use_manual_device(44100, 2);
  ASSERT_TRUE(audio::engine().start_output(nullptr));
  Steady wave;
  audio::engine().add_voice(&wave);
  h.advance(100);
  // At full level the last sample comes out unchanged at 0.5.
  EXPECT_FLOAT_EQ(device->take_output().back(), 0.5f);
  press_button(cmd::wave_volume_down);
  h.advance(1000);
  release_button(cmd::wave_volume_down);
  h.advance(20);
  // The expected sample is 0.5 times the gain of the wave channel's level; the 20 ms advance lets
  // the new gain reach rendered samples.
  const float turned_down = 0.5f * platform::mixer::gain_of(channel(mixer::wave).value_left);
  EXPECT_LT(turned_down, 0.3f);
  EXPECT_FLOAT_EQ(device->take_output().back(), turned_down);
  // Muting the master silences the wave group as well.
  click_button(cmd::mixer_mute);  // the master
  h.advance(20);
  EXPECT_EQ(device->take_output().back(), 0.0f);
  audio::engine().remove_voice(&wave);
  audio::engine().shutdown();
}

// The first run steps the master down three times, mutes the CD channel and quits; its state file
// is copied into the second run's folder before it starts. The master comes back at 65535 - 3 *
// 4095 = 53250 on both sides, with the CD channel muted.
TEST(MixerPanelRestart, TheLevelsAreThoseOfTheLastRun) {
  std::string saved;
  {
    Headless h;
    ASSERT_TRUE(h.start());
    // Commands are sent straight to the window, with no button clicks.
    for (int i = 0; i < 3; ++i) SendMessageA(h.window(), WM_COMMAND, cmd::volume_down, 0);
    SendMessageA(h.window(), WM_COMMAND, cmd::channel_select, mixer::cd);
    SendMessageA(h.window(), WM_COMMAND, cmd::mixer_mute, 0);
    SendMessageA(h.window(), WM_COMMAND, cmd::close, 0);
    ASSERT_TRUE(h.quit());
    EXPECT_EQ(console().mixer.handle, nullptr);  // closed with the window
    std::ifstream in(h.settings_folder() / platform::mixer::state_file, std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), {});
  }
  Headless h;
  std::ofstream(h.settings_folder() / platform::mixer::state_file, std::ios::binary) << saved;
  ASSERT_TRUE(h.start());
  h.pump();
  const mixer::Channel& master = console().mixer.channels[mixer::master];
  EXPECT_EQ(master.value_left, 65535 - 3 * step);
  EXPECT_EQ(master.value_right, 65535 - 3 * step);
  EXPECT_EQ(console().mixer.channels[mixer::cd].mute, 1u);
  EXPECT_EQ(console().mixer.selected, mixer::master);  // the selection is not kept
  EXPECT_TRUE(h.shows_bitmap(206, 176, 84));  // the CD meter's last segment, muted
}

TEST(MixerPanelStartup, AMixerThatCannotBeOpenedEndsTheProgramInOrder) {
  Headless h;
  h.set_setting("Devices", "Mixer", "alsa");
  h.set_setting("Devices", "MixerCard", "hw:97");  // no such card
  ASSERT_TRUE(h.start());
  // The failure shows one message box with no owner, then the program quits with code 0 and its
  // window is gone.
  ASSERT_EQ(h.backend().message_boxes.size(), 1u);
  const auto& box = h.backend().message_boxes[0];
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.text, "Mixer device can not be opened. Program terminated.");
  EXPECT_EQ(box.caption, "Error");  // the system's default
  EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
  h.advance(100);
  int code = -1;
  ASSERT_TRUE(h.quit(&code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(IsWindow(h.window()));
}

// After the console's mixer is closed, each injected allocation failure makes open fail and leaves
// no handle, no store and no extra device handle. A later open with no failure succeeds and adds
// exactly one handle.
TEST(MixerPanelStartup, AFailedAllocationReleasesTheDevice) {
  Headless h;
  ASSERT_TRUE(h.start());
  mixer::close();
  const int open = platform::mixer::open_handle_count();
  for (int n : {1, 2, 7}) {  // the control store, the first line's controls, a later line's
    platform::fail_allocation(n);
    EXPECT_FALSE(mixer::open()) << n;
    // Failure injection is turned off before the checks, so that they, and the next pass, allocate
    // normally.
    platform::fail_allocation(0);
    EXPECT_EQ(console().mixer.handle, nullptr);
    EXPECT_EQ(console().mixer.store, nullptr);
    EXPECT_EQ(platform::mixer::open_handle_count(), open);
  }
  EXPECT_TRUE(mixer::open());
  EXPECT_EQ(platform::mixer::open_handle_count(), open + 1);
}

}  // namespace
