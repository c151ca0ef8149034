// A string for secrets (PINs, mnemonic words), narrow or wide.
//
// Its blocks come from the wiping allocator, but a short string lives inside the
// string object itself and never reaches an allocator. So the class wipes its own
// storage (inline or not) whenever characters could be left behind: at its end, on
// clear and on shrinking, when it moves to a larger block, and in the string it is
// moved from. Copies are explicit (Copy()), so none is made by accident.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/Secrets/Wipe.h"
#include "common/Secrets/WipingAllocator.h"

namespace secrets {

template <typename CharT>
class BasicSecretString {
 public:
  using View = std::basic_string_view<CharT>;

  BasicSecretString() = default;
  explicit BasicSecretString(View text) { append(text); }
  ~BasicSecretString() { WipeStorage(); }

  BasicSecretString(BasicSecretString&& other) noexcept : text_(std::move(other.text_)) {
    other.clear();
  }
  BasicSecretString& operator=(BasicSecretString&& other) noexcept {
    if (this != &other) {
      clear();
      text_ = std::move(other.text_);
      // The moved-from string may now hold this one's old block, or a copy of the
      // characters in its inline buffer.
      other.clear();
    }
    return *this;
  }
  BasicSecretString(const BasicSecretString&) = delete;
  BasicSecretString& operator=(const BasicSecretString&) = delete;

  BasicSecretString Copy() const { return BasicSecretString(view()); }

  const CharT* data() const noexcept { return text_.data(); }
  CharT* data() noexcept { return text_.data(); }
  const CharT* c_str() const noexcept { return text_.c_str(); }
  std::size_t size() const noexcept { return text_.size(); }
  std::size_t length() const noexcept { return text_.size(); }
  std::size_t capacity() const noexcept { return text_.capacity(); }
  bool empty() const noexcept { return text_.empty(); }
  View view() const noexcept { return View(text_.data(), text_.size()); }
  operator View() const noexcept { return view(); }
  CharT operator[](std::size_t i) const noexcept { return text_[i]; }

  void clear() noexcept {
    WipeStorage();
    text_.clear();
  }

  void append(View text) {
    Reserve(text_.size() + text.size());
    text_.append(text.data(), text.size());
  }
  void push_back(CharT c) {
    Reserve(text_.size() + 1);
    text_.push_back(c);
  }
  BasicSecretString& operator+=(View text) {
    append(text);
    return *this;
  }
  BasicSecretString& operator+=(CharT c) {
    push_back(c);
    return *this;
  }

  void resize(std::size_t n, CharT fill = CharT()) {
    if (n < text_.size()) {
      Wipe(text_.data() + n, (text_.size() - n) * sizeof(CharT));
    } else {
      Reserve(n);
    }
    text_.resize(n, fill);
  }

  /// Makes room for `n` characters. Growing moves the characters to a new block that
  /// this class makes, so the old storage (inline or not) is wiped here.
  void Reserve(std::size_t n) {
    if (n <= text_.capacity()) return;
    Storage larger;
    larger.reserve(std::max(n, 2 * text_.capacity()));
    larger.append(text_.data(), text_.size());
    WipeStorage();
    text_ = std::move(larger);
  }

  friend bool operator==(const BasicSecretString& a, View b) noexcept { return a.view() == b; }

 private:
  using Storage = std::basic_string<CharT, std::char_traits<CharT>, WipingAllocator<CharT>>;

  // Everything the string owns: its characters up to the capacity and the terminator's
  // place, in the inline buffer or in the block.
  void WipeStorage() noexcept { Wipe(text_.data(), (text_.capacity() + 1) * sizeof(CharT)); }

  Storage text_;
};

using SecretString = BasicSecretString<char>;
using SecretWString = BasicSecretString<wchar_t>;

}  // namespace secrets
