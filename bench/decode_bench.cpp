// Decompression as the search reads a compressed file: its whole text through the reader
// of platform/streams.h in blocks of the FileBuffer's size. Run by hand, to set beside
// zcat, bzcat, xzcat and zstdcat on the same files:
//   build/bench/decode_bench FILE.gz FILE.bz2 ...   (one line each: MB of text, seconds, MB/s)
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/filebuffer.h"
#include "platform/host.h"
#include "platform/streams.h"

int main(int argc, char** argv) {
    using namespace tvx;
    std::vector<unsigned char> block(FileBufferSize);
    int status = 0;
    for (int k = 1; k < argc; ++k) {
        const std::string path = argv[k];
        FileHandle file;
        const auto start = std::chrono::steady_clock::now();
        if (!openForReadingAs(path, compressionOfName(path), file)) {
            std::fprintf(stderr, "%s: cannot open\n", path.c_str());
            status = 1;
            continue;
        }
        long long total = 0;
        for (int got = 1; got > 0;) {
            if (!readBlock(file, block.data(), FileBufferSize, got)) break;
            total += got;
        }
        closeFile(file);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s\t%.1f MB\t%.3f s\t%.0f MB/s\n", path.c_str(), total / 1e6, seconds, total / 1e6 / seconds);
    }
    return status;
}
