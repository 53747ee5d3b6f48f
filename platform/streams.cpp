#include "platform/streams.h"

#include <bzlib.h>
#include <isa-l/igzip_lib.h>
#include <lzma.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace tvx {

namespace {

// Stored bytes read at a time: below the size the allocator maps afresh for each file (a
// search opens thousands, on several threads at once).
constexpr std::size_t InputRoom = 64 * 1024;
constexpr std::size_t SkipRoom = 64 * 1024;    // text decompressed and dropped at a time

// One step of a codec: the input it used and the text it gave, and what it met.
enum class Step { Going, MemberEnd, Error };

}  // namespace

// A stream being decompressed: the stored file's input buffer, how much text has come out,
// and the codec's own state behind decode and restart.
class StreamDecoder {
public:
    virtual ~StreamDecoder() = default;

    int fd = -1;
    FilePos stored = 0;       // the stored file's size
    FilePos storedRead = 0;   // stored bytes read from the file
    FilePos produced = 0;     // text bytes given so far since the start
    FilePos cursor = 0;       // the position of readBlock and seekFile
    FilePos limit = 0;
    StreamState state = StreamState::Reading;
    bool ioError = false;
    std::unique_ptr<std::uint8_t[]> in{new std::uint8_t[InputRoom]};
    std::size_t inPos = 0, inLen = 0;
    bool inEnd = false;  // the stored file has been read to its end

    FilePos storedUsed() const { return storedRead - static_cast<FilePos>(inLen - inPos); }

    // Back to the stream's first byte, with a fresh codec.
    bool rewind() {
        if (lseek(fd, 0, SEEK_SET) != 0) return false;
        storedRead = 0;
        produced = 0;
        inPos = inLen = 0;
        inEnd = false;
        state = StreamState::Reading;
        return restart();
    }

    // Up to room bytes of text into out; fewer only once the text has ended.
    std::size_t produce(std::uint8_t* out, std::size_t room) {
        std::size_t given = 0;
        while (given < room && state == StreamState::Reading) {
            if (produced >= limit) {
                state = StreamState::OverLimit;
                break;
            }
            if (inPos == inLen && !inEnd && !fill()) break;
            const std::size_t want = static_cast<std::size_t>(std::min<FilePos>(room - given, limit - produced));
            std::size_t used = 0, made = 0;
            const Step step = decode(in.get() + inPos, inLen - inPos, out + given, want, used, made);
            inPos += used;
            given += made;
            produced += static_cast<FilePos>(made);
            if (step == Step::Error) {
                state = StreamState::Damaged;
            } else if (step == Step::MemberEnd) {
                // Another member or frame may follow (as zcat reads them), or nothing.
                if (inPos == inLen && !inEnd && !fill()) break;
                if (inPos == inLen) state = StreamState::Ended;
                else if (!restart()) state = StreamState::Damaged;
            } else if (used == 0 && made == 0 && inPos == inLen && inEnd) {
                state = StreamState::Damaged;  // the file ends inside the stream
            }
        }
        return given;
    }

protected:
    // fresh codec state (for the next member, or from the start)
    virtual bool restart() = 0;
    // The codec on input [data, data + length), text into out (at most room bytes).
    virtual Step decode(const std::uint8_t* data, std::size_t length, std::uint8_t* out, std::size_t room,
                        std::size_t& used, std::size_t& made) = 0;
    bool finishing() const { return inEnd && inPos == inLen; }

private:
    bool fill() {
        inPos = inLen = 0;
        for (;;) {
            const ssize_t n = read(fd, in.get(), InputRoom);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ioError = true;
                return false;
            }
            if (n == 0) inEnd = true;
            inLen = static_cast<std::size_t>(n);
            storedRead += n;
            return true;
        }
    }
};

