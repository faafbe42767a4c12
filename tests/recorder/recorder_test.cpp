// Deck 2 records: the Attribute dialog and its settings, standby, the record toggle and its
// face, Save, the save question at close, at exit and before another file replaces it, a failed
// save, SYNC REC and REC.INPUT.
#include "decks/recorder.h"
#include "recorder/recorder_fixture.h"

namespace {

// Control ids on the Attribute dialog. The format table below shows 1009 giving 11025 samples per
// second, 1014 giving 8 bits and 1016 giving mono.
constexpr int rate_user = 1012, user_rate_box = 1013, size_8 = 1014, mono = 1016, rate_11k = 1009;
// Where the record face is checked, relative to the wave panel. The y value is added to wave_top()
// because the panel can sit at different heights.
constexpr int record_face_x = 370, record_face_y = 90;

TEST_F(Recorder, FirstUseRecordsCdQualityAndKeepsTheChoice) {
  start();
  bool defaults_checked = false;
  new_recording([&](platform::DialogUser& u) {
    // On first use 1011, 1015 and 1017 are checked, 1009 is not, and the user rate box is empty.
    // The format table shows that this choice gives 44100 Hz, 16-bit stereo.
    defaults_checked = u.caption() == "Attribute" && u.checked(1011) && u.checked(1015) && u.checked(1017) &&
                       !u.checked(1009) && u.text(user_rate_box).empty();
    u.click(IDOK);
  });
  EXPECT_TRUE(defaults_checked);
  EXPECT_STREQ(decks().deck2.path.data(), "UNTITLED.WAV");
  EXPECT_EQ(status("samplespersec"), 44100);
  EXPECT_EQ(status("bitspersample"), 16);
  EXPECT_EQ(status("channels"), 2);
  // 44100 samples × 2 bytes × 2 channels = 176400 bytes per second, with 4-byte frames.
  EXPECT_EQ(status("bytespersec"), 176400);
  EXPECT_EQ(status("alignment"), 4);
  // The settings keep the id of each group's checked control as decimal text.
  EXPECT_EQ(h.setting("Kelvo", "SampRate"), "1011");
  EXPECT_EQ(h.setting("Kelvo", "SampSize"), "1015");
  EXPECT_EQ(h.setting("Kelvo", "Channels"), "1017");
  // New leaves deck 2 in record standby as the current wave deck. It only becomes modified once
  // recording starts.
  EXPECT_EQ(decks().record_standby, 1);
  EXPECT_EQ(decks().current_wave_deck, 2);
  EXPECT_EQ(decks().deck2.modified, 0);
}

TEST_F(Recorder, TheFormatsOfTheChoices) {
  struct Case {
    decks::RecordingFormat choice;
    int user_rate, rate, bits, channels, bytes_per_second, align;
  };
  // bytes_per_second is rate × bits / 8 × channels. For example, 32000 × 8 / 8 × 2 = 64000, with
  // 2-byte alignment. user_rate only matters in the 1012 row.
  const Case cases[] = {
      {{1011, 1015, 1017}, 0, 44100, 16, 2, 176400, 4},
      {{1009, 1014, 1016}, 0, 11025, 8, 1, 11025, 1},
      {{1010, 1015, 1016}, 0, 22050, 16, 1, 44100, 2},
      {{1012, 1014, 1017}, 32000, 32000, 8, 2, 64000, 2},
  };
  for (const Case& c : cases) {
    const auto v = decks::recording_format_values(c.choice, c.user_rate);
    EXPECT_EQ(v.samples_per_second, c.rate);
    EXPECT_EQ(v.bits_per_sample, c.bits);
    EXPECT_EQ(v.channels, c.channels);
    EXPECT_EQ(v.bytes_per_second, c.bytes_per_second);
    EXPECT_EQ(v.block_align, c.align);
  }
}

TEST_F(Recorder, TheUserDefinedRateMustLieBetween8And48KHz) {
  start();
  struct Case {
    const char* text;
    int rate;  // 0: refused
  };
  // The text is read as kHz. Leading blanks are accepted. Values just outside the 8 to 48 range,
  // an empty box and non-numbers are all refused.
  const Case cases[] = {{"22.05", 22050}, {"48", 48000}, {"8", 8000}, {" 11.025", 11025},
                        {"7.999", 0},     {"48.001", 0}, {"", 0},     {"fast", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    h.backend().message_boxes.clear();
    bool stayed_open = false;
    new_recording([&](platform::DialogUser& u) {
      u.click(rate_user);
      u.type(user_rate_box, c.text);
      u.click(IDOK);
      // A refused rate keeps the dialog open with focus back in the rate box. It is cancelled here
      // so that the next case gets a fresh dialog.
      stayed_open = u.open() && u.focused(user_rate_box);
      if (u.open()) u.click(IDCANCEL);
    });
    if (c.rate) {
      EXPECT_FALSE(stayed_open);
      EXPECT_EQ(status("samplespersec"), c.rate);
      EXPECT_TRUE(h.backend().message_boxes.empty());
    } else {
      EXPECT_TRUE(stayed_open);
      // boxes() joins caption and text, so this is one box with caption "ERROR".
      EXPECT_EQ(boxes(), std::vector<std::string>{"ERROR: Invalid Sampling Rate!"});
    }
  }
  // The box starts empty even when the setting says "User Define:".
  EXPECT_EQ(h.setting("Kelvo", "SampRate"), "1012");
  // Starts as "?" so that a script that never ran cannot pass the empty-box check.
  std::string box_text = "?";
  new_recording([&](platform::DialogUser& u) {
    box_text = u.text(user_rate_box);
    u.click(IDCANCEL);
  });
  EXPECT_EQ(box_text, "");
}

TEST_F(Recorder, NewStandbyRecordStopSave) {
  start();
  // With deck 2 holding nothing, the record command is ignored.
  command(cmd::wave_record);  // deck 2 empty: nothing
  EXPECT_EQ(decks().deck2.state, decks::stopped);
  new_recording();
  ASSERT_EQ(decks().record_standby, 1);
  command(cmd::wave_record);
  EXPECT_EQ(decks().deck2.state, decks::recording);
  EXPECT_EQ(decks().record_standby, 0);
  EXPECT_EQ(decks().deck2.modified, 1);
  // While recording, the face shows bitmap 260; once stopped it shows 171.
  EXPECT_TRUE(h.shows_bitmap(260, record_face_x, wave_top() + record_face_y));
  record_for(1000);
  command(cmd::wave_record);
  EXPECT_EQ(decks().deck2.state, decks::stopped);
  EXPECT_TRUE(h.shows_bitmap(171, record_face_x, wave_top() + record_face_y));
  // Length is in milliseconds. 1000 ms fed is 44100 frames.
  EXPECT_EQ(decks().deck2.length, 1000);

  h.backend().file_answers.push_back(media("first take.wav"));
  command(cmd::deck2_save);
  ASSERT_FALSE(h.backend().file_requests.empty());
  // The save dialog is offered the recording's current name.
  EXPECT_EQ(h.backend().file_requests.back().file_name, "UNTITLED.WAV");
  EXPECT_EQ(decks().deck2.modified, 0);
  // name_offset indexes the file name within the stored path.
  EXPECT_STREQ(decks().deck2.path.data() + decks().deck2.name_offset, "first take.wav");
  SF_INFO info{};
  const std::vector<short> data = read_wav(media("first take.wav"), &info);
  ASSERT_EQ(info.frames, 44100);
  EXPECT_EQ(info.channels, 2);
  // Every sample matches the tone from frame 0, so nothing was lost, doubled or shifted.
  EXPECT_EQ(samples_unlike_the_input(data, info.frames), 0u);
  // Saved: closing asks nothing.
  command(cmd::deck2_close);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Recorder, ClosingAnUnsavedRecordingAsksToSaveIt) {
  start();
  struct Case {
    const char* name;
    std::vector<int> answers;
    std::vector<std::string> files;  // save dialog answers; "" cancels
    int questions;
    bool saved;
  };
  // An empty file answer cancels the save dialog, and the close question then comes again. Each
  // case ends with deck 2 empty.
  const Case cases[] = {
      {"yes", {IDYES}, {"kept.wav"}, 1, true},
      {"no", {IDNO}, {}, 1, false},
      {"cancelled dialog, asked again", {IDYES, IDNO}, {""}, 2, false},
      {"cancelled dialog, then saved", {IDYES, IDYES}, {"", "kept.wav"}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed first so that the exists check reflects only this case.
    std::filesystem::remove(media("kept.wav"));
    make_recording(300);
    // Cleared so that the count and boxes()[0] refer to this close only.
    h.backend().message_boxes.clear();
    for (int a : c.answers) h.backend().message_box_answers.push_back(a);
    for (const auto& f : c.files) h.backend().file_answers.push_back(f.empty() ? "" : media(f));
    command(cmd::deck2_close);
    ASSERT_EQ(h.backend().message_boxes.size(), static_cast<std::size_t>(c.questions));
    EXPECT_EQ(boxes()[0], "Verify: UNTITLED.WAV was modified. Do you want to save it?");
    EXPECT_EQ(std::filesystem::exists(media("kept.wav")), c.saved);
    EXPECT_FALSE(decks().deck2.has_file());
    // Whatever the answer, closing leaves no working file in the recordings folder.
    EXPECT_TRUE(std::filesystem::is_empty(recordings()));
  }
}

TEST_F(Recorder, AFailedSaveIsReportedAndTheRecordingStaysUnsaved) {
  start();
  make_recording(300);
  // The folder does not exist, so the save fails.
  h.backend().file_answers.push_back(media("no/such/folder/x.wav"));
  command(cmd::deck2_save);
  ASSERT_EQ(h.backend().message_boxes.size(), 1u);
  EXPECT_EQ(h.backend().message_boxes[0].caption, "MCI Error");
  EXPECT_EQ(decks().deck2.modified, 1);
  EXPECT_STREQ(decks().deck2.path.data(), "UNTITLED.WAV");
  // In the question too: the failure is shown and the question comes again.
  h.backend().message_boxes.clear();
  // The answers are: Yes to the question, OK to the MCI error, then Yes to the repeated question.
  // That third answer's save goes to rescued.wav, giving three boxes in all.
  h.backend().message_box_answers = {IDYES, IDOK, IDYES};
  h.backend().file_answers = {media("no/such/folder/x.wav"), media("rescued.wav")};
  command(cmd::deck2_close);
  EXPECT_EQ(boxes().size(), 3u);
  EXPECT_TRUE(std::filesystem::exists(media("rescued.wav")));
}

TEST_F(Recorder, ExitAsksToSaveAndOpeningAnotherFileAsksFirst) {
  start();
  make_recording(300);
  // Another file into deck 2: the question comes before the recording is replaced.
  const std::string other = media("other.wav");
  {
    // This is one second of 44100 Hz stereo 16-bit PCM. 88200 zero samples make 44100 frames of
    // two channels.
    SF_INFO info{44100, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, 0};
    SNDFILE* f = sf_open(other.c_str(), SFM_WRITE, &info);
    std::vector<short> silence(88200, 0);
    sf_writef_short(f, silence.data(), 44100);
    sf_close(f);
  }
  h.backend().message_box_answers = {IDYES};
  // The first file answer picks the file to open. The second answers the save dialog that follows
  // Yes to the question.
  h.backend().file_answers = {other, media("before-open.wav")};
  command(cmd::deck2_open);
  EXPECT_TRUE(std::filesystem::exists(media("before-open.wav")));
  // The replaced recording was saved, and the newly opened file starts unmodified.
  EXPECT_EQ(decks().deck2.modified, 0);

  command(cmd::wave_record);  // recording into the opened file makes it modified
  record_for(200);
  h.backend().message_boxes.clear();
  h.backend().message_box_answers = {IDYES};
  h.backend().file_answers = {media("at-exit.wav")};
  // Closing the window is the exit path. The question now names the opened file.
  SendMessageA(h.window(), WM_CLOSE, 0, 0);
  ASSERT_EQ(h.backend().message_boxes.size(), 1u);
  EXPECT_EQ(boxes()[0], "Verify: other.wav was modified. Do you want to save it?");
  SF_INFO info{};
  read_wav(media("at-exit.wav"), &info);
  // The 44100 frames other.wav held, plus the 8820 frames of the 200 ms recorded into it.
  EXPECT_EQ(info.frames, 44100 + 44100 / 5);
}

TEST_F(Recorder, TheRecordFaceGoesOutWhenDeck2StopsRecordingAnyWay) {
  start();
  new_recording();
  command(cmd::wave_record);
  record_for(200);
  ASSERT_TRUE(h.shows_bitmap(260, record_face_x, wave_top() + record_face_y));
  // No discards the take, so closing stops the recording without saving.
  h.backend().message_box_answers = {IDNO};
  command(cmd::deck2_close);
  EXPECT_TRUE(h.shows_bitmap(171, record_face_x, wave_top() + record_face_y));
}

TEST_F(Recorder, WhileDeck2RecordsTheTransportDrivesDeck1) {
  start();
  new_recording();
  command(cmd::wave_record);
  // With deck 2 recording, stop and play go to deck 1. That is why deck 2 is still recording 200
  // ms later.
  command(cmd::wave_stop);
  command(cmd::wave_play);  // deck 1 holds nothing: nothing to do
  record_for(200);
  EXPECT_EQ(decks().deck2.state, decks::recording);
  EXPECT_EQ(status("position"), 200);
}

TEST_F(Recorder, SyncRecordStartsRecordingOnlyWithDeck2Current) {
  start();
  new_recording();
  // Makes deck 1 the current wave deck, so SYNC REC below leaves deck 2 stopped.
  SendMessageA(h.window(), WM_COMMAND, cmd::wave_deck1, 0);
  command(cmd::sync_record);
  EXPECT_EQ(decks().deck2.state, decks::stopped);
  SendMessageA(h.window(), WM_COMMAND, cmd::wave_deck2, 0);
  command(cmd::sync_record);
  EXPECT_EQ(decks().deck2.state, decks::recording);
  record_for(100);
  // A second SYNC REC toggles recording off after the 100 ms fed.
  command(cmd::sync_record);  // pressed again, the toggle stops it
  EXPECT_EQ(decks().deck2.state, decks::stopped);
  EXPECT_EQ(decks().deck2.length, 100);
  h.backend().message_box_answers = {IDNO};
}

TEST_F(Recorder, ASettingOutsideItsGroupRecordsAtTheDefault) {
  // "5" is no rate id, so the rate falls back to 44100, while 8-bit and mono are kept. 44100 × 1
  // byte × 1 channel gives 44100 bytes per second.
  h.set_setting("Kelvo", "SampRate", "5");
  h.set_setting("Kelvo", "SampSize", "1014");
  h.set_setting("Kelvo", "Channels", "1016");
  start();
  new_recording();
  EXPECT_EQ(status("samplespersec"), 44100);
  EXPECT_EQ(status("bytespersec"), 44100);
}

}  // namespace

// The input goes away while deck 2 records (a headset pulled out): the recording ends with what
// came before, its face goes out, and the take is kept unsaved, saveable sample for sample.
TEST_F(Recorder, ARecordingWhoseInputGoesAwayIsKeptAndSaveable) {
  start();
  new_recording();
  command(cmd::wave_record);
  record_for(600);
  // From here on, record_for still supplies samples, but the device no longer delivers them.
  output->unplug_input();
  record_for(400);  // supplied, but no longer delivered
  EXPECT_EQ(decks().deck2.state, decks::stopped);
  EXPECT_TRUE(h.shows_bitmap(171, record_face_x, wave_top() + record_face_y));
  EXPECT_EQ(decks().deck2.modified, 1);
  EXPECT_TRUE(boxes().empty());
  const long kept = status("length");
  // Only the 600 ms fed before the unplug are kept, give or take 30 ms.
  EXPECT_NEAR(kept, 600, 30);

  h.backend().file_answers.push_back(media("cut short.wav"));
  command(cmd::deck2_save);
  EXPECT_EQ(decks().deck2.modified, 0);
  SF_INFO info{};
  const std::vector<short> data = read_wav(media("cut short.wav"), &info);
  // kept × 441 / 10 converts milliseconds to frames, for example 600 ms gives 26460, with 441
  // frames (10 ms) of leeway.
  ASSERT_NEAR(info.frames, kept * 441 / 10, 441);
  EXPECT_EQ(samples_unlike_the_input(data, info.frames), 0u);

  // The input is back: the next recording records again.
  command(cmd::wave_record);
  EXPECT_EQ(decks().deck2.state, decks::recording);
  record_for(200);
  command(cmd::wave_record);
  EXPECT_GT(status("length"), kept);
}

// A recording saved into a deep folder (a path far longer than the old 128 characters) is
// saved there, whole.
TEST_F(Recorder, SavesIntoADeepFolder) {
  start();
  make_recording(300);
  std::filesystem::path deep = h.settings_folder() / "media";
  // Each component is about 34 characters, so six of them alone pass 200. The assertion below
  // guards that.
  for (int i = 0; i < 6; ++i) deep /= "a folder with a rather long name " + std::to_string(i);
  std::filesystem::create_directories(deep);
  const std::string target = (deep / "take.wav").string();
  ASSERT_GT(target.size(), 200u);
  h.backend().file_answers.push_back(target);
  command(cmd::deck2_save);
  EXPECT_EQ(decks().deck2.modified, 0);
  EXPECT_STREQ(decks().deck2.path.data(), target.c_str());
  SF_INFO info{};
  const std::size_t samples = read_wav(target, &info).size();
  // The whole stereo file was read: samples are exactly twice the frames.
  EXPECT_EQ(samples, static_cast<std::size_t>(info.frames) * 2);
  // 300 ms is 13230 frames, give or take 10 ms.
  EXPECT_NEAR(info.frames, 300 * 441 / 10, 441);
}
