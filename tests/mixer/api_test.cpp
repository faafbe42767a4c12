// The mixer API over the software mixer: what device 0 offers, how it answers bad requests, and
// the change notices every open handle receives.
#include <gtest/gtest.h>

#include "mixer/mixer_fixture.h"
#include "platform/mixer/mixer_layer.h"

namespace {

// The mixer query functions take an HMIXEROBJ, and the MIXER_OBJECTF_HMIXER flag passed with it
// tells them to read it as an open handle.
HMIXEROBJ obj(HMIXER h) { return reinterpret_cast<HMIXEROBJ>(h); }

using MixerApi = MixerFixture;

TEST_F(MixerApi, DeviceZeroHasTheSixLinesWithVolumeAndMuteAndTheSpeakers3DSwitch) {
  ASSERT_EQ(mixerGetNumDevs(), 1u);
  // Starting at 99 proves that mixerGetID actually wrote the 0 checked below.
  UINT id = 99;
  EXPECT_EQ(mixerGetID(nullptr, &id, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(id, 0u);
  MIXERCAPSA caps{};
  EXPECT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STRNE(caps.szPname, "");
  EXPECT_EQ(caps.cDestinations, 1u);

  HMIXER h = open();
  struct Expected {
    DWORD component;
    DWORD channels;
    bool loudness;
  };
  // The speakers destination comes first, then five sources. Only the microphone is mono, and only
  // the speakers carry the loudness control, the 3D switch.
  const Expected lines[] = {{MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 2, true},
                            {MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, 2, false},
                            {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 2, false},
                            {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 2, false},
                            {MIXERLINE_COMPONENTTYPE_SRC_LINE, 2, false},
                            {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 1, false}};
  // Volume and mute ids from all six lines are collected here and checked for uniqueness after the
  // loop.
  std::vector<DWORD> ids;
  for (const Expected& e : lines) {
    SCOPED_TRACE(e.component);
    LineControls c = controls_of(h, e.component);
    EXPECT_EQ(c.channels, e.channels);
    EXPECT_NE(c.volume, 0u);
    EXPECT_NE(c.mute, 0u);
    EXPECT_EQ(c.loudness != 0, e.loudness);
    ids.insert(ids.end(), {c.volume, c.mute});
    // A fresh device plays everything at full level, unmuted.
    std::vector<DWORD> volume(e.channels), mute(1, 7);
    // volume has one slot per channel, so the read asks for every side. mute starts at 7 so that
    // reading 0 proves the call wrote it.
    EXPECT_EQ(get(h, c.volume, volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, std::vector<DWORD>(e.channels, 65535));
    EXPECT_EQ(get(h, c.mute, mute), MMSYSERR_NOERROR);
    EXPECT_EQ(mute[0], 0u);
  }
  std::sort(ids.begin(), ids.end());
  // std::unique returns end() only if the sorted ids hold no adjacent duplicates.
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "control ids are unique";

  // The volume control record as the console copies it.
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  ASSERT_EQ(mixerGetLineInfoA(obj(h), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE), 0u);
  // Five connections, one for each source line in the table above.
  EXPECT_EQ(line.cConnections, 5u);
  std::vector<MIXERCONTROLA> controls(line.cControls);
  MIXERLINECONTROLSA query{sizeof query, line.dwLineID, {0}, line.cControls, sizeof(MIXERCONTROLA),
                           controls.data()};
  ASSERT_EQ(mixerGetLineControlsA(obj(h), &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL), 0u);
  // The speakers' first control must be the volume, with a record size of 148 and the range 0 to
  // 65535.
  EXPECT_EQ(controls[0].cbStruct, 148u);
  EXPECT_EQ(controls[0].dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
  EXPECT_EQ(controls[0].Bounds.dwMinimum, 0u);
  EXPECT_EQ(controls[0].Bounds.dwMaximum, 65535u);
}

TEST_F(MixerApi, BadRequestsAreRefusedWithTheirErrors) {
  HMIXER h = open();
  LineControls speakers = controls_of(h, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
  LineControls mic = controls_of(h, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
  std::vector<DWORD> two(2), one(1);

  // 0 is what LineControls holds for a missing control, so a test that looked up a missing control
  // gets this error instead of a value.
  EXPECT_EQ(get(h, 0, two), MIXERR_INVALCONTROL);           // the id of "no control"
  EXPECT_EQ(get(h, 0xDEAD, two), MIXERR_INVALCONTROL);
  std::vector<DWORD> three(3);
  EXPECT_EQ(get(h, speakers.volume, three), MMSYSERR_INVALPARAM);
  EXPECT_EQ(get(h, mic.volume, two), MMSYSERR_INVALPARAM);  // a mono line has one channel
  // 65536 is one past the top of the range.
  EXPECT_EQ(set(h, speakers.volume, {65536, 0}), MIXERR_INVALVALUE);
  // The address of a vector is not a mixer handle.
  EXPECT_EQ(get(reinterpret_cast<HMIXER>(&two), speakers.volume, two), MMSYSERR_INVALHANDLE);

  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = 0x1234;
  EXPECT_EQ(mixerGetLineInfoA(obj(h), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
            MIXERR_INVALLINE);
  // A cbStruct smaller than the record is refused before the lookup.
  line.cbStruct = 20;
  EXPECT_EQ(mixerGetLineInfoA(obj(h), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
            MMSYSERR_INVALPARAM);

  // Asking for all controls needs room for exactly all of them.
  line.cbStruct = sizeof line;
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  ASSERT_EQ(mixerGetLineInfoA(obj(h), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE), 0u);
  MIXERCONTROLA room[8]{};
  // room has eight entries, so the buffer is large enough. It is the count, one short here and
  // zero next, that is refused.
  MIXERLINECONTROLSA query{sizeof query, line.dwLineID, {0}, line.cControls - 1, sizeof(MIXERCONTROLA), room};
  EXPECT_EQ(mixerGetLineControlsA(obj(h), &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL),
            MMSYSERR_INVALPARAM);
  query.cControls = 0;
  EXPECT_EQ(mixerGetLineControlsA(obj(h), &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL),
            MMSYSERR_INVALPARAM);

  HMIXER none = nullptr;
  // Only device 0 exists, so id 1 is a bad device.
  EXPECT_EQ(mixerOpen(&none, 1, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(mixerOpen(&none, 0, 0, 0, 0x00030000 /* a callback function */), MMSYSERR_INVALFLAG);
  EXPECT_EQ(mixerOpen(&none, 0, reinterpret_cast<DWORD_PTR>(&two), 0, CALLBACK_WINDOW),
            MMSYSERR_INVALPARAM);  // not a window
  // None of the three refused opens wrote a handle.
  EXPECT_EQ(none, nullptr);

  const int before = platform::mixer::open_handle_count();
  HMIXER closing = open(false);
  // Removing the handle from opened_ stops TearDown from closing it a third time.
  opened_.pop_back();
  EXPECT_EQ(mixerClose(closing), MMSYSERR_NOERROR);
  EXPECT_EQ(mixerClose(closing), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(platform::mixer::open_handle_count(), before);
}

// Writes go through other, but only watching has a window, so every notice names watching whatever
// handle wrote.
TEST_F(MixerApi, AWriteReachesEveryHandleAsANoticeOnlyWhenSomethingChanged) {
  HMIXER watching = open(true);
  HMIXER other = open(false);
  LineControls wave = controls_of(other, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
  LineControls mic = controls_of(other, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);

  ASSERT_EQ(set(other, wave.volume, {1000, 2000}), MMSYSERR_NOERROR);
  pump();
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].first, reinterpret_cast<WPARAM>(watching));
  EXPECT_EQ(notices()[0].second, static_cast<LPARAM>(wave.volume));
  std::vector<DWORD> both(2), one(1);
  EXPECT_EQ(get(watching, wave.volume, both), MMSYSERR_NOERROR);
  EXPECT_EQ(both, (std::vector<DWORD>{1000, 2000}));
  EXPECT_EQ(get(watching, wave.volume, one), MMSYSERR_NOERROR);
  // A one-value read of a stereo control gives the larger side: 2000 out of {1000, 2000}.
  EXPECT_EQ(one[0], 2000u);  // one value for both sides: the louder

  notices().clear();
  // The same values again change nothing and raise no notice, so only the next two writes count.
  ASSERT_EQ(set(other, wave.volume, {1000, 2000}), MMSYSERR_NOERROR);  // no change
  ASSERT_EQ(set(other, wave.mute, {5}), MMSYSERR_NOERROR);             // any non-zero mutes
  ASSERT_EQ(set(other, mic.volume, {300}), MMSYSERR_NOERROR);
  pump();
  ASSERT_EQ(notices().size(), 2u);
  EXPECT_EQ(notices()[0].second, static_cast<LPARAM>(wave.mute));
  EXPECT_EQ(notices()[1].second, static_cast<LPARAM>(mic.volume));
  EXPECT_EQ(get(watching, wave.mute, one), MMSYSERR_NOERROR);
  // The written 5 reads back as 1.
  EXPECT_EQ(one[0], 1u);
  EXPECT_EQ(get(watching, mic.volume, one), MMSYSERR_NOERROR);
  EXPECT_EQ(one[0], 300u);

  // A closed handle hears nothing more.
  notices().clear();
  mixerClose(watching);
  // watching was opened first, so it is the first entry of opened_.
  opened_.erase(opened_.begin());
  ASSERT_EQ(set(other, wave.volume, {0, 0}), MMSYSERR_NOERROR);
  pump();
  EXPECT_TRUE(notices().empty());
}

// With the ALSA mixer and a card that cannot open, the device count is 0, open fails with NODRIVER
// and leaves h untouched, and caps are refused.
TEST_F(MixerApi, TheAlsaDeviceWithoutItsCardIsNoDevice) {
  headless_->set_setting("Devices", "Mixer", "alsa");
  headless_->set_setting("Devices", "MixerCard", "hw:97");  // no such card on any machine
  EXPECT_EQ(mixerGetNumDevs(), 0u);
  HMIXER h = nullptr;
  EXPECT_EQ(mixerOpen(&h, 0, reinterpret_cast<DWORD_PTR>(probe_), 0, CALLBACK_WINDOW),
            MMSYSERR_NODRIVER);
  EXPECT_EQ(h, nullptr);
  MIXERCAPSA caps{};
  EXPECT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NODRIVER);
}

}  // namespace
