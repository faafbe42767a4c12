/*
 * Presents pieces of sound files, read through libsndfile, as one continuous run of frames, and
 * writes WAV files so that they replace their target only when complete. SoundFile opens the
 * descriptor itself, rejects headers out of range and remembers its read cursor so that
 * consecutive reads skip the seek. WaveContent keeps an ordered list of pieces (file, first frame,
 * frame count) whose counts always sum to `length_`; insert, erase and append keep that sum, and
 * reads walk the list, handing each part to the piece's SoundFile. AtomicWav is used as begin, any
 * number of writes, then commit, or abandon, which its destructor also runs.
 */
#include "platform/mci/wave_content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/layer.h"

namespace mci {

namespace {

// Anything outside these is not a sound file we would play: a damaged or made-up header.
constexpr int max_channels = 32;
// Sample rates outside 1000 to 768000 Hz are treated as a damaged header.
constexpr int min_rate = 1000;
constexpr int max_rate = 768000;

}  // namespace

int WaveFormat::sndfile_subformat() const {
  // Floating samples map to double at 64 bits and to float otherwise; for PCM, bit depths other
  // than 8, 24 and 32 all map to 16-bit.
  if (floating) return bits == 64 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT;
  switch (bits) {
    case 8: return SF_FORMAT_PCM_U8;  // 8-bit WAV is unsigned
    case 24: return SF_FORMAT_PCM_24;
    case 32: return SF_FORMAT_PCM_32;
    default: return SF_FORMAT_PCM_16;
  }
}

std::shared_ptr<SoundFile> SoundFile::open(const std::string& path, bool temporary, MCIERROR* error) {
  // Opened here, not by name in the sound-file library, which takes only shorter paths than
  // the system does. O_NONBLOCK so that a pipe in the file's place cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // A missing file, or a path through a non-folder, is "not found"; an overlong name has its own
  // error; anything else is a read failure.
  if (fd < 0) {
    *error = errno == ENOENT || errno == ENOTDIR ? MCIERR_FILE_NOT_FOUND
             : errno == ENAMETOOLONG             ? MCIERR_PATH_TOO_LONG
                                                 : MCIERR_FILE_READ;
    return nullptr;
  }
  struct stat st {};
  // A folder, a pipe or a device is no sound file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    ::close(fd);
    *error = MCIERR_INVALID_FILE;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The constructor is private, so make_shared cannot be used here.
  auto f = std::shared_ptr<SoundFile>(new SoundFile);
  f->path_ = path;
  f->temporary_ = temporary;
  // The library closes the descriptor with the file, and at once when it cannot open it.
  f->file_ = sf_open_fd(fd, SFM_READ, &f->info_, SF_TRUE);
  const SF_INFO& i = f->info_;
  // On refusal `f` is destroyed, and its destructor closes `file_` if the library did open it.
  if (!f->file_ || i.channels < 1 || i.channels > max_channels || i.samplerate < min_rate ||
      i.samplerate > max_rate || i.frames < 0 || !i.seekable) {
    *error = MCIERR_INVALID_FILE;
    return nullptr;
  }
  // After the open, libsndfile stands at frame 0, so a first read from 0 needs no seek.
  f->cursor_ = 0;
  return f;
}

SoundFile::~SoundFile() {
  if (file_) sf_close(file_);
  // A recording not yet saved outlives a session that ends (a logout, a signal): the next start
  // offers it back.
  if (temporary_ && !platform::session_ending()) ::unlink(path_.c_str());
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

// Consecutive reads (`at` equal to the cursor) skip sf_seek altogether.
bool SoundFile::seek(sf_count_t at) {
  if (at == cursor_) return true;
  if (sf_seek(file_, at, SEEK_SET) != at) return false;
  cursor_ = at;
  return true;
}

sf_count_t SoundFile::read_float(sf_count_t at, float* out, sf_count_t frames) {
  if (!seek(at)) return 0;
  // A negative return from libsndfile counts as 0 frames, and the cursor moves by what was
  // actually read.
  const sf_count_t got = std::max<sf_count_t>(0, sf_readf_float(file_, out, frames));
  cursor_ += got;
  return got;
}

sf_count_t SoundFile::read_int(sf_count_t at, int* out, sf_count_t frames) {
  if (!seek(at)) return 0;
  const sf_count_t got = std::max<sf_count_t>(0, sf_readf_int(file_, out, frames));
  cursor_ += got;
  return got;
}

sf_count_t SoundFile::read_double(sf_count_t at, double* out, sf_count_t frames) {
  if (!seek(at)) return 0;
  const sf_count_t got = std::max<sf_count_t>(0, sf_readf_double(file_, out, frames));
  cursor_ += got;
  return got;
}

// One entry per piece, so a file split into two pieces appears twice.
std::vector<std::shared_ptr<SoundFile>> WaveContent::temporaries() const {
  std::vector<std::shared_ptr<SoundFile>> out;
  for (const Piece& p : pieces_)
    if (p.file->temporary()) out.push_back(p.file);
  return out;
}

void WaveContent::append(std::shared_ptr<SoundFile> file, sf_count_t start, sf_count_t frames) {
  // Empty or negative pieces are dropped, keeping `length_` equal to the sum of the pieces.
  if (frames <= 0) return;
  pieces_.push_back({std::move(file), start, frames});
  length_ += frames;
}

void WaveContent::insert(sf_count_t at, std::shared_ptr<SoundFile> file, sf_count_t frames) {
  if (frames <= 0) return;
  // With pieces of 100 and 50 frames, inserting at 130 passes the first (offset 100), splits the
  // second into 30 frames and a tail of 20 starting 30 further on, and puts `file` between them;
  // at exactly 100 there is no split.
  at = std::clamp<sf_count_t>(at, 0, length_);
  std::size_t i = 0;
  sf_count_t offset = 0;
  while (i < pieces_.size() && offset + pieces_[i].frames <= at) offset += pieces_[i++].frames;
  if (i < pieces_.size() && at > offset) {
    // Split the piece that `at` falls inside.
    Piece tail = pieces_[i];
    const sf_count_t head = at - offset;
    pieces_[i].frames = head;
    tail.start += head;
    tail.frames -= head;
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    ++i;
  }
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(i), Piece{std::move(file), 0, frames});
  length_ += frames;
}

void WaveContent::erase(sf_count_t at, sf_count_t frames) {
  // With pieces [0,100) and [100,150), erasing 40 frames at 80 keeps the first 80 frames of the
  // first piece and the last 30 of the second (start + 20), leaving a length of 110.
  at = std::clamp<sf_count_t>(at, 0, length_);
  frames = std::clamp<sf_count_t>(frames, 0, length_ - at);
  if (frames == 0) return;
  std::vector<Piece> kept;
  sf_count_t offset = 0;
  const sf_count_t end = at + frames;
  for (Piece& p : pieces_) {
    const sf_count_t p_end = offset + p.frames;
    if (p_end <= at || offset >= end) {
      kept.push_back(p);  // wholly outside the cut
    } else {
      if (offset < at) kept.push_back(Piece{p.file, p.start, at - offset});  // the head before the cut
      if (p_end > end) kept.push_back(Piece{p.file, p.start + (end - offset), p_end - end});  // the tail after it
    }
    offset = p_end;
  }
  pieces_ = std::move(kept);
  length_ -= frames;
}

template <typename T>
sf_count_t WaveContent::read(sf_count_t at, T* out, sf_count_t frames) {
  sf_count_t done = 0;
  sf_count_t offset = 0;
  for (Piece& p : pieces_) {
    if (done >= frames) break;
    // Pieces that end at or before the read position are skipped, only advancing `offset`.
    if (at + done >= offset + p.frames) {
      offset += p.frames;
      continue;
    }
    const sf_count_t inside = at + done - offset;
    const sf_count_t want = std::min(frames - done, p.frames - inside);
    // The output offset uses this piece's channel count, so the interleaved frames of consecutive
    // pieces follow one another.
    const int ch = p.file->info().channels;
    sf_count_t got;
    if constexpr (std::is_same_v<T, float>) got = p.file->read_float(p.start + inside, out + done * ch, want);
    else if constexpr (std::is_same_v<T, double>) got = p.file->read_double(p.start + inside, out + done * ch, want);
    else got = p.file->read_int(p.start + inside, out + done * ch, want);
    done += got;
    if (got < want) break;  // the file is shorter than its header said: the content ends here
    offset += p.frames;
  }
  return done;
}

sf_count_t WaveContent::read_float(sf_count_t at, float* out, sf_count_t frames) { return read(at, out, frames); }
sf_count_t WaveContent::read_int(sf_count_t at, int* out, sf_count_t frames) { return read(at, out, frames); }
sf_count_t WaveContent::read_double(sf_count_t at, double* out, sf_count_t frames) { return read(at, out, frames); }

// With bits 16, `scale` is 32768 and `shift` is 16: 0.5 becomes 16384, then 1073741824; 1.0 is
// clamped to 32767. The product is formed in 64 bits and fits an int for any bits from 1 to 32.
void quantize(const float* in, int* out, std::size_t count, int bits) {
  const double scale = std::ldexp(1.0, bits - 1);
  const int shift = 32 - bits;
  for (std::size_t i = 0; i < count; ++i) {
    double v = std::nearbyint(static_cast<double>(in[i]) * scale);
    v = std::clamp(v, -scale, scale - 1.0);
    out[i] = static_cast<int>(static_cast<std::int64_t>(v) * (std::int64_t{1} << shift));
  }
}

MCIERROR check_file_name(const std::string& path) {
  if (path.empty()) return MCIERR_FILENAME_REQUIRED;
  for (char c : path)
    if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return MCIERR_UNSAFE_FILE_NAME;
  return 0;
}

// ---- writing a WAV atomically ------------------------------------------------------------

MCIERROR AtomicWav::begin(const std::string& path, const WaveFormat& format) {
  if (MCIERROR e = check_file_name(path)) return e;
  target = path;
  if (!out.create(path, platform::new_file_mode())) return MCIERR_FILE_NOT_SAVED;
  SF_INFO info{};
  info.samplerate = format.rate;
  info.channels = format.channels;
  info.format = SF_FORMAT_WAV | format.sndfile_subformat();
  // The descriptor stays the NewFile's: libsndfile must not close it.
  file = sf_open_fd(out.fd(), SFM_WRITE, &info, SF_FALSE);
  if (!file) {
    abandon();
    return MCIERR_FILE_NOT_SAVED;
  }
  return 0;
}

// Succeeds only when every requested frame was written.
bool AtomicWav::write(const int* frames, sf_count_t count) { return sf_writef_int(file, frames, count) == count; }
bool AtomicWav::write(const double* frames, sf_count_t count) { return sf_writef_double(file, frames, count) == count; }

MCIERROR AtomicWav::commit() {
  // sf_close finishes the WAV header; `file` is cleared at once so that abandon, which the
  // destructor also runs, never closes it a second time.
  const int closed = sf_close(file);
  file = nullptr;
  if (closed != 0 || !out.commit()) {
    abandon();
    return MCIERR_FILE_NOT_SAVED;
  }
  return 0;
}

void AtomicWav::abandon() {
  if (file) sf_close(file);
  file = nullptr;
  out.abandon();
}

}  // namespace mci
