#include <gmock/gmock.h>

#include <set>
#include <thread>

#include "crypto/random/generators.h"
#include "runtime/streams/stream.h"
#include "support/process.h"

namespace xelvantis::test {
namespace {

TBytes Draw(IScRandom& generator, size_t count = 19) {
  TBytes bytes(count);
  generator.Random(bytes);
  return bytes;
}

template <class Generator>
class PrivateGenerator : public testing::Test {};
using TGenerators = testing::Types<TScRandom, TScRandomLFSR>;
TYPED_TEST_SUITE(PrivateGenerator, TGenerators);

TYPED_TEST(PrivateGenerator, RepeatsOnlyOnTheSameObjectWithTheSameSeed) {
  const TBytes seed = ToBytes("a seed of twenty....");
  TypeParam generator, other;
  generator.Seed(seed);
  const TBytes first = Draw(generator);
  EXPECT_NE(Draw(generator), first);

  TMemoryStream stream(seed);
  stream.SetPosition(5);
  generator.SeedFromStream(stream);
  Draw(generator, 0);
  EXPECT_EQ(Draw(generator), first);

  generator.SeedBytes(seed);
  TBytes framed(first.size() + 2);
  generator.RandomRange(framed, 2, first.size());
  EXPECT_EQ(ToBytes(TByteView(framed).subspan(2)), first);

  other.Seed(seed);
  EXPECT_NE(Draw(other), first);
  generator.Seed(AsBytes("another seed"));
  EXPECT_NE(Draw(generator), first);
}

TYPED_TEST(PrivateGenerator, ThreadsShareOneSequenceWithoutLosingAnyOfIt) {
  TypeParam generator;
  generator.Seed(AsBytes("seed"));
  std::vector<TBytes> drawn(400);
  {
    std::vector<std::jthread> threads;
    for (size_t first = 0; first < 4; ++first) {
      threads.emplace_back([&, first] {
        for (size_t i = first; i < drawn.size(); i += 4) drawn[i] = Draw(generator);
      });
    }
  }
  generator.Seed(AsBytes("seed"));
  std::set<TBytes> alone;
  for (size_t i = 0; i < drawn.size(); ++i) alone.insert(Draw(generator));
  EXPECT_EQ(alone.size(), drawn.size());
  EXPECT_EQ(alone, std::set<TBytes>(drawn.begin(), drawn.end()));
}

// A forked child has the same memory, so any state kept there would give it the parent's bytes.
TEST(SystemRandom, SecretsDifferBetweenAProcessAndItsFork) {
  TScRandomLFSR unseeded;
  TCipher_Blowfish cipher;
  RandomSource().Seed(AsBytes("ignored"));
  const auto draw_from_key = [&] {
    cipher.GenerateKey();
    TBytes block(19);
    cipher.Encode(block);
    return block;
  };
  const std::function<TBytes()> sources[] = {[] { return Draw(RandomSource()); },
                                             [&] { return Draw(unseeded); }, draw_from_key};
  for (const auto& source : sources) {
    const TBytes in_child = InForkedChild(source, source().size());
    EXPECT_NE(source(), in_child);
  }
}

}  // namespace
}  // namespace xelvantis::test
