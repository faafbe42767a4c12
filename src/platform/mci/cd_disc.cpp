#include "platform/mci/cd_disc.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/audio/resampler.h"
#include "platform/layer.h"
#include "platform/mci/cue_sheet.h"
#include "platform/mci/wave_content.h"

namespace mci {

namespace {

// Where Linux puts CD drives: the distribution's link first, then the SCSI CD devices. Looking
// at these few names is all a probe costs when no drive is there.
constexpr const char* drive_candidates[] = {"/dev/cdrom", "/dev/sr0", "/dev/sr1", "/dev/sr2", "/dev/sr3"};

// A drive that keeps failing one sector is given up after this many tries, so that a scratched
// disc does not stall playback for minutes.
constexpr int paranoia_retries = 3;

bool is_block_device(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string cd_setting() {
  char value[PATH_MAX] = "";
  GetPrivateProfileStringA("Devices", "CD", "", value, sizeof value, "kelvox.ini");
  return value;
}

// The disc's CD-Text titles, if it carries any, in its first language block.
void cd_text_from(CdIo_t* p, CdToc* toc) {
  cdtext_t* text = cdio_get_cdtext(p);  // owned by the CdIo_t
  if (!text) return;
  auto title = [&](track_t track) {
    const char* t = cdtext_get_const(text, CDTEXT_FIELD_TITLE, track);
    return std::string(t ? t : "");
  };
  toc->title = title(0);
  toc->track_titles.assign(1, std::string{});
  for (const CdTrack& t : toc->tracks) {
    toc->track_titles.resize(static_cast<std::size_t>(t.number) + 1);
    toc->track_titles[static_cast<std::size_t>(t.number)] = title(static_cast<track_t>(t.number));
  }
}

bool toc_from(CdIo_t* p, CdToc* toc) {
  *toc = {};
  const track_t first = cdio_get_first_track_num(p);
  const track_t count = cdio_get_num_tracks(p);
  if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 || first + count - 1 > 99)
    return false;
  toc->leadout = cdio_get_track_lsn(p, CDIO_CDROM_LEADOUT_TRACK);
  if (toc->leadout == CDIO_INVALID_LSN || toc->leadout <= 0) return false;
  for (int t = first; t < first + count; ++t) {
    CdTrack track;
    track.number = t;
    track.start = cdio_get_track_lsn(p, static_cast<track_t>(t));
    track.audio = cdio_get_track_format(p, static_cast<track_t>(t)) == TRACK_FORMAT_AUDIO;
    if (track.start == CDIO_INVALID_LSN || track.start < 0 || track.start > toc->leadout) return false;
    if (!toc->tracks.empty() && track.start < toc->tracks.back().start) return false;
    toc->tracks.push_back(track);
  }
  for (std::size_t i = 0; i < toc->tracks.size(); ++i) {
    const std::int32_t end = i + 1 < toc->tracks.size() ? toc->tracks[i + 1].start : toc->leadout;
    toc->tracks[i].sectors = end - toc->tracks[i].start;
  }
  // The media catalogue number (the disc's UPC/EAN), when the disc or the sheet has one.
  if (char* mcn = cdio_get_mcn(p)) {
    const std::string digits(mcn);
    cdio_free(mcn);
    if (digits.size() == 13 && digits.find_first_not_of("0123456789") == std::string::npos &&
        digits != std::string(13, '0'))
      toc->catalog = digits;
  }
  cd_text_from(p, toc);
  return true;
}

// ---- a disc image ---------------------------------------------------------------------------

// Enough of a file's state to tell that it changed.
struct Stamp {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::uint64_t inode = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp stamp_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<std::uint64_t>(st.st_ino)};
}

// A file that can be opened without waiting: a regular file. A pipe (or a device) named as
// part of an image would hold whoever opens it until something writes to it.
bool is_regular(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool read_text(const std::string& path, std::string* text) {
  // Sheets are small; a file that claims to be a big one is no sheet.
  constexpr std::size_t largest_sheet = 1 << 20;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > largest_sheet) {
    ::close(fd);
    return false;
  }
  text->assign(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < text->size()) {
    const ssize_t n = ::read(fd, text->data() + got, text->size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text->resize(got);
  return true;
}

// What an image holds: its table of contents and its sectors.
class Medium {
 public:
  virtual ~Medium() = default;
  virtual bool read_toc(CdToc* toc) = 0;
  // As Disc::read; called under the disc's lock.
  virtual bool read(std::int32_t sector, int count, std::int16_t* samples) = 0;
};

// .toc and .nrg images, read by libcdio.
class CdioMedium final : public Medium {
 public:
  explicit CdioMedium(CdIo_t* cdio) : cdio_(cdio) {}
  ~CdioMedium() override { cdio_destroy(cdio_); }
  bool read_toc(CdToc* toc) override { return toc_from(cdio_, toc); }
  bool read(std::int32_t sector, int count, std::int16_t* samples) override {
    if (cdio_read_audio_sectors(cdio_, samples, sector, static_cast<std::uint32_t>(count)) != DRIVER_OP_SUCCESS)
      return false;
    // Audio sectors are stored little-endian.
    auto* bytes = reinterpret_cast<std::uint8_t*>(samples);
    const std::size_t n = static_cast<std::size_t>(count) * cd_frames_per_sector * 2;
    for (std::size_t i = 0; i < n; ++i)
      samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return true;
  }

 private:
  CdIo_t* cdio_;
};

// A disc laid out by a cue sheet: raw sector files, or sound files (an album rip) read through
// the sound-file reader a block at a time, at 44100 Hz (files at other rates converted).
class CueMedium final : public Medium {
 public:
  CueMedium(CueSheet sheet, CueLayout layout, std::vector<std::shared_ptr<SoundFile>> sounds, std::vector<int> raws,
            std::vector<std::int64_t> raw_sizes)
      : sheet_(std::move(sheet)), layout_(std::move(layout)), sounds_(std::move(sounds)), raws_(std::move(raws)),
        raw_sizes_(std::move(raw_sizes)), converters_(sheet_.files.size()) {}
  ~CueMedium() override {
    for (int fd : raws_)
      if (fd >= 0) ::close(fd);
  }

  bool read_toc(CdToc* toc) override {
    *toc = {};
    for (std::size_t k = 0; k < sheet_.tracks.size(); ++k) {
      CdTrack t;
      t.number = sheet_.tracks[k].number;
      t.start = static_cast<std::int32_t>(layout_.starts[k]);
      t.audio = sheet_.tracks[k].audio;
      const std::int64_t end = k + 1 < sheet_.tracks.size() ? layout_.starts[k + 1] : layout_.leadout;
      t.sectors = static_cast<std::int32_t>(end - layout_.starts[k]);
      toc->tracks.push_back(t);
    }
    toc->leadout = static_cast<std::int32_t>(layout_.leadout);
    toc->catalog = sheet_.catalog;
    toc->title = sheet_.title;
    toc->track_titles.assign(1, std::string{});
    for (const CueTrack& t : sheet_.tracks) {
      toc->track_titles.resize(static_cast<std::size_t>(t.number) + 1);
      toc->track_titles[static_cast<std::size_t>(t.number)] = t.title;
    }
    return true;
  }

  bool read(std::int32_t sector, int count, std::int16_t* samples) override {
    std::int64_t at = sector;
    const std::int64_t end = std::int64_t{sector} + count;
    if (sector < 0 || end > layout_.leadout) return false;
    std::int16_t* out = samples;
    while (at < end) {
      const CuePiece& p = piece_at(at);
      const std::int64_t n = std::min(end, p.start + p.sectors) - at;
      const std::size_t values = static_cast<std::size_t>(n) * cd_frames_per_sector * 2;
      if (p.file < 0) {
        std::fill_n(out, values, std::int16_t{0});
      } else if (!read_piece(p, at - p.start, n, out)) {
        return false;
      }
      out += values;
      at += n;
    }
    return true;
  }

 private:
  const CuePiece& piece_at(std::int64_t sector) const {
    auto it = std::upper_bound(layout_.pieces.begin(), layout_.pieces.end(), sector,
                               [](std::int64_t s, const CuePiece& p) { return s < p.start; });
    return *(it - 1);
  }

  bool read_piece(const CuePiece& p, std::int64_t into, std::int64_t sectors, std::int16_t* out) {
    const std::size_t f = static_cast<std::size_t>(p.file);
    const std::size_t values = static_cast<std::size_t>(sectors) * cd_frames_per_sector * 2;
    if (sheet_.files[f].binary) {
      // Raw sectors; only audio sectors are read (2352 bytes), what the file lacks is silence.
      std::fill_n(out, values, std::int16_t{0});
      if (p.sector_bytes != 2352) return false;
      const off_t offset = static_cast<off_t>(p.byte_offset + into * 2352);
      const ssize_t got = ::pread(raws_[f], out, values * 2, offset);
      // Less than the file held when it was opened: it was cut short under the player.
      const std::int64_t expected = std::clamp<std::int64_t>(raw_sizes_[f] - offset, 0, static_cast<std::int64_t>(values * 2));
      if (got < expected) return false;
      auto* bytes = reinterpret_cast<std::uint8_t*>(out);
      const bool big = sheet_.files[f].big_endian;
      for (std::size_t i = 0; i < values; ++i)
        out[i] = static_cast<std::int16_t>(big ? bytes[2 * i] << 8 | bytes[2 * i + 1] : bytes[2 * i] | bytes[2 * i + 1] << 8);
      return true;
    }
    SoundFile& file = *sounds_[f];
    const int channels = file.info().channels;
    const int rate = file.info().samplerate;
    const std::int64_t first = (p.at + into) * cd_frames_per_sector;  // CD frames into the file
    const std::size_t frames = static_cast<std::size_t>(sectors) * cd_frames_per_sector;
    stereo_.assign(frames * 2, 0.0f);
    if (rate == cd_rate) {
      block_.resize(frames * static_cast<std::size_t>(channels));
      const sf_count_t got = file.read_float(first, block_.data(), static_cast<sf_count_t>(frames));
      // A file shorter than its last sector (a rip not cut at sectors) ends in silence.
      audio::map_channels(block_.data(), channels, stereo_.data(), 2, static_cast<std::size_t>(std::max<sf_count_t>(got, 0)));
    } else {
      convert(f, file, first, frames);
    }
    for (std::size_t i = 0; i < frames * 2; ++i)
      out[i] = static_cast<std::int16_t>(std::clamp(std::lround(stereo_[i] * 32768.0f), -32768L, 32767L));
    return true;
  }

  // A file at another rate: converted to 44100 Hz as it is read; reads that follow one another
  // go on with the same converter, a jump starts a new one at the frame of the file it asks for.
  struct Converter {
    std::unique_ptr<audio::Resampler> resampler;
    std::int64_t next = -1;     // the CD frame it gives next
    sf_count_t file_at = 0;     // the file's next frame to feed it
    bool flushed = false;
    std::vector<float> held;    // output made and not yet asked for
  };

  void convert(std::size_t f, SoundFile& file, std::int64_t first, std::size_t frames) {
    Converter& c = converters_[f];
    const int rate = file.info().samplerate;
    const int channels = file.info().channels;
    if (!c.resampler || c.next != first) {
      c.resampler = std::make_unique<audio::Resampler>(rate, cd_rate, 2);
      c.file_at = static_cast<sf_count_t>(first * rate / cd_rate);
      c.next = first;
      c.flushed = false;
      c.held.clear();
    }
    constexpr std::size_t feed = 4096;
    std::size_t have = 0;
    std::vector<float> made((feed * cd_rate / static_cast<std::size_t>(rate) + 256) * 2);
    while (have < frames) {
      if (!c.held.empty()) {
        const std::size_t take = std::min(frames - have, c.held.size() / 2);
        std::copy_n(c.held.begin(), take * 2, stereo_.begin() + static_cast<std::ptrdiff_t>(have * 2));
        c.held.erase(c.held.begin(), c.held.begin() + static_cast<std::ptrdiff_t>(take * 2));
        have += take;
        continue;
      }
      if (c.flushed) break;
      block_.resize(feed * static_cast<std::size_t>(channels));
      const sf_count_t got = file.read_float(c.file_at, block_.data(), static_cast<sf_count_t>(feed));
      std::size_t out_frames = 0;
      if (got <= 0) {
        c.resampler->process(nullptr, 0, made.data(), made.size() / 2, &out_frames);
        c.flushed = true;
      } else {
        c.file_at += got;
        feed_stereo_.resize(static_cast<std::size_t>(got) * 2);
        audio::map_channels(block_.data(), channels, feed_stereo_.data(), 2, static_cast<std::size_t>(got));
        std::size_t used = 0;
        while (used < static_cast<std::size_t>(got)) {
          std::size_t part = 0;
          used += c.resampler->process(&feed_stereo_[used * 2], static_cast<std::size_t>(got) - used, made.data(),
                                       made.size() / 2, &part);
          c.held.insert(c.held.end(), made.begin(), made.begin() + static_cast<std::ptrdiff_t>(part * 2));
          out_frames = 0;
          if (part == 0 && used < static_cast<std::size_t>(got)) break;
        }
      }
      c.held.insert(c.held.end(), made.begin(), made.begin() + static_cast<std::ptrdiff_t>(out_frames * 2));
    }
    c.next = first + static_cast<std::int64_t>(frames);
  }

  CueSheet sheet_;
  CueLayout layout_;
  std::vector<std::shared_ptr<SoundFile>> sounds_;  // by file; null for raw ones
  std::vector<int> raws_;                           // descriptors of raw files; -1 for sound files
  std::vector<std::int64_t> raw_sizes_;             // their sizes when opened
  std::vector<Converter> converters_;
  std::vector<float> block_, stereo_, feed_stereo_;
};

// Why an image was refused, for the person who named it.
struct Refusal {
  MCIERROR error = 0;
  std::string text;
};

// Opens a cue sheet's disc: the sheet is read and checked here, then every file it names must
// be a regular file that can be read.
std::unique_ptr<Medium> open_cue(const std::string& path, std::vector<std::string>* files, Refusal* why) {
  const std::string sheet_name = name_of(path);
  std::string text;
  if (!read_text(path, &text)) {
    *why = {MCIERR_FILE_READ, "The disc image \"" + sheet_name + "\" cannot be read."};
    return nullptr;
  }
  CueSheet sheet;
  std::string problem;
  if (!parse_cue(text, folder_of(path), &sheet, &problem)) {
    *why = {MCIERR_INVALID_FILE, "The cue sheet \"" + sheet_name + "\" is not valid (" + problem + ")."};
    return nullptr;
  }
  // A sheet whose one raw file is not there reads the file named like the sheet, as images
  // have always been found.
  if (sheet.files.size() == 1 && sheet.files[0].binary && !exists(sheet.files[0].path)) {
    for (const char* ext : {"bin", "BIN"}) {
      const std::string other = path.substr(0, path.size() - 3) + ext;
      if (exists(other)) {
        sheet.files[0].path = other;
        break;
      }
    }
  }
  for (const CueFile& f : sheet.files) files->push_back(f.path);
  std::vector<std::shared_ptr<SoundFile>> sounds(sheet.files.size());
  std::vector<int> raws(sheet.files.size(), -1);
  std::vector<std::int64_t> lengths(sheet.files.size(), 0);
  auto close_raws = [&] {
    for (int fd : raws)
      if (fd >= 0) ::close(fd);
  };
  for (std::size_t i = 0; i < sheet.files.size(); ++i) {
    const CueFile& f = sheet.files[i];
    struct stat st {};
    if (::stat(f.path.c_str(), &st) != 0) {
      close_raws();
      *why = {MCIERR_FILE_NOT_FOUND, "The disc image \"" + sheet_name + "\" names \"" + f.name + "\", which cannot be found."};
      return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
      close_raws();
      *why = {MCIERR_INVALID_FILE, "The disc image \"" + sheet_name + "\" names \"" + f.name + "\", which is not a file."};
      return nullptr;
    }
    if (f.binary) {
      raws[i] = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      lengths[i] = st.st_size;
      if (raws[i] < 0) {
        close_raws();
        *why = {MCIERR_FILE_READ, "The disc image \"" + sheet_name + "\" names \"" + f.name + "\", which cannot be read."};
        return nullptr;
      }
      continue;
    }
    MCIERROR e = 0;
    sounds[i] = SoundFile::open(f.path, false, &e);
    if (!sounds[i]) {
      close_raws();
      *why = {e ? e : MCIERR_INVALID_FILE,
              "The disc image \"" + sheet_name + "\" names \"" + f.name + "\", which is not a sound file that can be played."};
      return nullptr;
    }
    const SF_INFO& info = sounds[i]->info();
    lengths[i] = static_cast<std::int64_t>(info.frames) * cd_rate / info.samplerate;
  }
  CueLayout layout;
  if (!lay_out(sheet, lengths, &layout, &problem)) {
    close_raws();
    *why = {MCIERR_INVALID_FILE, "The cue sheet \"" + sheet_name + "\" does not fit its files (" + problem + ")."};
    return nullptr;
  }
  return std::make_unique<CueMedium>(std::move(sheet), std::move(layout), std::move(sounds), std::move(raws),
                                     std::move(lengths));
}

// The data files a .toc names (FILE, AUDIOFILE, DATAFILE "name"), which the image reader opens.
std::vector<std::string> toc_files(const std::string& path) {
  std::vector<std::string> files;
  std::string text;
  if (!read_text(path, &text)) return files;
  for (const char* keyword : {"FILE", "AUDIOFILE", "DATAFILE"}) {
    const std::string k = keyword;
    for (std::size_t at = text.find(k); at != std::string::npos; at = text.find(k, at + 1)) {
      if (at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1]))) continue;
      std::size_t q = at + k.size();
      while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
      if (q >= text.size() || text[q] != '"') continue;
      const std::size_t close = text.find('"', q + 1);
      if (close == std::string::npos) continue;
      const std::string name = text.substr(q + 1, close - q - 1);
      files.push_back(name.empty() || name[0] == '/' ? name : folder_of(path) + "/" + name);
    }
  }
  return files;
}

