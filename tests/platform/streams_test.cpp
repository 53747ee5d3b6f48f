// Compressed files read as the text they hold: every format, read front to back and at
// positions behind and ahead, several members, a stream cut short or no stream at all, and
// a stream that expands without end.
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/host.h"
#include "support/fixture.h"

namespace tvx {
namespace {

using test::TempDir;

using test::shellQuoted;

std::string someText(std::size_t size) {
    std::string s;
    for (int k = 0; s.size() < size; ++k) s += "line " + std::to_string(k * 7919 % 100003) + " of the text\n";
    s.resize(size);
    return s;
}

// The whole text of an opened file, read in pieces at its own position.
std::string readAll(FileHandle& file, int piece = 10000) {
    std::string out, buffer(static_cast<std::size_t>(piece), '\0');
    for (;;) {
        int got = 0;
        if (!readBlock(file, buffer.data(), piece, got)) return "<read error>";
        if (got == 0) return out;
        out.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

struct Format {
    const char* name;
    const char* command;  // compresses the file named, leaving name + suffix
    const char* suffix;
    Compression kind;
};
const Format Formats[] = {
    {"gzip", "gzip -n", ".gz", Compression::Gzip},      {"bzip2", "bzip2", ".bz2", Compression::Bzip2},
    {"xz", "xz", ".xz", Compression::Xz},               {"lzma", "xz --format=lzma", ".lzma", Compression::Lzma},
    {"zstd", "zstd -q --rm", ".zst", Compression::Zstd},
};

class Streams : public ::testing::Test {
protected:
    TempDir tmp;
    // The file holding text compressed as f, and its host path.
    std::string compressed(const Format& f, const std::string& text, const std::string& name = "t") {
        const std::string path = tmp.file(name, text);
        EXPECT_EQ(std::system((std::string(f.command) + " " + shellQuoted(path)).c_str()), 0);
        return path + f.suffix;
    }
};

TEST_F(Streams, NamesTellTheFormat) {
    for (const Format& f : Formats) EXPECT_EQ(compressionOfName(std::string("a.tar") + f.suffix), f.kind) << f.name;
    EXPECT_EQ(compressionOfName("NEWS.GZ"), Compression::Gzip);
    EXPECT_EQ(compressionOfName("a.tgz"), Compression::Gzip);
    EXPECT_EQ(compressionOfName(".gz"), Compression::None);  // a hidden name, nothing before the ending
    EXPECT_EQ(compressionOfName("gz"), Compression::None);
    EXPECT_EQ(compressionOfName("a.gzip"), Compression::None);
}

TEST_F(Streams, EveryFormatGivesItsTextAtEveryPosition) {
    const std::string text = someText(300000);
    for (const Format& f : Formats) {
        SCOPED_TRACE(f.name);
        const std::string path = compressed(f, text);
        FileHandle file;
        ASSERT_TRUE(openForReadingAs(HostPath(path), f.kind, file));
        EXPECT_EQ(file.size, -1);  // not known before the end is read
        EXPECT_EQ(storedSize(file), static_cast<FilePos>(std::filesystem::file_size(path)));
        EXPECT_EQ(readAll(file), text);
        EXPECT_EQ(file.size, static_cast<FilePos>(text.size()));
        EXPECT_EQ(streamState(file), StreamState::Ended);
        EXPECT_EQ(storedBytesUsed(file), storedSize(file));
        // Behind what was read (from the start again), and ahead of it.
        for (FilePos at : {FilePos{1000}, FilePos{250000}, FilePos{5}, FilePos{299990}}) {
            char bytes[20];
            int got = 0;
            ASSERT_TRUE(readBlockAt(file, bytes, sizeof bytes, at, got));
            EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(got)), text.substr(static_cast<std::size_t>(at), 20)) << at;
        }
        EXPECT_EQ(fileLength(file), static_cast<FilePos>(text.size()));
        EXPECT_TRUE(closeFile(file));
    }
}

TEST_F(Streams, MembersOneAfterAnotherAreOneText) {
    for (const Format& f : Formats) {
        if (f.kind == Compression::Lzma) continue;  // the .lzma format has a single stream
        SCOPED_TRACE(f.name);
        const std::string one = test::readHostFile(compressed(f, "first part\n", "one"));
        const std::string two = test::readHostFile(compressed(f, "second part\n", "two"));
        const std::string path = tmp.file(std::string("both") + f.suffix, one + two);
        FileHandle file;
        ASSERT_TRUE(openForReadingAs(HostPath(path), f.kind, file));
        EXPECT_EQ(readAll(file, 7), "first part\nsecond part\n");
        EXPECT_EQ(streamState(file), StreamState::Ended);
        closeFile(file);
    }
}

TEST_F(Streams, ADamagedStreamEndsItsTextWhereTheDamageIs) {
    const std::string text = someText(400000);
    for (const Format& f : Formats) {
        SCOPED_TRACE(f.name);
        const std::string path = compressed(f, text);
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
        FileHandle file;
        ASSERT_TRUE(openForReadingAs(HostPath(path), f.kind, file));
        const std::string got = readAll(file);
        EXPECT_EQ(streamState(file), StreamState::Damaged);
        EXPECT_LT(got.size(), text.size());
        EXPECT_EQ(got, text.substr(0, got.size()));  // what came is the text's beginning
        closeFile(file);
        // No stream at all: no text, damaged.
        const std::string plain = tmp.file(std::string("plain") + f.suffix, "not compressed at all\n");
        ASSERT_TRUE(openForReadingAs(HostPath(plain), f.kind, file));
        EXPECT_EQ(readAll(file), "");
        EXPECT_EQ(streamState(file), StreamState::Damaged);
        closeFile(file);
    }
}

// A .gz file read to its end: its text and how it ended.
struct GzipCase {
    const char* name;
    std::string stored;    // the file's bytes
    std::string text;      // what reading it gives
    StreamState end;
};

// Bytes that gzip cannot make smaller, so its stored size follows their number.
std::string noise(std::size_t size) {
    std::string s(size, '\0');
    std::uint32_t x = 12345;
    for (char& c : s) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    return s;
}

TEST_F(Streams, GzipMembersChecksumsAndZlibStreamsReadAsZcatReadsThem) {
    const std::string text = someText(300000);
    const std::string gz = test::readHostFile(compressed(Formats[0], text));
    std::string badCrc = gz;
    badCrc[badCrc.size() - 8] = static_cast<char>(badCrc[badCrc.size() - 8] ^ 0x55);
    // A first member of exactly the bytes read at a time but one: the next member's first
    // byte comes alone at the end of a read.
    std::string first, firstText;
    for (std::size_t n = 65400, k = 0; k < 8 && first.size() != 65535; ++k) {
        firstText = noise(n);
        first = test::readHostFile(compressed(Formats[0], firstText, "first" + std::to_string(k)));
        n += 65535 - first.size();
    }
    ASSERT_EQ(first.size(), 65535u);
    const std::string zlibPath = tmp.file("z", text);
    ASSERT_EQ(std::system(("python3 -c 'import sys, zlib; sys.stdout.buffer.write(zlib.compress(open(sys.argv[1], \"rb\").read()))' " +
                           shellQuoted(zlibPath) + " > " + shellQuoted(zlibPath + ".zz")).c_str()), 0);
    const GzipCase cases[] = {
        {"one member", gz, text, StreamState::Ended},
        {"a wrong checksum", badCrc, text, StreamState::Damaged},
        {"bytes after the member", gz + "garbage", text, StreamState::Damaged},
        {"a member split across reads", first + gz, firstText + text, StreamState::Ended},
        {"a zlib stream", test::readHostFile(zlibPath + ".zz"), text, StreamState::Ended},
    };
    for (const GzipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.file("case.gz", c.stored);
        FileHandle file;
        ASSERT_TRUE(openForReadingAs(HostPath(path), Compression::Gzip, file));
        EXPECT_EQ(readAll(file, 7777) == c.text, true);
        EXPECT_EQ(streamState(file), c.end);
        closeFile(file);
    }
}

// A small file of gzip members that expand to far more than 64 times its size is read up
// to the limit, 1 GiB here, and no further.
TEST_F(Streams, AStreamThatExpandsWithoutEndStopsAtItsLimit) {
    const std::string member = test::readHostFile(compressed(Formats[0], std::string(16 << 20, 'a'), "member"));
    std::string bomb;
    for (int k = 0; k < 70; ++k) bomb += member;  // 1,120 MiB of text
    const std::string path = tmp.file("bomb.gz", bomb);
    ASSERT_LT(static_cast<FilePos>(bomb.size()) * ExpansionFactor, MinExpansionLimit);
    FileHandle file;
    ASSERT_TRUE(openForReadingAs(HostPath(path), Compression::Gzip, file));
    std::string buffer(1 << 20, '\0');
    FilePos total = 0;
    for (int got = 1; got > 0;) {
        ASSERT_TRUE(readBlock(file, buffer.data(), static_cast<int>(buffer.size()), got));
        total += got;
    }
    EXPECT_EQ(total, MinExpansionLimit);
    EXPECT_EQ(streamState(file), StreamState::OverLimit);
    EXPECT_EQ(file.size, MinExpansionLimit);
    closeFile(file);
    EXPECT_EQ(expansionLimit(100 << 20), FilePos{6400} << 20);
}

}  // namespace
}  // namespace tvx