namespace {

// Process-wide, one per thread: the ISA-L state of the last gzip file this thread closed,
// for its next one. The state is large (about 85 KB); made and freed for each of thousands
// of small files, the heap's top would be given back and faulted in again every time.
thread_local std::unique_ptr<inflate_state> spareIsalState;

// A gzip member goes to ISA-L's inflate, which is several times as fast as zlib's and
// checks the trailer's CRC as well; anything else under a .gz name (a zlib stream, or a
// member whose first two bytes are not yet in the buffer) to zlib, as before.
class GzipDecoder final : public StreamDecoder {
public:
    bool open() {
        z_ = {};
        ready_ = inflateInit2(&z_, 15 + 32) == Z_OK;  // gzip or zlib, told by the header
        return ready_;
    }
    ~GzipDecoder() override {
        if (ready_) inflateEnd(&z_);
        if (isal_ && !spareIsalState) spareIsalState = std::move(isal_);
    }

protected:
    bool restart() override {
        codec_ = Codec::Unchosen;
        return inflateReset(&z_) == Z_OK;
    }
    Step decode(const std::uint8_t* data, std::size_t length, std::uint8_t* out, std::size_t room,
                std::size_t& used, std::size_t& made) override {
        if (codec_ == Codec::Unchosen) {
            codec_ = length >= 2 && data[0] == 0x1f && data[1] == 0x8b ? Codec::Isal : Codec::Zlib;
            if (codec_ == Codec::Isal) startIsal();
        }
        if (codec_ == Codec::Isal) return decodeIsal(data, length, out, room, used, made);
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(std::min<std::size_t>(length, UINT32_MAX));
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(room);
        const int r = inflate(&z_, Z_NO_FLUSH);
        used = static_cast<std::size_t>(z_.next_in - data);
        made = static_cast<std::size_t>(z_.next_out - out);
        if (r == Z_STREAM_END) return Step::MemberEnd;
        if (r == Z_OK || r == Z_BUF_ERROR) return Step::Going;
        return Step::Error;
    }

private:
    enum class Codec : std::uint8_t { Unchosen, Isal, Zlib };

    void startIsal() {
        if (!isal_) isal_ = spareIsalState ? std::move(spareIsalState) : std::make_unique<inflate_state>();
        isal_inflate_init(isal_.get());
        isal_->crc_flag = ISAL_GZIP;  // the header read and the trailer checked by the codec
    }
    Step decodeIsal(const std::uint8_t* data, std::size_t length, std::uint8_t* out, std::size_t room,
                    std::size_t& used, std::size_t& made) {
        inflate_state& s = *isal_;
        s.next_in = const_cast<std::uint8_t*>(data);
        s.avail_in = static_cast<std::uint32_t>(std::min<std::size_t>(length, UINT32_MAX));
        s.next_out = out;
        s.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(room, UINT32_MAX));
        const int r = isal_inflate(&s);
        used = static_cast<std::size_t>(s.next_in - data);
        made = static_cast<std::size_t>(s.next_out - out);
        if (r != ISAL_DECOMP_OK && r != ISAL_END_INPUT && r != ISAL_OUT_OVERFLOW) return Step::Error;
        return s.block_state == ISAL_BLOCK_FINISH ? Step::MemberEnd : Step::Going;
    }

    z_stream z_{};
    bool ready_ = false;
    Codec codec_ = Codec::Unchosen;
    std::unique_ptr<inflate_state> isal_;  // made at the first gzip member
};