struct FileStamp {
  Stamp image;
  std::vector<Stamp> data;
  bool operator==(const FileStamp&) const = default;
};

std::mutex refused_mutex;
bool refused = false;
std::string refused_path;
std::vector<std::string> refused_files;
FileStamp refused_stamp;
Refusal refused_why;
// The refusal last shown to the user, so that it is shown once.
std::string shown_path;
FileStamp shown_stamp;

FileStamp stamp_files(const std::string& path, const std::vector<std::string>& files) {
  FileStamp s{stamp_of(path), {}};
  for (const std::string& f : files) s.data.push_back(stamp_of(f));
  return s;
}

// Shows why the disc named in the settings was refused, once for each change of the files,
// from the message loop (never inside the command that opened it).
void tell_refusal(const std::string& path, const Refusal& why) {
  if (why.text.empty()) return;
  {
    std::lock_guard lock(refused_mutex);
    if (shown_path == path && shown_stamp == refused_stamp) return;
    shown_path = path;
    shown_stamp = refused_stamp;
  }
  static std::mutex pending_mutex;
  static std::string* pending = new std::string;  // kept for the run: read by the timer below
  {
    std::lock_guard lock(pending_mutex);
    *pending = why.text;
  }
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    std::string text;
    {
      std::lock_guard lock(pending_mutex);
      text = std::exchange(*pending, std::string{});
    }
    if (!text.empty()) MessageBoxA(nullptr, text.c_str(), "MCI Error", MB_OK | MB_ICONEXCLAMATION);
  });
}

