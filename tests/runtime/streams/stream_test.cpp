/*
 * Drives different streams through one base-class pointer with the same calls and expects the same
 * sizes, positions and errors. Whole-file helpers are then checked through a temporary directory
 * and through paths that the system refuses. The steps within a loop depend on the position that
 * the step before them left.
 */
#include "runtime/streams/stream.h"

#include "runtime/errors/exception.h"
#include "support/paths.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

TEST(Stream, MemoryAndFileBehaveAlike) {
  const test::TTempDir dir;
  TMemoryStream memory;
  TFileStream file(dir / "data", fmCreate);
  for (TStream* stream : std::initializer_list<TStream*>{&memory, &file}) {
    stream->WriteBuffer(TBytes{1, 2});
    // Seeking past the end moves to 4 without growing the stream; the next write makes the size 5
    // and zeros the gap at 2 and 3.
    stream->Seek(2, soEnd);
    stream->WriteBuffer(TBytes{3});
    stream->SetPosition(1);
    EXPECT_EQ(stream->Size(), 5);
    EXPECT_EQ(stream->ReadToEnd(), (TBytes{2, 0, 0, 3}));

    stream->SetSize(2);
    // Reading ended at 5, so shrinking pulls the position back to the new end, and three steps
    // back from 2 would land at -1.
    EXPECT_EQ(stream->Position(), 2);
    EXPECT_THROW(stream->Seek(-3, soCurrent), EStreamError);
    stream->SetPosition(0);
    TBytes three(3);
    EXPECT_RAISES(stream->ReadBuffer(three), EStreamError, "Stream read error");
  }
}

TEST(Stream, AViewReadsAndSeeksAsMemoryDoesButRefusesWrites) {
  const TBytes bytes{1, 2, 3, 4};
  TMemoryStream memory(bytes);
  TByteViewStream view(bytes);
  for (TStream* stream : std::initializer_list<TStream*>{&memory, &view}) {
    EXPECT_EQ(stream->Seek(-1, soEnd), 3);
    EXPECT_EQ(stream->ReadToEnd(), (TBytes{4}));
    stream->SetPosition(9);
    EXPECT_EQ(stream->ReadToEnd(), TBytes{});
    EXPECT_THROW(stream->Seek(-10, soCurrent), EStreamError);
    stream->SetPosition(1);
    TBytes two(2);
    stream->ReadBuffer(two);
    EXPECT_EQ(two, (TBytes{2, 3}));
  }
  EXPECT_RAISES(view.WriteBuffer(TBytes{5}), EStreamError, "Stream write error");
  // Equal addresses prove that the view borrows the bytes, so their owner must outlive it.
  EXPECT_EQ(view.Bytes().data(), bytes.data());
}

TEST(Stream, KeepsALargeFilePrivateOnRequest) {
  const test::TTempDir dir;
  const TBytes content(100'000, 7);
  WriteFileBytes(dir / "key", content, 0600);
  EXPECT_EQ(ReadFileBytes(dir / "key"), content);
  EXPECT_EQ(std::filesystem::status(dir / "key").permissions(), std::filesystem::perms{0600});
}

TEST(Stream, ReportsWhatTheSystemRefuses) {
  const test::TTempDir dir;
  EXPECT_RAISES(ReadFileBytes(dir / "absent"), EStreamError, "absent\": No such file");
  EXPECT_RAISES(WriteFileBytes("/dev/full", TBytes{1}), EStreamError, "No space left");
  EXPECT_THROW(WriteFileBytes(dir / "a" + '\0' + "b", {}), EStreamError);
}

}  // namespace
}  // namespace xelvantis
