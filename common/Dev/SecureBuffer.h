// Fixed-size byte buffers for secrets (PINs, mnemonics), wiped when they go.
#pragma once

#include <string.h>

#include <array>
#include <string>

template <size_t N>
class SecureBuffer {
 public:
  SecureBuffer() { data_.fill(0); }
  ~SecureBuffer() { explicit_bzero(data_.data(), N); }
  SecureBuffer(const SecureBuffer&) = delete;
  SecureBuffer& operator=(const SecureBuffer&) = delete;

  char* data() { return data_.data(); }
  static constexpr size_t size() { return N; }

 private:
  std::array<char, N> data_;
};

/// Wipes a string's bytes before it is released.
class WipedString {
 public:
  explicit WipedString(std::string text) : text_(std::move(text)) {}
  ~WipedString() { explicit_bzero(text_.data(), text_.size()); }
  WipedString(const WipedString&) = delete;
  WipedString& operator=(const WipedString&) = delete;

  const std::string& str() const { return text_; }

 private:
  std::string text_;
};