std::unique_ptr<Medium> open_in_time(const std::string& path, MCIERROR* error, Refusal* why);

class ImageDisc final : public Disc {
 public:
  ImageDisc(std::string path, std::unique_ptr<Medium> medium) : path_(std::move(path)), medium_(std::move(medium)) {}

  static std::unique_ptr<Medium> open_image(const std::string& path, MCIERROR* error, Refusal* why = nullptr) {
    quiet_cdio();
    Refusal local;
    if (!why) why = &local;
    *why = {};
    if (!exists(path)) {
      *error = MCIERR_FILE_NOT_FOUND;
      *why = {MCIERR_FILE_NOT_FOUND, "The disc image \"" + path + "\" cannot be found."};
      return nullptr;
    }
    if (!is_regular(path)) {
      *error = MCIERR_INVALID_FILE;
      *why = {MCIERR_INVALID_FILE, "\"" + path + "\" is neither a disc image nor a CD drive."};
      return nullptr;
    }
    const std::string ext = extension(path);
    std::string sheet = path;
    if (ext == "bin") {
      // A raw image is named by its sheet, beside it under the same name.
      sheet = path.substr(0, path.size() - 3) + "cue";
      if (!exists(sheet)) sheet = path.substr(0, path.size() - 3) + "CUE";
    }
    std::vector<std::string> files;
    if (ext == "cue" || ext == "bin") {
      files.push_back(path);  // a sheet's files are stamped as they are read
    } else if (ext == "toc" || ext == "nrg") {
      if (ext == "toc") files = toc_files(path);
    } else {
      *error = MCIERR_INVALID_FILE;
      return nullptr;
    }
    // The console asks again at its ticks while an image cannot be opened; an image whose
    // files have not changed since it was refused is refused again without reading it.
    {
      std::lock_guard lock(refused_mutex);
      if (refused && refused_path == path) {
        if (refused_stamp == stamp_files(sheet, refused_files)) {
          *error = refused_why.error ? refused_why.error : MCIERR_INVALID_FILE;
          *why = refused_why;
          return nullptr;
        }
      }
    }
    std::unique_ptr<Medium> medium;
    if (ext == "cue" || ext == "bin") {
      files.clear();
      medium = open_cue(sheet, &files, why);
      if (!medium && !why->error) why->error = MCIERR_INVALID_FILE;
    } else {
      for (const std::string& f : files)
        if (!is_regular(f)) {
          *why = {exists(f) ? MCIERR_INVALID_FILE : MCIERR_FILE_NOT_FOUND,
                  "The disc image \"" + name_of(path) + "\" names \"" + name_of(f) + "\", which " +
                      (exists(f) ? "is not a file." : "cannot be found.")};
          break;
        }
      if (!why->error) {
        CdIo_t* cdio = cdio_open(path.c_str(), ext == "toc" ? DRIVER_CDRDAO : DRIVER_NRG);
        CdToc toc;
        if (cdio && toc_from(cdio, &toc)) {
          medium = std::make_unique<CdioMedium>(cdio);
        } else {
          if (cdio) cdio_destroy(cdio);
          *why = {MCIERR_INVALID_FILE, "The disc image \"" + name_of(path) + "\" cannot be read as a disc."};
        }
      }
    }
    if (!medium) {
      std::lock_guard lock(refused_mutex);
      refused = true;
      refused_path = path;
      refused_files = files;
      refused_stamp = stamp_files(sheet, files);
      refused_why = *why;
      *error = why->error;
      return nullptr;
    }
    return medium;
  }

