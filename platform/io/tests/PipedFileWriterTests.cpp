// Code that writes a path itself, through a pipe into a checked file: what it writes arrives byte
// for byte, and a file that fills is told at once, with the system's reason, while the writing side
// goes on unblocked to its end.
#include "io/PipedFileWriter.h"

#include "io/testing/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using corvanta::io::ByteWriter;
using corvanta::io::PipedFileWriter;
namespace fs = std::filesystem;

namespace {

class PipedFile : public ::testing::Test {
protected:
    PipedFile() {
        char pattern[] = "/tmp/corvanta-pipe-XXXXXX";
        folder = ::mkdtemp(pattern);
    }
    ~PipedFile() override { fs::remove_all(folder); }

    // Bytes no two positions of which repeat within a few KB, so a lost or doubled block shows.
    static std::string pattern(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
        return bytes;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Opens the pipe's path as a writing library would, writes in uneven pieces, closes; true when
    // every write was taken.
    static bool writeThrough(const std::string& path, const std::string& bytes) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return false;
        bool ok = true;
        std::size_t piece = 1;
        for (std::size_t at = 0; at < bytes.size(); at += piece, piece = piece * 3 % 40009 + 1) {
            piece = std::min(piece, bytes.size() - at);
            ok = std::fwrite(bytes.data() + at, 1, piece, out) == piece && ok;
        }
        return std::fclose(out) == 0 && ok;
    }

    fs::path folder;
};

TEST_F(PipedFile, WhatIsWrittenThroughThePathArrivesWhole) {
    const std::string file = (folder / "out.pdf").string();
    const std::string bytes = pattern(3 * 1024 * 1024 + 17); // many pipe and buffer fills
    PipedFileWriter piped(ByteWriter::createFile(file));
    ASSERT_TRUE(piped.start()) << piped.error();
    ASSERT_TRUE(writeThrough(piped.path(), bytes));
    EXPECT_TRUE(piped.finish()) << piped.error();
    EXPECT_FALSE(piped.failed());
    EXPECT_EQ(read(file), bytes);
}

// The side that was to write never opened the path (its start failed): the copy still ends, with
// an empty file.
TEST_F(PipedFile, ACopyNobodyWroteIntoEndsEmpty) {
    const std::string file = (folder / "never.pdf").string();
    PipedFileWriter piped(ByteWriter::createFile(file));
    ASSERT_TRUE(piped.start());
    EXPECT_TRUE(piped.finish());
    EXPECT_EQ(fs::file_size(file), 0u);
}

// A file that fills part way: on a disk with no room (/dev/full), or past the size a file may have
// (the file-size limit): failed() as soon as a write failed, the writing side never blocks and
// ends, and the reason is the system's.
TEST_F(PipedFile, AFileThatFillsIsToldWithTheSystemsReasonAndTheWriterIsNeverBlocked) {
    const std::string bytes = pattern(2 * 1024 * 1024);
    if (fs::exists("/dev/full")) {
        SCOPED_TRACE("full disk");
        PipedFileWriter piped(ByteWriter::createFile("/dev/full"));
        ASSERT_TRUE(piped.start());
        EXPECT_TRUE(writeThrough(piped.path(), bytes));
        EXPECT_FALSE(piped.finish());
        EXPECT_TRUE(piped.failed());
        EXPECT_NE(piped.error().find(std::strerror(ENOSPC)), std::string::npos) << piped.error();
    }
    {
        SCOPED_TRACE("file-size limit");
        const std::string file = (folder / "limited.pdf").string();
        PipedFileWriter piped(ByteWriter::createFile(file));
        ASSERT_TRUE(piped.start());
        {
            corvanta::io::testing::FileSizeLimit limit(100 * 1024);
            ASSERT_TRUE(limit.active());
            EXPECT_TRUE(writeThrough(piped.path(), bytes));
            EXPECT_FALSE(piped.finish());
        }
        EXPECT_TRUE(piped.failed());
        EXPECT_NE(piped.error().find(std::strerror(EFBIG)), std::string::npos) << piped.error();
        EXPECT_LE(fs::file_size(file), 100u * 1024);
    }
}

// A writer that could not be made: start() says why.
TEST_F(PipedFile, AFileThatCannotBeMadeIsToldBeforeAnythingStarts) {
    PipedFileWriter piped(ByteWriter::createFile((folder / "no-such-folder" / "out.pdf").string()));
    EXPECT_FALSE(piped.start());
    EXPECT_NE(piped.error().find(std::strerror(ENOENT)), std::string::npos) << piped.error();
    EXPECT_FALSE(piped.finish());
}

} // namespace
