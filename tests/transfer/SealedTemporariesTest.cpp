/*
 * Checks that temporaries on a disk are stored sealed while the program's own file layer still
 * reads them back as plain bytes. The tests write through that layer, then compare the stored
 * bytes, fetched with ReadBytes, with those the layer returns. TMPDIR and XDG_RUNTIME_DIR steer
 * where a temporary lands, so they have to be set before its name is made. The last tests erase
 * temporaries under a process-wide stop request, which must be cleared afterwards, and count the
 * file operations to see whether the overwrite took place.
 */
#include "platform/SealedTemporaries.h"

#include <csignal>
#include <gtest/gtest.h>

#include "transfer/CopyErase.h"
#include "transfer/TempName.h"
#include "platform/Interrupt.h"
#include "platform/TempNames.h"
#include "transfer/FixedRandomness.h"
#include "support/FaultyFiles.h"
#include "support/Recording.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using platform::FileHandle;

// Writes `bytes` through the file layer in pieces of the given sizes, over and over.
bool WriteInPieces(const std::string& path, const std::string& bytes, const std::vector<std::size_t>& pieces)
{
    // Create is the call that seals a temporary on a disk. A file made with CreateNew stays plain,
    // as a later test checks.
    FileHandle file = FileHandle::Create(path);
    std::size_t done = 0;
    for (std::size_t k = 0; done < bytes.size(); ++k) {
        // The sizes repeat in turn until all bytes are written. The list must not be empty, and a
        // size of 0 would add no progress.
        const std::size_t n = std::min(pieces[k % pieces.size()], bytes.size() - done);
        if (!file.Write(bytes.data() + done, n))
            return false;
        done += n;
    }
    return file.Close();
}