  State state() override {
    follow_setting();
    std::lock_guard lock(mutex_);
    return tray_open_ ? State::tray_open : medium_ ? State::ready : State::no_disc;
  }
  bool changed() override {
    std::lock_guard lock(mutex_);
    return std::exchange(changed_, false);
  }
  bool read_toc(CdToc* toc) override {
    std::lock_guard lock(mutex_);
    return medium_ && medium_->read_toc(toc);
  }
  bool can_eject() override { return true; }

  // The tray of an image is ours: opening it takes the disc out (the image is closed, never
  // ejected: ejecting frees the image under our feet).
  bool open_tray() override {
    std::lock_guard lock(mutex_);
    if (tray_open_) return true;
    tray_open_ = true;
    changed_ = true;
    medium_.reset();
    return true;
  }
  // Closing it puts in the disc the setting names now: the user may have chosen another
  // image while the tray was open. A disc that cannot be opened leaves the tray empty.
  bool close_tray() override {
    std::string path = cd_setting();
    if (path.empty() || is_block_device(path)) path = path_;
    MCIERROR error = 0;
    Refusal why;
    std::unique_ptr<Medium> medium = open_in_time(path, &error, &why);
    if (!medium) tell_refusal(path, why);
    std::lock_guard lock(mutex_);
    if (!tray_open_) return true;
    tray_open_ = false;
    changed_ = true;
    path_ = path;
    medium_ = std::move(medium);
    return true;
  }