class Bzip2Decoder final : public StreamDecoder {
public:
    bool open() { return start(); }
    ~Bzip2Decoder() override { stop(); }

protected:
    bool restart() override {
        stop();
        return start();
    }
    Step decode(const std::uint8_t* data, std::size_t length, std::uint8_t* out, std::size_t room,
                std::size_t& used, std::size_t& made) override {
        b_.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
        b_.avail_in = static_cast<unsigned>(std::min<std::size_t>(length, UINT32_MAX));
        b_.next_out = reinterpret_cast<char*>(out);
        b_.avail_out = static_cast<unsigned>(room);
        const int r = BZ2_bzDecompress(&b_);
        used = static_cast<std::size_t>(b_.next_in - reinterpret_cast<const char*>(data));
        made = static_cast<std::size_t>(b_.next_out - reinterpret_cast<char*>(out));
        if (r == BZ_STREAM_END) return Step::MemberEnd;
        return r == BZ_OK ? Step::Going : Step::Error;
    }

private:
    bool start() {
        b_ = {};
        ready_ = BZ2_bzDecompressInit(&b_, 0, 0) == BZ_OK;
        return ready_;
    }
    void stop() {
        if (ready_) BZ2_bzDecompressEnd(&b_);
        ready_ = false;
    }
    bz_stream b_{};
    bool ready_ = false;
};

class LzmaDecoder final : public StreamDecoder {
public:
    explicit LzmaDecoder(bool xz) : xz_(xz) {}
    bool open() { return start(); }
    ~LzmaDecoder() override { lzma_end(&s_); }

protected:
    bool restart() override {
        lzma_end(&s_);
        return start();
    }
    Step decode(const std::uint8_t* data, std::size_t length, std::uint8_t* out, std::size_t room,
                std::size_t& used, std::size_t& made) override {
        s_.next_in = data;
        s_.avail_in = length;
        s_.next_out = out;
        s_.avail_out = room;
        // The .xz decoder takes concatenated streams; it is told when the input is all there.
        const lzma_ret r = lzma_code(&s_, finishing() ? LZMA_FINISH : LZMA_RUN);
        used = length - s_.avail_in;
        made = room - s_.avail_out;
        if (r == LZMA_STREAM_END) return Step::MemberEnd;
        if (r == LZMA_OK || (r == LZMA_BUF_ERROR && !finishing())) return Step::Going;
        return Step::Error;
    }

private:
    bool start() {
        s_ = LZMA_STREAM_INIT;
        const lzma_ret r = xz_ ? lzma_stream_decoder(&s_, UINT64_MAX, LZMA_CONCATENATED)
                               : lzma_alone_decoder(&s_, UINT64_MAX);
        return r == LZMA_OK;
    }
    bool xz_;
    lzma_stream s_ = LZMA_STREAM_INIT;
};

class ZstdDecoder final : public StreamDecoder {
public:
    bool open() {
        d_ = ZSTD_createDStream();
        return d_ && !ZSTD_isError(ZSTD_initDStream(d_));
    }
    ~ZstdDecoder() override {
        if (d_) ZSTD_freeDStream(d_);
    }

protected:
    bool restart() override { return !ZSTD_isError(ZSTD_DCtx_reset(d_, ZSTD_reset_session_only)); }
    Step decode(const std::uint8_t* data, std::size_t length, std::uint8_t* out, std::size_t room,
                std::size_t& used, std::size_t& made) override {
        ZSTD_inBuffer input{data, length, 0};
        ZSTD_outBuffer output{out, room, 0};
        const std::size_t r = ZSTD_decompressStream(d_, &output, &input);
        used = input.pos;
        made = output.pos;
        if (ZSTD_isError(r)) return Step::Error;
        // 0: a frame is complete and all its text given.
        return r == 0 ? Step::MemberEnd : Step::Going;
    }

private:
    ZSTD_DStream* d_ = nullptr;
};

template <class Decoder, class... Args>
std::shared_ptr<StreamDecoder> opened(Args... args) {
    auto d = std::make_shared<Decoder>(args...);
    if (!d->open()) return nullptr;
    return d;
}

bool endsWith(std::string_view name, std::string_view ending) {
    if (name.size() <= ending.size()) return false;
    for (std::size_t k = 0; k < ending.size(); ++k) {
        char c = name[name.size() - ending.size() + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[k]) return false;
    }
    return true;
}

