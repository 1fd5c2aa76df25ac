/*
 * Checks a BLOB that stores its bytes as a chain of pieces and can undo changes back to the last
 * commit. A long random run compares it with a plain vector, and the tests after it fix single
 * rules: how pieces are split and merged, how null differs from empty, and what clones see. The
 * text tests place piece borders inside characters and line breaks, because conversions have to
 * work across them.
 */
#include "foundation/blob/blob.h"

#include <gmock/gmock.h>

#include <random>

#include "runtime/errors/exception.h"
#include "runtime/streams/stream.h"
#include "support/paths.h"
#include "support/raises.h"
#include "support/random_seed.h"

namespace xelvantis {
namespace {

using ::testing::ElementsAre;

// A BLOB with one full piece for each text.
Ref<TBlob> InPieces(std::initializer_list<std::string_view> pieces, bool is_unicode = false) {
  auto blob = MakeRef<TBlob>(is_unicode);
  for (const std::string_view piece : pieces) blob->Write(blob->GetSize(), AsBytes(piece));
  return blob;
}

// Lists the bytes used in each piece in chain order, empty pieces included, so tests can see the
// layout and not just the content.
std::vector<size_t> PieceUse(const TBlob& blob) {
  std::vector<size_t> used;
  for (auto* piece = blob.FirstPiece(); piece; piece = piece->Next()) used.push_back(piece->Used());
  return used;
}

TEST(Blob, FollowsAByteVectorUnderRandomChanges) {
  const test::TRandomSeed seed;
  std::mt19937 random(seed.Value());
  const auto below = [&](size_t limit) { return random() % limit; };
  TBlob blob;
  blob.EnableCache();
  // Sizes this small make one write of up to 19 bytes spread over several pieces.
  blob.SetPieceSize(5);
  blob.SetLargePieceSize(7);
  TBytes model;
  TBytes committed;

  for (int step = 0; step < 20'000; ++step) {
    // Positions run up to 9 past the end. Truncate must then change nothing, SetSize must grow the
    // content with zeros, and a write must begin at the end without leaving a gap.
    const size_t position = below(model.size() + 10);
    TBytes bytes(below(20));
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    switch (below(12)) {
      case 0:
        blob.Truncate(position);
        model.resize(std::min(position, model.size()));
        break;
      case 1:
        blob.SetSize(position);
        model.resize(position);
        break;
      case 2: blob.Defrag(below(30)); break;
      case 3: blob.ShrinkPieces(); break;
      case 4:
        blob.Commit();
        committed = model;
        break;
      case 5:
        // Cancel goes back to the last Commit, or to no content if there was none, which is how
        // the empty vector committed starts.
        blob.Cancel();
        model = committed;
        break;
      case 6: {
        // As a driver does it: the piece is listed first, and only partly filled.
        blob.Write(0, {});
        TPieceHeader* piece = blob.AppendPiece(TBlob::AllocPiece(bytes.size() + 3));
        CopyBytes(bytes, piece->Room().data());
        // The piece has three bytes more room than data. Only what SetUsed declares may count as
        // content.
        piece->SetUsed(bytes.size());
        Append(model, bytes);
        break;
      }
      default:
        blob.Write(position, bytes);
        const size_t start = std::min(position, model.size());
        model.resize(std::max(model.size(), start + bytes.size()));
        CopyBytes(bytes, model.data() + start);
    }
    const size_t start = std::min(position, model.size());
    bytes.resize(blob.Read(position, 0, bytes));
    // Only the bytes that Read reports are compared, so a read may stop early; the check below
    // covers the whole content.
    ASSERT_TRUE(SameBytes(bytes, TByteView(model).subspan(start, bytes.size()))) << step;
    ASSERT_EQ(blob.AsBytes(), model) << step;
  }
}

TEST(Blob, KeepsItsBytesInPiecesThatAreNeverMoved) {
  const auto blob = InPieces({"0123456789", "abcde"});
  EXPECT_THAT(PieceUse(*blob), ElementsAre(10, 5));
  blob->Truncate(4);
  blob->SetSize(7);
  // Truncate leaves the second piece in the chain with no bytes in it, and SetSize then adds a new
  // piece of 3 instead of filling it. Defrag(3) drops the empty piece but keeps the one of 3,
  // while Defrag(0) joins everything: 4 + 3 = 7.
  EXPECT_THAT(PieceUse(*blob), ElementsAre(4, 0, 3));
  blob->Defrag(3);
  EXPECT_THAT(PieceUse(*blob), ElementsAre(4, 3));
  blob->Defrag(0);
  EXPECT_THAT(PieceUse(*blob), ElementsAre(7));

  TBlob other;
  // A piece may be freed only through the BLOB that it belongs to.
  EXPECT_THROW(other.FreePiece(blob->FirstPiece()), EAssertionFailed);
  EXPECT_THROW(TBlob::AllocPiece(0), EAssertionFailed);
}

TEST(Blob, IsNullUntilWrittenAndAfterClear) {
  TBlob blob;
  blob.EnableCache();
  blob.Clear();
  EXPECT_TRUE(blob.IsNull());
  EXPECT_FALSE(blob.CanRollback());

  // An empty string is a value of its own, distinct from null, and canceling it leads back to
  // null.
  blob.SetAsString("");
  EXPECT_TRUE(blob.IsEmpty());
  EXPECT_FALSE(blob.IsNull());
  blob.Cancel();
  EXPECT_TRUE(blob.IsNull());
}

TEST(Blob, ClonesShareTheOldOrTheCurrentContent) {
  const auto blob = InPieces({"old"});
  blob->EnableCache();
  blob->SetAsString("new");
  // A second change must not replace the content saved by the first, so the old value stays "old"
  // and not "new".
  blob->SetAsString("newer");
  EXPECT_EQ(blob->Clone(true, false)->AsString(), "old");
  // The equal addresses show that the clone shares the data and does not copy it.
  EXPECT_EQ(&blob->Clone(false, true)->GetData(), &blob->GetData());
  EXPECT_TRUE(blob->Clone(false, false)->IsNull());
  EXPECT_EQ(blob->AsString(), "newer");
}

TEST(Blob, ConvertsTextWhoseCharactersSpanPieces) {
  // The pieces cut é after its first byte and 😀 after its second. The text has 8 bytes in UTF-8
  // and 5 units, or 10 bytes, in UTF-16.
  const auto narrow = InPieces({"a\xC3", "\xA9\xF0\x9F", "\x98\x80z"});
  EXPECT_EQ(narrow->AsWideString(), u"aé😀z");
  EXPECT_EQ(narrow->GetSizeUni(), 10);
  // Byte 8 in UTF-16 is where z starts, and there 1 + 2 + 4 = 7 bytes of UTF-8 come before it.
  // Byte 6 would fall between the two surrogates, and 12 lies past the end; neither has a
  // counterpart.
  EXPECT_EQ(narrow->GetAnsiPosition(8), 7);
  EXPECT_RAISES(narrow->GetAnsiPosition(6), Exception, "Invalid BLOB position");
  EXPECT_RAISES(narrow->GetAnsiPosition(12), Exception, "Invalid BLOB position");
  EXPECT_THROW(narrow->GetSizeAnsi(), EAssertionFailed);

  const std::string_view units = AsText(AsBytes(u"aé😀z"));
  // Cuts after 3 and 6 bytes split a unit in the middle and part the surrogates of 😀.
  const auto wide =
      InPieces({units.substr(0, 3), units.substr(3, 3), units.substr(6)}, /*is_unicode=*/true);
  EXPECT_EQ(wide->AsString(), "aé😀z");
  EXPECT_EQ(wide->GetSizeAnsi(), 8);
  // Three bytes of UTF-8 are a and é, which take two units or 4 bytes here. Position 2 is inside
  // é.
  EXPECT_EQ(wide->GetUniPosition(3), 4);
  EXPECT_RAISES(wide->GetUniPosition(2), Exception, "Invalid BLOB position");
}

TEST(Blob, CancelUndoesAChangeOfTextWidth) {
  const auto blob = InPieces({"né"});
  blob->EnableCache();
  blob->SetIsUnicode(true);
  EXPECT_EQ(blob->AsBytes(), ToBytes(AsBytes(u"né")));
  // Both the bytes and the width flag must go back, or the old UTF-8 bytes would be read as
  // UTF-16.
  blob->Cancel();
  EXPECT_FALSE(blob->IsUnicode());
  EXPECT_EQ(blob->AsString(), "né");
}

TEST(Blob, ConvertsLineBreaksAcrossPieces) {
  // The first break has its two characters in different pieces and must not get a second CR. The
  // line feed after b gets one, and the lone CR at the end is left as it is in both directions.
  const auto blob = InPieces({"a\r", "\nb\n", "\r"});
  blob->AddCR();
  EXPECT_EQ(blob->AsString(), "a\r\nb\r\n\r");
  blob->SetIsUnicode(true);
  blob->RemoveCR();
  EXPECT_EQ(blob->AsWideString(), u"a\nb\n\r");
}

TEST(Blob, ReplacesTheContentOfStreamsFilesAndOtherBlobs) {
  const auto blob = InPieces({"some ", "text"});
  blob->SetPieceSize(4);
  // The stream starts out longer than the BLOB, so leftover x characters would show if saving only
  // overwrote the front.
  TMemoryStream stream(TBytes(100, 'x'));
  blob->SaveToStream(stream);
  EXPECT_EQ(AsText(stream.Bytes()), "some text");

  const test::TTempDir dir;
  blob->SaveToFile(dir / "blob");
  const auto copy = InPieces({"something longer"});
  copy->LoadFromFile(dir / "blob");
  EXPECT_EQ(copy->AsString(), "some text");

  blob->SetIsUnicode(true);
  copy->Assign(*blob);
  // Assigning a BLOB to itself must not clear the content before it is copied.
  copy->Assign(*copy);
  EXPECT_TRUE(copy->IsUnicode());
  EXPECT_EQ(copy->AsString(), "some text");

  stream.Clear();
  copy->LoadFromStream(stream);
  // Loading from an empty stream gives null, not an empty value.
  EXPECT_TRUE(copy->IsNull());
}

}  // namespace
}  // namespace xelvantis