  bool read(std::int32_t sector, int count, std::int16_t* samples) override {
    std::lock_guard lock(mutex_);
    if (!medium_ || count <= 0) return false;
    // A read that runs past the end of a damaged image reports success for what it got:
    // what it did not get is silence, never the sound of the last read.
    std::memset(samples, 0, static_cast<std::size_t>(count) * cd_frames_per_sector * 2 * sizeof(std::int16_t));
    return medium_->read(sector, count, samples);
  }

 private:
  // Naming another image in the settings changes the disc as a person changes a disc in a
  // drive: the tray is open for a moment, so that the player sees the disc go, and then
  // closes on the image now named. Only a changed settings file is read again.
  void follow_setting() {
    const Stamp settings = stamp_of(platform::settings_folder() + "/kelvox.ini");
    if (settings != settings_stamp_) {
      settings_stamp_ = settings;
      const std::string named = cd_setting();
      bool other;
      {
        std::lock_guard lock(mutex_);
        other = !named.empty() && named != path_ && !is_block_device(named) && !tray_open_;
      }
      if (other) {
        open_tray();
        swapping_ = true;
        swapping_since_ = GetTickCount();
      }
    }
    if (swapping_ && GetTickCount() - swapping_since_ >= swap_ms) {
      swapping_ = false;
      close_tray();
    }
  }