// The decoder's text from position on, skipping what lies before it (from the start
// again when position lies behind what was decompressed).
bool decodeAt(FileHandle& file, StreamDecoder& d, void* buffer, int count, FilePos position, int& got) {
    got = 0;
    if (position < d.produced && !d.rewind()) return false;
    std::vector<std::uint8_t> skip;
    while (d.produced < position && d.state == StreamState::Reading && !d.ioError) {
        if (skip.empty()) skip.resize(SkipRoom);
        d.produce(skip.data(), static_cast<std::size_t>(std::min<FilePos>(SkipRoom, position - d.produced)));
    }
    if (d.produced == position && count > 0) got = static_cast<int>(d.produce(static_cast<std::uint8_t*>(buffer),
                                                                           static_cast<std::size_t>(count)));
    if (d.state != StreamState::Reading) file.size = d.produced;
    return !d.ioError;
}

}  // namespace

Compression compressionOfName(std::string_view name) {
    if (endsWith(name, ".gz") || endsWith(name, ".tgz")) return Compression::Gzip;
    if (endsWith(name, ".bz2")) return Compression::Bzip2;
    if (endsWith(name, ".xz")) return Compression::Xz;
    if (endsWith(name, ".lzma")) return Compression::Lzma;
    if (endsWith(name, ".zst")) return Compression::Zstd;
    return Compression::None;
}

FilePos expansionLimit(FilePos storedSize) {
    if (storedSize > (INT64_MAX / ExpansionFactor)) return INT64_MAX;
    return std::max(MinExpansionLimit, storedSize * ExpansionFactor);
}

bool startDecoding(FileHandle& file, Compression kind) {
    if (file.fd < 0 || file.decoder) return false;
    std::shared_ptr<StreamDecoder> d;
    switch (kind) {
    case Compression::None: return false;
    case Compression::Gzip: d = opened<GzipDecoder>(); break;
    case Compression::Bzip2: d = opened<Bzip2Decoder>(); break;
    case Compression::Xz: d = opened<LzmaDecoder>(true); break;
    case Compression::Lzma: d = opened<LzmaDecoder>(false); break;
    case Compression::Zstd: d = opened<ZstdDecoder>(); break;
    }
    if (!d || lseek(file.fd, 0, SEEK_SET) != 0) return false;
    d->fd = file.fd;
    d->stored = file.size;
    d->limit = expansionLimit(file.size);
    file.decoder = std::move(d);
    file.size = -1;
    return true;
}

bool openForReadingAs(const HostPath& hostPath, Compression kind, FileHandle& file) {
    if (!openForReading(hostPath, file)) return false;
    if (kind == Compression::None || startDecoding(file, kind)) return true;
    closeFile(file);
    return false;
}

StreamState streamState(const FileHandle& file) {
    return file.decoder ? file.decoder->state : StreamState::Reading;
}

FilePos storedSize(const FileHandle& file) { return file.decoder ? file.decoder->stored : file.size; }

FilePos storedBytesUsed(const FileHandle& file) { return file.decoder ? file.decoder->storedUsed() : 0; }

bool readDecoded(FileHandle& file, void* buffer, int count, FilePos position, int& got) {
    StreamDecoder& d = *file.decoder;
    if (position >= 0) return decodeAt(file, d, buffer, count, position, got);
    const bool read = decodeAt(file, d, buffer, count, d.cursor, got);
    d.cursor += got;
    return read;
}

bool seekDecoded(FileHandle& file, FilePos position) {
    file.decoder->cursor = position;
    return true;
}

FilePos decodedLength(FileHandle& file) {
    StreamDecoder& d = *file.decoder;
    int got = 0;
    // Read through from where the decoding stands: nothing is asked for past the end.
    if (d.state == StreamState::Reading && !decodeAt(file, d, nullptr, 0, INT64_MAX, got)) return -1;
    return d.produced;
}

}  // namespace tvx