// `count` bytes at `offset`, read through the file layer.
std::string ReadAt(const std::string& path, std::int64_t offset, std::size_t count)
{
    FileHandle file = FileHandle::OpenRead(path);
    std::string bytes(count, '\0');
    // A failed seek returns a text that does not match the expected bytes, so the comparison in
    // the test fails visibly.
    if (file.Seek(offset) != offset)
        return "no seek";
    std::size_t done = 0;
    // A read may return fewer bytes than asked, so it is repeated until the count is reached. At
    // the end of the file or on an error the result is just shorter: 333 bytes asked at 199999 of
    // 200000 give 1.
    while (done < count) {
        const std::int64_t n = file.Read(bytes.data() + done, count - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

// The share of positions where the two texts hold the same byte.
double SameShare(const std::string& a, const std::string& b)
{
    std::size_t same = 0;
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k)
        same += a[k] == b[k];
    // Unrelated random bytes agree at about 1 place in 256, or 0.004, well under the 0.02 the
    // tests allow. The divisor is at least 1, so an empty text gives 0.
    return static_cast<double>(same) / static_cast<double>(std::max<std::size_t>(a.size(), 1));
}

class SealedTemporaries : public ::testing::Test {
protected:
    TestDir disk;
    // Declared after disk, whose path it needs, and therefore destroyed before that directory.
    ScopedEnv tmpdir {"TMPDIR", disk.Root().c_str()};
    const std::string plain = TextBytes(200000);
};

TEST_F(SealedTemporaries, ATemporaryOnADiskHoldsNoPlainBytesAndReadsBackAtAnyOffset)
{
    const std::string name = MakeTempName("CMP");
    ASSERT_TRUE(platform::IsTemporaryOnDisk(name)) << name;
    // The uneven sizes make the writes start at 0, 1, 64, 128, 193 and so on, both on and off
    // multiples of 64, so the sealing has to continue correctly from any position.
    ASSERT_TRUE(WriteInPieces(name, plain, {1, 63, 64, 65, 30000, 7}));
    EXPECT_TRUE(platform::IsSealedTemporary(name));
    const std::string stored = ReadBytes(name);
    // Sealing adds no bytes, so an offset in the plain data is the same offset in the stored file.
    ASSERT_EQ(stored.size(), plain.size());
    EXPECT_LT(SameShare(stored, plain), 0.02);
    EXPECT_EQ(ReadAt(name, 0, plain.size()), plain);
    for (std::int64_t offset : {1, 63, 64, 65, 127, 4095, 100001, 199999}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(ReadAt(name, offset, 333), plain.substr(static_cast<std::size_t>(offset), 333));
    }

    // A write after a seek back (a step filling in a field it left) lands
    // sealed in place, and so does a write at an offset.
    {
        FileHandle file = FileHandle::Create(name);
        ASSERT_TRUE(file.Write(plain.data(), plain.size()));
        ASSERT_EQ(file.Seek(37), 37);
        ASSERT_TRUE(file.Write("filled in", 9));
        ASSERT_EQ(platform::Files().WriteAt(file.Get(), "at an offset", 12, 100001), 12);
        ASSERT_TRUE(file.Close());
    }
    std::string changed = plain;
    changed.replace(37, 9, "filled in");
    changed.replace(100001, 12, "at an offset");
    EXPECT_EQ(ReadAt(name, 0, plain.size()), changed);
    // The layer returning the new text is not enough: it must not stand readable in the stored
    // file either.
    EXPECT_EQ(ReadBytes(name).find("filled in"), std::string::npos);
    EXPECT_EQ(ReadBytes(name).find("at an offset"), std::string::npos);
    EXPECT_TRUE(platform::Files().Delete(name));
    // Deleting the file also ends its record as sealed.
    EXPECT_FALSE(platform::IsSealedTemporary(name));
}

TEST_F(SealedTemporaries, EachFileAndEachMakingOfOneHasItsOwnKeystream)
{
    const std::string first = MakeTempName("CMP");
    const std::string second = MakeTempName("ENC");
    ASSERT_TRUE(WriteInPieces(first, plain, {30000}));
    ASSERT_TRUE(WriteInPieces(second, plain, {30000}));
    const std::string once = ReadBytes(first);
    EXPECT_LT(SameShare(once, ReadBytes(second)), 0.02);
    // The same name and the same plain bytes, made again. A keystream used twice would give the
    // same stored bytes, and two different contents under it would reveal their XOR.
    ASSERT_TRUE(WriteInPieces(first, plain, {30000}));
    EXPECT_LT(SameShare(once, ReadBytes(first)), 0.02);
    EXPECT_EQ(ReadAt(first, 0, plain.size()), plain);
    for (const std::string& name : {first, second})
        EXPECT_TRUE(platform::Files().Delete(name));
}

// A test fixes the formats' random draws to compare two runs' bytes: the
// sealing's key and nonces come from the system's generator, never from those.
TEST_F(SealedTemporaries, SealingDrawsNoneOfTheFormatsRandomBytes)
{
    FixedRandomness fixed;
    auto draw = [] {
        std::uint64_t value = 0;
        randombytes_buf(&value, sizeof value);
        return value;
    };
    // The first value of the fixed sequence. After the Reset, the draw at the end must give it
    // again; had the sealing taken bytes from this sequence, a later value would come out.
    const std::uint64_t first = draw();
    FixedRandomness::Reset();
    const std::string name = MakeTempName("CMP");
    ASSERT_TRUE(WriteInPieces(name, plain, {30000}));
    EXPECT_TRUE(platform::IsSealedTemporary(name));
    EXPECT_EQ(draw(), first);
    EXPECT_TRUE(platform::Files().Delete(name));
}

TEST_F(SealedTemporaries, TemporariesInMemoryAndOtherFilesStayPlain)
{
    // A new destination is made with CreateNew, and stays readable wherever it lies.
    const std::string newFile = platform::TempDirectory() + "/new-destination";
    {
        FileHandle file = FileHandle::CreateNew(newFile);
        ASSERT_TRUE(file.Write(plain.data(), plain.size()));
        ASSERT_TRUE(file.Close());
    }
    EXPECT_FALSE(platform::IsSealedTemporary(newFile));
    EXPECT_EQ(ReadBytes(newFile), plain);
    EXPECT_TRUE(platform::Files().Delete(newFile));

    TestDir runtime;
    // Takes the place of the fixture's TMPDIR for the rest of this test, so that the runtime
    // directory can be chosen.
    ScopedEnv noTmpdir("TMPDIR", nullptr);
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.Root().c_str());
    platform::PlaceTemporaries(1000);
    const std::string inMemory = MakeTempName("CMP");
    ASSERT_TRUE(platform::IsTemporary(inMemory) && !platform::IsTemporaryOnDisk(inMemory)) << inMemory;
    const std::string destination = disk.Path("out.bin");
    for (const std::string& name : {inMemory, destination}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WriteInPieces(name, plain, {30000}));
        EXPECT_FALSE(platform::IsSealedTemporary(name));
        EXPECT_EQ(ReadBytes(name), plain);
    }
    EXPECT_TRUE(platform::Files().Delete(inMemory));
}