  // How long the tray of an image stays open while the image is changed: longer than one
  // tick of the console, so that it sees the door open.
  static constexpr DWORD swap_ms = 400;

  std::mutex mutex_;
  std::string path_;
  std::unique_ptr<Medium> medium_;
  bool tray_open_ = false;
  bool changed_ = false;
  Stamp settings_stamp_ = stamp_of(platform::settings_folder() + "/kelvox.ini");
  bool swapping_ = false;
  DWORD swapping_since_ = 0;
};

// ---- a drive --------------------------------------------------------------------------------

thread_local int paranoia_errors = 0;

void count_read_errors(long, paranoia_cb_mode_t mode) {
  if (mode == PARANOIA_CB_READERR) ++paranoia_errors;
}

class DriveDisc final : public Disc {
 public:
  explicit DriveDisc(std::string device) : device_(std::move(device)) {
    cdio_drive_read_cap_t read_caps = 0;
    cdio_drive_write_cap_t write_caps = 0;
    cdio_drive_misc_cap_t misc = 0;
    cdio_get_drive_cap_dev(device_.c_str(), &read_caps, &write_caps, &misc);
    // A drive that will not say is taken to have a tray: trying costs nothing.
    can_eject_ = (misc & CDIO_DRIVE_CAP_MISC_EJECT) || (misc & (CDIO_DRIVE_CAP_UNKNOWN | CDIO_DRIVE_CAP_ERROR)) || misc == 0;
  }
  ~DriveDisc() override { close_handles(); }

