/*
 * Gives every mixer test a fresh Headless, a hidden popup probe window and helpers over device 0.
 * The probe window's procedure appends each control-change notice to a static list, but only when
 * pump dispatches what the backend has queued. open records each handle in opened_, and TearDown
 * closes them all before deleting the Headless. A test that closes a handle itself must first
 * remove it from opened_. get and set build a details block over the caller's vector, so the
 * vector's length is the channel count sent.
 */
#include "mixer/mixer_fixture.h"

namespace {

// Stores (wparam, lparam) as the test reads them, the receiving handle and the changed control id,
// and returns 0. Every other message goes to the default procedure.
LRESULT probe_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == MM_MIXM_CONTROL_CHANGE) {
    MixerFixture::notices().emplace_back(wparam, lparam);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The details block of `control`: one value a channel, held in `values`.
MIXERCONTROLDETAILS details_of(DWORD control, std::vector<DWORD>& values) {
  // cChannels comes from the vector's size, so a caller picks one value or one per channel by
  // sizing the vector. paDetails points into that vector, so it must outlive the call.
  MIXERCONTROLDETAILS d{};
  d.cbStruct = sizeof d;
  d.dwControlID = control;
  d.cChannels = static_cast<DWORD>(values.size());
  d.cbDetails = sizeof(DWORD);
  d.paDetails = values.data();
  return d;
}

}  // namespace

// A function-local static lets the free function probe_proc reach the list without a fixture
// object. SetUp clears it so notices never carry over between tests.
std::vector<std::pair<WPARAM, LPARAM>>& MixerFixture::notices() {
  static std::vector<std::pair<WPARAM, LPARAM>> list;
  return list;
}

void MixerFixture::SetUp() {
  headless_ = new Headless;
  notices().clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = probe_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MixerProbe";
  RegisterClassA(&wc);
  probe_ = CreateWindowExA(0, "MixerProbe", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  // Being in a void SetUp, a failed ASSERT ends SetUp and gtest skips the test body.
  ASSERT_NE(probe_, nullptr);
}

void MixerFixture::TearDown() {
  // Handles are closed while headless_ still exists, so the delete comes last.
  for (HMIXER h : opened_) mixerClose(h);
  opened_.clear();
  delete headless_;
  headless_ = nullptr;
}

void MixerFixture::pump() {
  // Dispatching is what runs probe_proc, so notices() stays empty until this is called.
  headless_->backend().pump([](MSG& msg) { DispatchMessageA(&msg); });
}

HMIXER MixerFixture::open(bool with_window) {
  HMIXER h = nullptr;
  const MMRESULT r = with_window ? mixerOpen(&h, 0, reinterpret_cast<DWORD_PTR>(probe_), 0,
                                             CALLBACK_WINDOW)
                                 : mixerOpen(&h, 0, 0, 0, CALLBACK_NULL);
  // EXPECT rather than ASSERT: on failure the test goes on with a null handle, and only a non-null
  // handle is recorded for closing.
  EXPECT_EQ(r, MMSYSERR_NOERROR);
  if (h) opened_.push_back(h);
  return h;
}

MMRESULT MixerFixture::get(HMIXER h, DWORD control, std::vector<DWORD>& values) {
  MIXERCONTROLDETAILS d = details_of(control, values);
  return mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(h), &d,
                                 MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
}

MMRESULT MixerFixture::set(HMIXER h, DWORD control, std::vector<DWORD> values) {
  // values is taken by copy because the details block only points at it. The local copy lives
  // until the call returns.
  MIXERCONTROLDETAILS d = details_of(control, values);
  return mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(h), &d,
                                MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

MixerFixture::LineControls MixerFixture::controls_of(HMIXER h, DWORD component) {
  LineControls out;
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = component;
  // When the line is unknown, every field stays 0, the same as "no such control".
  if (mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(h), &line,
                        MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
    return out;
  out.channels = line.cChannels;
  std::vector<MIXERCONTROLA> controls(line.cControls);
  MIXERLINECONTROLSA query{};
  query.cbStruct = sizeof query;
  query.dwLineID = line.dwLineID;
  query.cControls = line.cControls;
  query.cbmxctrl = sizeof(MIXERCONTROLA);
  query.pamxctrl = controls.data();
  EXPECT_EQ(mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(h), &query,
                                  MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL),
            MMSYSERR_NOERROR);
  // If a line listed two controls of one type, the later one's id would be kept.
  for (const MIXERCONTROLA& c : controls) {
    if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME) out.volume = c.dwControlID;
    if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE) out.mute = c.dwControlID;
    if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_LOUDNESS) out.loudness = c.dwControlID;
  }
  return out;
}