// How the run stands when a temporary is erased.
enum class Stop { None, ByUser, BySignal };

struct EraseCase {
    const char* name;
    bool onDisk;
    Stop stop;
    // Whether the bytes are expected to be overwritten before the file is deleted.
    bool overwritten;
};

class SealedErase : public ::testing::TestWithParam<EraseCase> {
protected:
    // The stop request belongs to the whole process and would otherwise still stand in the next
    // test.
    void TearDown() override { platform::ClearStop(); }
};

TEST_P(SealedErase, OnlyASignalSkipsTheOverwriteAndOnlyOfASealedTemporary)
{
    const EraseCase& c = GetParam();
    TestDir disk;
    TestDir runtime;
    ScopedEnv tmpdir("TMPDIR", c.onDisk ? disk.Root().c_str() : nullptr);
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.Root().c_str());
    platform::PlaceTemporaries(1000);
    const std::string name = MakeTempName("CMP");
    ASSERT_EQ(platform::IsTemporaryOnDisk(name), c.onDisk) << name;
    ASSERT_TRUE(WriteInPieces(name, RandomBytes(100000), {30000}));
    // A signal's number marks an end by signal; 0x10000, which is no signal's number, stands for
    // the user's stop.
    if (c.stop != Stop::None)
        platform::RequestStop(c.stop == Stop::BySignal ? SIGTERM : 0x10000);
    RecordingHost host;
    // Made after the temporary is written, so the counts below cover the erasing alone.
    FaultyFiles files;
    EXPECT_TRUE(EraseFile(host, name));
    EXPECT_FALSE(Exists(name));
    EXPECT_EQ(host.calls, std::vector<std::string> {});
    EXPECT_EQ(files.Count(FileOp::OpenReadWrite, name) == 1, c.overwritten);
    EXPECT_EQ(files.WriteSizes(name).size(), c.overwritten ? 4u : 0u);
    EXPECT_EQ(files.Count(FileOp::Delete, name), 1);
}

// The overwrite is skipped in one combination: sealed on a disk and ended by a signal. A temporary
// in memory is stored plain, so it is overwritten even then.
const EraseCase eraseCases[] = {
    {"OnDisk", true, Stop::None, true},
    {"OnDiskStoppedByTheUser", true, Stop::ByUser, true},
    {"OnDiskEndedBySignal", true, Stop::BySignal, false},
    {"InMemoryEndedBySignal", false, Stop::BySignal, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, SealedErase, ::testing::ValuesIn(eraseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SealedTemporaries, ASignalDuringTheOverwriteCutsItShort)
{
    const std::string name = MakeTempName("CMP");
    ASSERT_TRUE(WriteInPieces(name, RandomBytes(300000), {30000}));
    RecordingHost host;
    FaultyFiles files;
    // The progress callback raises the stop during the overwrite itself. It takes effect before a
    // second write, no sync follows, and the file is still deleted.
    EXPECT_TRUE(EraseFile(host, name, [](std::int64_t, std::int64_t) { platform::RequestStop(SIGHUP); }));
    // This fixture has no TearDown that clears the stop, so the test does it itself.
    platform::ClearStop();
    EXPECT_FALSE(Exists(name));
    EXPECT_EQ(files.WriteSizes(name).size(), 1u);
    EXPECT_EQ(files.Count(FileOp::Sync, name), 0);
}

} // namespace
} // namespace zarn::test