  // The kernel's idea of the drive, without touching the disc: opening a CD device without
  // blocking neither spins it up nor locks its tray.
  State state() override {
    const int fd = ::open(device_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return State::no_disc;
    const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    if (::ioctl(fd, CDROM_MEDIA_CHANGED, CDSL_CURRENT) == 1) changed_flag_ = true;
    ::close(fd);
    switch (status) {
      case CDS_DISC_OK: return State::ready;
      case CDS_TRAY_OPEN: return State::tray_open;
      default: return State::no_disc;
    }
  }
  bool changed() override { return changed_flag_.exchange(false); }

  bool read_toc(CdToc* toc) override {
    std::lock_guard lock(mutex_);
    close_handles();
    cdio_ = cdio_open(device_.c_str(), DRIVER_DEVICE);
    return cdio_ && toc_from(cdio_, toc);
  }
  bool can_eject() override { return can_eject_; }
  bool spins() const override { return true; }
  bool open_tray() override {
    std::lock_guard lock(mutex_);
    close_handles();
    return cdio_eject_media_drive(device_.c_str()) == DRIVER_OP_SUCCESS;
  }
  bool close_tray() override { return cdio_close_tray(device_.c_str(), nullptr) == DRIVER_OP_SUCCESS; }

  // Through paranoia, which reads overlapping stretches and puts them together again, so a
  // drive's jitter and small read errors do not reach the sound.
  bool read(std::int32_t sector, int count, std::int16_t* samples) override {
    std::lock_guard lock(mutex_);
    if (!cdio_) return false;
    if (!paranoia_) {
      drive_ = cdio_cddap_identify_cdio(cdio_, CDDA_MESSAGE_FORGETIT, nullptr);
      if (!drive_ || cdio_cddap_open(drive_) != 0) return false;
      paranoia_ = cdio_paranoia_init(drive_);
      if (!paranoia_) return false;
      cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
      next_ = -1;
    }
    if (sector != next_) cdio_paranoia_seek(paranoia_, sector, SEEK_SET);
    for (int i = 0; i < count; ++i) {
      paranoia_errors = 0;
      const std::int16_t* data = cdio_paranoia_read_limited(paranoia_, count_read_errors, paranoia_retries);
      // A disc taken out while playing gives read errors; a scratch gives a few that
      // paranoia puts right.
      if (!data || (paranoia_errors > 0 && state() != State::ready)) {
        next_ = -1;
        return false;
      }
      std::memcpy(samples + static_cast<std::size_t>(i) * cd_frames_per_sector * 2, data,
                  cd_frames_per_sector * 2 * sizeof(std::int16_t));
    }
    next_ = sector + count;
    return true;
  }

 private:
  void close_handles() {
    if (paranoia_) cdio_paranoia_free(paranoia_);
    if (drive_) cdio_cddap_close_no_free_cdio(drive_);
    if (cdio_) cdio_destroy(cdio_);
    paranoia_ = nullptr;
    drive_ = nullptr;
    cdio_ = nullptr;
  }

  const std::string device_;
  bool can_eject_ = true;
  std::atomic<bool> changed_flag_{false};
  std::mutex mutex_;
  CdIo_t* cdio_ = nullptr;
  cdrom_drive_t* drive_ = nullptr;
  cdrom_paranoia_t* paranoia_ = nullptr;
  std::int32_t next_ = -1;
};

// Opens an image on a worker that is given a few seconds: a file on a network mount that hangs
// must not hold the console's thread (its window would never come up). A path whose opening
// still hangs is refused at once until that opening ends.
std::unique_ptr<Medium> open_in_time(const std::string& path, MCIERROR* error, Refusal* why) {
  constexpr auto limit = std::chrono::seconds(3);
  struct Job {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    std::unique_ptr<Medium> medium;
    MCIERROR error = 0;
    Refusal why;
  };
  static std::mutex hanging_mutex;
  static std::vector<std::string>* hanging = new std::vector<std::string>;  // for the run
  {
    std::lock_guard lock(hanging_mutex);
    if (std::find(hanging->begin(), hanging->end(), path) != hanging->end()) {
      *error = MCIERR_DEVICE_NOT_READY;
      *why = {MCIERR_DEVICE_NOT_READY, "The disc image \"" + path + "\" does not answer."};
      return nullptr;
    }
  }
  auto job = std::make_shared<Job>();
  std::thread([job, path] {
    MCIERROR e = 0;
    Refusal r;
    std::unique_ptr<Medium> m = ImageDisc::open_image(path, &e, &r);
    std::lock_guard lock(job->mutex);
    job->medium = std::move(m);
    job->error = e;
    job->why = std::move(r);
    job->done = true;
    job->done_cv.notify_all();
    std::lock_guard hl(hanging_mutex);
    std::erase(*hanging, path);
  }).detach();
  std::unique_lock lock(job->mutex);
  if (!job->done_cv.wait_for(lock, limit, [&] { return job->done; })) {
    std::lock_guard hl(hanging_mutex);
    hanging->push_back(path);
    *error = MCIERR_DEVICE_NOT_READY;
    *why = {MCIERR_DEVICE_NOT_READY, "The disc image \"" + path + "\" does not answer."};
    return nullptr;
  }
  *error = job->error;
  *why = job->why;
  return std::move(job->medium);
}

// A drive's device, or an image. Anything else (a pipe, a character device, a folder) is
// refused before it is opened.
std::unique_ptr<Disc> open_disc_telling(const std::string& path, MCIERROR* error, Refusal* why) {
  quiet_cdio();
  if (is_block_device(path)) return std::make_unique<DriveDisc>(path);
  std::unique_ptr<Medium> medium = open_in_time(path, error, why);
  if (!medium) return nullptr;
  return std::make_unique<ImageDisc>(path, std::move(medium));
}

}  // namespace

