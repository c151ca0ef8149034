// A secret string leaves none of its characters behind: not in a block it gives back,
// and not in its own inline buffer, which no allocator sees. The inline buffer is read
// straight from the object's bytes (after its end, after a move, a clear, a shrink or
// a growth); the blocks are read as they are given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "common/Secrets/SecretString.h"

namespace secrets {
namespace {

size_t g_blocksSeen = 0;
size_t g_dirtyBlocks = 0;

void TakeBlock(void* p, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  if (std::any_of(bytes, bytes + size, [](unsigned char b) { return b != 0; })) ++g_dirtyBlocks;
  ++g_blocksSeen;
  ::operator delete(p);
}

// Takes over the release of wiped blocks for one test.
class SecretStringTest : public ::testing::Test {
 protected:
  SecretStringTest() : previous_(SetWipedReleaseForTesting(&TakeBlock)) {
    g_blocksSeen = 0;
    g_dirtyBlocks = 0;
  }
  ~SecretStringTest() override { SetWipedReleaseForTesting(previous_); }

 private:
  WipedReleaseFunction previous_;
};

// Whether `memory` holds the characters of `secret` (in the string's own width).
template <typename CharT>
bool Holds(const void* memory, size_t size, std::basic_string_view<CharT> secret) {
  const auto* begin = static_cast<const char*>(memory);
  const std::string_view haystack(begin, size);
  const std::string_view needle(reinterpret_cast<const char*>(secret.data()),
                                secret.size() * sizeof(CharT));
  return haystack.find(needle) != std::string_view::npos;
}

// Whether any run of a few characters of `secret` is left in `memory`: a string that
// is emptied keeps its characters but the first, which its terminator overwrites.
template <typename CharT>
bool HoldsAPart(const void* memory, size_t size, std::basic_string_view<CharT> secret) {
  const size_t part = sizeof(CharT) == 1 ? 3 : 2;
  for (size_t i = 0; i + part <= secret.size(); ++i) {
    if (Holds(memory, size, secret.substr(i, part))) return true;
  }
  return false;
}

// A string object in storage that outlives it, so its bytes can be read after its end.
template <typename S>
struct Slot {
  alignas(S) unsigned char bytes[sizeof(S)];
  S& operator*() { return *std::launder(reinterpret_cast<S*>(bytes)); }
  S* operator->() { return &**this; }
};

template <typename CharT>
void ExpectInlineBufferWiped(std::basic_string_view<CharT> secret) {
  using S = BasicSecretString<CharT>;
  // Short enough to stay inline, which a plain string would leave as it was.
  ASSERT_LT(secret.size(), S().capacity() + 1);

  Slot<S> ended;
  new (ended.bytes) S(secret);
  ASSERT_TRUE(Holds(ended.bytes, sizeof ended.bytes, secret)) << "the secret is not inline";
  ended->~S();
  EXPECT_FALSE(HoldsAPart(ended.bytes, sizeof ended.bytes, secret)) << "left at its end";

  S movedFrom(secret);
  S moved(std::move(movedFrom));
  EXPECT_EQ(moved, secret);
  EXPECT_TRUE(movedFrom.empty());
  EXPECT_FALSE(HoldsAPart(&movedFrom, sizeof movedFrom, secret)) << "left in the moved-from";

  S assignedFrom(secret);
  S target;
  target = std::move(assignedFrom);
  EXPECT_EQ(target, secret);
  EXPECT_FALSE(HoldsAPart(&assignedFrom, sizeof assignedFrom, secret)) << "left by move assignment";

  S cleared(secret);
  cleared.clear();
  EXPECT_FALSE(HoldsAPart(&cleared, sizeof cleared, secret)) << "left by clear";

  S shrunk(secret);
  shrunk.resize(1);
  EXPECT_FALSE(HoldsAPart(&shrunk, sizeof shrunk, secret.substr(1))) << "left by a shrink";
}

TEST_F(SecretStringTest, ShortSecretsLeaveNothingInTheInlineBuffer) {
  ExpectInlineBufferWiped<char>("135790");
  ExpectInlineBufferWiped<wchar_t>(L"135");
}

// Typed character by character, as an edit box hands them over: the string moves from
// its inline buffer to blocks, and none of the places it left keeps what it held.
TEST_F(SecretStringTest, GrowingLeavesNothingBehind) {
  const std::string_view words = "abandon ability able about above absent absorb abstract";
  Slot<SecretString> slot;
  new (slot.bytes) SecretString();
  for (char c : words) slot->push_back(c);
  EXPECT_EQ(*slot, words);
  EXPECT_FALSE(HoldsAPart(slot.bytes, sizeof slot.bytes, words.substr(0, 16)))
      << "the first characters stayed in the inline buffer";
  slot->~SecretString();
  EXPECT_FALSE(HoldsAPart(slot.bytes, sizeof slot.bytes, words.substr(0, 16)));
  EXPECT_GE(g_blocksSeen, 2u) << "the blocks did not go through the wiping allocator";
  EXPECT_EQ(g_dirtyBlocks, 0u);
}

// A long secret's block: moved to another string, assigned over, shrunk and cleared,
// every block given back is zero.
TEST_F(SecretStringTest, BlocksAreZeroWhenGivenBack) {
  const std::wstring_view words = L"zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong";
  {
    SecretWString a(words);
    SecretWString b(std::move(a));
    SecretWString c(words);
    c = std::move(b);  // c's own block is given back here
    EXPECT_EQ(c, words);
    SecretWString d = c.Copy();
    d.resize(3);
    EXPECT_EQ(d, L"zoo");
    c.clear();
  }
  EXPECT_GE(g_blocksSeen, 3u);
  EXPECT_EQ(g_dirtyBlocks, 0u);
}

}  // namespace
}  // namespace secrets
