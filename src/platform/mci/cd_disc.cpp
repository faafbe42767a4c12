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
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/layer.h"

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
  char value[1024] = "";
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
struct FileStamp {
  Stamp image;
  Stamp data;
  bool operator==(const FileStamp&) const = default;
};

Stamp stamp_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<std::uint64_t>(st.st_ino)};
}

std::mutex refused_mutex;
std::string refused_path;
FileStamp refused_stamp;

class ImageDisc final : public Disc {
 public:
  ImageDisc(std::string path, CdIo_t* cdio) : path_(std::move(path)), cdio_(cdio) {}
  ~ImageDisc() override {
    if (cdio_) cdio_destroy(cdio_);
  }

  static CdIo_t* open_image(const std::string& path, MCIERROR* error) {
    quiet_cdio();
    if (!exists(path)) {
      *error = MCIERR_FILE_NOT_FOUND;
      return nullptr;
    }
    const std::string ext = extension(path);
    std::string source = path;
    std::string data_file;  // the file that holds the sectors, when we know it
    driver_id_t driver;
    if (ext == "cue" || ext == "bin") {
      // The sheet and its data: the image reader takes the data from the file named like the
      // sheet, with the other extension.
      driver = DRIVER_BINCUE;
      std::string other = ext == "cue" ? path.substr(0, path.size() - 3) + "bin" : path.substr(0, path.size() - 3) + "cue";
      if (!exists(other)) {
        // Also upper-case extensions, as some burning programs write them.
        std::string upper = other;
        for (std::size_t i = upper.size() - 3; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
        if (!exists(upper)) {
          *error = MCIERR_FILE_NOT_FOUND;
          return nullptr;
        }
        other = upper;
      }
      if (ext == "bin") source = other;
      data_file = ext == "bin" ? path : other;
    } else if (ext == "toc") {
      driver = DRIVER_CDRDAO;
    } else if (ext == "nrg") {
      driver = DRIVER_NRG;
    } else {
      *error = MCIERR_INVALID_FILE;
      return nullptr;
    }
    // The console asks again at its ticks while an image cannot be opened; an image
    // that has not changed since it was refused is refused again without reading it (the
    // image reader also loses a little memory on some damaged sheets).
    const FileStamp stamp{stamp_of(source), data_file.empty() ? Stamp{} : stamp_of(data_file)};
    {
      std::lock_guard lock(refused_mutex);
      if (!data_file.empty() && refused_path == path && refused_stamp == stamp) {
        *error = MCIERR_INVALID_FILE;
        return nullptr;
      }
    }
    CdIo_t* cdio = cdio_open(source.c_str(), driver);
    CdToc toc;
    if (!cdio || !toc_from(cdio, &toc)) {
      if (cdio) cdio_destroy(cdio);
      std::lock_guard lock(refused_mutex);
      refused_path = path;
      refused_stamp = stamp;
      *error = MCIERR_INVALID_FILE;
      return nullptr;
    }
    return cdio;
  }

  State state() override {
    follow_setting();
    std::lock_guard lock(mutex_);
    return tray_open_ ? State::tray_open : cdio_ ? State::ready : State::no_disc;
  }
  bool changed() override {
    std::lock_guard lock(mutex_);
    return std::exchange(changed_, false);
  }
  bool read_toc(CdToc* toc) override {
    std::lock_guard lock(mutex_);
    return cdio_ && toc_from(cdio_, toc);
  }
  bool can_eject() override { return true; }

  // The tray of an image is ours: opening it takes the disc out (the image is closed, never
  // ejected: ejecting frees the image under our feet).
  bool open_tray() override {
    std::lock_guard lock(mutex_);
    if (tray_open_) return true;
    tray_open_ = true;
    changed_ = true;
    if (cdio_) cdio_destroy(cdio_);
    cdio_ = nullptr;
    return true;
  }
  // Closing it puts in the disc the setting names now: the user may have chosen another
  // image while the tray was open. A disc that cannot be opened leaves the tray empty.
  bool close_tray() override {
    std::string path = cd_setting();
    if (path.empty() || is_block_device(path)) path = path_;
    MCIERROR error = 0;
    CdIo_t* cdio = open_image(path, &error);
    std::lock_guard lock(mutex_);
    if (!tray_open_) {
      if (cdio) cdio_destroy(cdio);
      return true;
    }
    tray_open_ = false;
    changed_ = true;
    path_ = path;
    cdio_ = cdio;
    return true;
  }

  bool read(std::int32_t sector, int count, std::int16_t* samples) override {
    std::lock_guard lock(mutex_);
    if (!cdio_ || count <= 0) return false;
    // A read that runs past the end of a damaged image reports success for what it got:
    // what it did not get is silence, never the sound of the last read.
    std::memset(samples, 0, static_cast<std::size_t>(count) * cd_frames_per_sector * 2 * sizeof(std::int16_t));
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
  CdIo_t* cdio_;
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
  quiet_cdio();
  if (is_block_device(path)) return std::make_unique<DriveDisc>(path);
  CdIo_t* cdio = ImageDisc::open_image(path, error);
  if (!cdio) return nullptr;
  return std::make_unique<ImageDisc>(path, cdio);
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
  if (!setting.empty()) return open_disc_at(setting, error);
  for (const char* candidate : drive_candidates)
    if (is_block_device(candidate)) return open_disc_at(candidate, error);
  std::lock_guard lock(mutex);
  nothing_found = now;
  nothing_found_in = settings_file;
  *error = MCIERR_DEVICE_NOT_INSTALLED;
  return nullptr;
}

}  // namespace mci