const CdTrack* CdToc::track_at(std::int32_t sector) const {
  const CdTrack* found = tracks.empty() ? nullptr : &tracks.front();
  for (const CdTrack& t : tracks)
    if (t.start <= sector) found = &t;
  return found;
}

void quiet_cdio() {
  static std::once_flag once;
  std::call_once(once, [] { cdio_log_set_handler([](cdio_log_level_t, const char*) {}); });
}

std::unique_ptr<Disc> open_disc_at(const std::string& path, MCIERROR* error) {
  Refusal why;
  return open_disc_telling(path, error, &why);
}

std::unique_ptr<Disc> open_disc(MCIERROR* error) {
  // The console asks again after every message to its window while there is no disc (a pointer
  // passing over it is one). Where neither the settings file nor the device folder changed
  // since the last search found nothing, nothing can be found now.
  static std::mutex mutex;
  static std::optional<std::pair<Stamp, Stamp>> nothing_found;
  static std::string nothing_found_in;
  const std::string settings_file = platform::settings_folder() + "/kelvox.ini";
  const std::pair<Stamp, Stamp> now{stamp_of(settings_file), stamp_of("/dev")};
  {
    std::lock_guard lock(mutex);
    if (nothing_found && *nothing_found == now && nothing_found_in == settings_file) {
      *error = MCIERR_DEVICE_NOT_INSTALLED;
      return nullptr;
    }
  }
  const std::string setting = cd_setting();
  if (!setting.empty()) {
    Refusal why;
    std::unique_ptr<Disc> disc = open_disc_telling(setting, error, &why);
    if (!disc) tell_refusal(setting, why);
    return disc;
  }
  for (const char* candidate : drive_candidates)
    if (is_block_device(candidate)) return open_disc_at(candidate, error);
  std::lock_guard lock(mutex);
  nothing_found = now;
  nothing_found_in = settings_file;
  *error = MCIERR_DEVICE_NOT_INSTALLED;
  return nullptr;
}

}  // namespace mci
