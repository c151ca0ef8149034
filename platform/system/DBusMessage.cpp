/*
 * Builds method calls as D-Bus bytes and reads back the header and first argument of received
 * messages. On the way in, MessageLength needs only the fixed header and says how many bytes to
 * collect; ParseMessage then takes exactly that many, and ReadFirstArgument uses the byte order,
 * signature and body offset it found. Writer and Reader both count alignment from the start of the
 * message, so offsets must be relative to the whole message, not to a slice of it. A Reader
 * failure sticks, which lets several reads share one later ok() check.
 */
#include "platform/system/DBusMessage.h"

#include <cstring>

namespace platform::dbus {

namespace {

constexpr uint8_t kProtocolVersion = 1;
constexpr uint8_t kFieldPath = 1;
constexpr uint8_t kFieldInterface = 2;
constexpr uint8_t kFieldMember = 3;
constexpr uint8_t kFieldErrorName = 4;
constexpr uint8_t kFieldReplySerial = 5;
constexpr uint8_t kFieldDestination = 6;
constexpr uint8_t kFieldSignature = 8;
// Containers and variants nest at most this deep; deeper data is refused rather than
// followed by recursion.
constexpr int kMaxDepth = 64;

// Rounds up to the next multiple: 13 aligned to 8 gives 20 / 8 * 8 = 16, while 16 stays 16.
constexpr size_t AlignUp(size_t offset, size_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

class Writer {
 public:
  std::vector<uint8_t> bytes;

  void Pad(size_t alignment) { bytes.resize(AlignUp(bytes.size(), alignment), 0); }
  void Byte(uint8_t value) { bytes.push_back(value); }
  void U32(uint32_t value) {
    Pad(4);
    bytes.resize(bytes.size() + 4);
    PutU32At(bytes.size() - 4, value);
  }
  // Also fills in lengths known only once the data after them is written. Shifting makes the bytes
  // little-endian on any host: 1000 becomes e8 03 00 00.
  void PutU32At(size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  // The length leaves out the closing nul: "Get" is 03 00 00 00, the three letters, then 00.
  void String(std::string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  }
  // Unlike a string, a signature has a one-byte length and needs no padding; that byte can express
  // at most 255 characters.
  void Signature(std::string_view signature) {
    Byte(static_cast<uint8_t>(signature.size()));
    bytes.insert(bytes.end(), signature.begin(), signature.end());
    bytes.push_back(0);
  }
  // A header field is a struct of a code and a variant, so it starts on a multiple of 8 and
  // carries its value's type. The path "/a" at offset 16 puts the code at 16, the type signature
  // at 17 to 19, the string length at 20 and the text at 24.
  void Field(uint8_t code, char type, std::string_view value) {
    Pad(8);
    Byte(code);
    Signature(std::string_view(&type, 1));
    if (type == 'g') {
      Signature(value);
    } else {
      String(value);
    }
  }
};

// Reads values at their alignment from a span it never leaves; after the first
// failure every read fails and gives an empty value.
class Reader {
 public:
  Reader(std::span<const uint8_t> data, bool bigEndian, size_t offset)
      : data_(data), bigEndian_(bigEndian), pos_(offset) {
    // Until a failure, pos_ never exceeds the data size; the subtractions in Skip and Text depend
    // on this and test failed_ first.
    if (pos_ > data_.size()) failed_ = true;
  }

  bool ok() const { return !failed_; }
  size_t position() const { return pos_; }

  bool Align(size_t alignment) {
    const size_t aligned = AlignUp(pos_, alignment);
    if (failed_ || aligned > data_.size()) return Fail();
    for (; pos_ < aligned; ++pos_) {
      if (data_[pos_] != 0) return Fail();  // padding must be zero
    }
    return true;
  }
  bool Skip(size_t count) {
    // Comparing with the bytes left, rather than adding to pos_, keeps a huge count from wrapping
    // around.
    if (failed_ || count > data_.size() - pos_) return Fail();
    pos_ += count;
    return true;
  }
  uint8_t U8() {
    if (!Skip(1)) return 0;
    return data_[pos_ - 1];
  }
  // Zero is both a valid value and the failure result; only ok() tells them apart.
  uint32_t U32() {
    if (!Align(4) || !Skip(4)) return 0;
    const uint8_t* p = data_.data() + pos_ - 4;
    if (bigEndian_) return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  // A boolean takes four bytes on the wire, and values other than 0 and 1 are malformed.
  std::optional<bool> Boolean() {
    const uint32_t value = U32();
    if (value > 1) Fail();
    if (!ok()) return std::nullopt;
    return value == 1;
  }
  // A string or object path: length, bytes, terminating nul, no nul inside.
  std::string_view String() { return Text(U32()); }
  // A signature: one byte of length, then as a string.
  std::string_view Signature() { return Text(U8()); }

  // Passes over one value of the single complete type at signature[i], leaving i
  // after that type.
  bool SkipValue(std::string_view signature, size_t& i, int depth);

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }
  std::string_view Text(size_t length) {
    const size_t start = pos_;
    // The length must be strictly less than the bytes left, because the nul needs one more: with 4
    // bytes left, the longest text is 3.
    if (failed_ || length >= data_.size() - pos_ || data_[pos_ + length] != 0) {
      Fail();
      return {};
    }
    const char* text = reinterpret_cast<const char*>(data_.data() + start);
    if (std::memchr(text, 0, length) != nullptr) {
      Fail();
      return {};
    }
    pos_ += length + 1;
    // The view points into the message, so it must be copied to outlive those bytes.
    return std::string_view(text, length);
  }

  std::span<const uint8_t> data_;
  bool bigEndian_;
  size_t pos_;
  bool failed_ = false;
};

bool IsBasicType(char type) {
  // strchr also finds the string's own terminating nul, so type 0 has to be excluded separately.
  return std::strchr("ybnqiuxtdhsog", type) != nullptr && type != 0;
}

size_t AlignmentOf(char type) {
  switch (type) {
    case 'n':
    case 'q':
      return 2;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
    case 's':
    case 'o':
    case 'a':
      return 4;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{':
      return 8;
    default:
      return 1;  // y, g, v
  }
}

// The index just past the single complete type that starts at signature[i]; npos
// when there is none.
size_t TypeEnd(std::string_view signature, size_t i, int depth) {
  // The depth limit bounds the recursion on signatures that come from the peer.
  if (depth > kMaxDepth || i >= signature.size()) return std::string_view::npos;
  const char type = signature[i];
  if (IsBasicType(type) || type == 'v') return i + 1;
  // An array's type ends where its element type ends: in "a(ss)" the struct runs from 1 to 5, so
  // the array also ends at 5.
  if (type == 'a') return TypeEnd(signature, i + 1, depth + 1);
  if (type == '(') {
    size_t j = i + 1;
    // A struct needs at least one member, so "()" is not a type.
    if (j < signature.size() && signature[j] == ')') return std::string_view::npos;
    while (j < signature.size() && signature[j] != ')') {
      j = TypeEnd(signature, j, depth + 1);
      if (j == std::string_view::npos) return j;
    }
    return j < signature.size() ? j + 1 : std::string_view::npos;
  }
  if (type == '{') {
    // A dict entry holds exactly two types, and its key must be a basic one.
    if (i + 1 >= signature.size() || !IsBasicType(signature[i + 1])) return std::string_view::npos;
    const size_t j = TypeEnd(signature, i + 2, depth + 1);
    // npos is larger than any signature size, so this test also catches a value type that failed
    // to parse.
    if (j >= signature.size() || signature[j] != '}') return std::string_view::npos;
    return j + 1;
  }
  return std::string_view::npos;
}

bool IsSingleCompleteType(std::string_view signature) {
  // "ss" is refused because its first type ends at 1, not 2.
  return !signature.empty() && TypeEnd(signature, 0, 0) == signature.size();
}

bool Reader::SkipValue(std::string_view signature, size_t& i, int depth) {
  if (failed_ || depth > kMaxDepth || i >= signature.size()) return Fail();
  const char type = signature[i];
  switch (type) {
    case 'y':
      U8();
      break;
    case 'n':
    case 'q':
      if (Align(2)) Skip(2);
      break;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
      U32();
      break;
    case 'x':
    case 't':
    case 'd':
      if (Align(8)) Skip(8);
      break;
    case 's':
    case 'o':
      String();
      break;
    case 'g':
      Signature();
      break;
    case 'v': {
      // A variant brings its own signature, walked with a separate index; in the outer signature
      // it is just the one character 'v'.
      const std::string_view inner = Signature();
      if (!ok() || !IsSingleCompleteType(inner)) return Fail();
      size_t j = 0;
      // The result can be ignored because a failure stays in failed_ and shows in the final ok().
      SkipValue(inner, j, depth + 1);
      break;
    }
    case 'a': {
      const size_t end = TypeEnd(signature, i, depth);
      if (end == std::string_view::npos) return Fail();
      // The length counts the elements but not the padding before the first one, so alignment
      // comes before the skip, even for an empty array.
      const uint32_t length = U32();
      // Elements are not looked into: the length alone says where the array ends.
      if (Align(AlignmentOf(signature[i + 1]))) Skip(length);
      i = end;
      return ok();
    }
    case '(':
    case '{': {
      const char close = type == '(' ? ')' : '}';
      // Checking the whole type first guarantees that the loop below meets the closing bracket
      // before the signature ends.
      if (TypeEnd(signature, i, depth) == std::string_view::npos || !Align(8)) return Fail();
      size_t j = i + 1;
      while (ok() && signature[j] != close) SkipValue(signature, j, depth + 1);
      i = j + 1;
      return ok();
    }
    default:
      return Fail();
  }
  ++i;
  return ok();
}

}  // namespace

std::vector<uint8_t> MarshalMethodCall(const MethodCall& call, uint32_t serial) {
  // One 's' per argument: two strings give "ss", matching the order in which the body is written.
  std::string signature(call.stringArguments.size(), 's');
  Writer w;
  w.bytes.reserve(256);
  w.Byte('l');
  w.Byte(static_cast<uint8_t>(MessageType::MethodCall));
  w.Byte(0);  // flags: a reply is wanted, auto-start allowed
  w.Byte(kProtocolVersion);
  w.U32(0);  // body length, set below
  w.U32(serial);
  w.U32(0);  // header field array length, set below
  const size_t fieldsStart = w.bytes.size();
  w.Field(kFieldPath, 'o', call.path);
  // Empty interface and destination are left out as absent fields, while path and member are
  // written for each call.
  if (!call.interface.empty()) w.Field(kFieldInterface, 's', call.interface);
  w.Field(kFieldMember, 's', call.member);
  if (!call.destination.empty()) w.Field(kFieldDestination, 's', call.destination);
  if (!signature.empty()) w.Field(kFieldSignature, 'g', signature);
  // Measured before the padding, which the field length must not count. In the Hello call the
  // fields run from 16 to 125, so 109 is stored and the body starts at 128.
  w.PutU32At(12, static_cast<uint32_t>(w.bytes.size() - fieldsStart));
  w.Pad(8);
  const size_t bodyStart = w.bytes.size();
  for (std::string_view argument : call.stringArguments) w.String(argument);
  w.PutU32At(4, static_cast<uint32_t>(w.bytes.size() - bodyStart));
  // Without the move, returning a member of a local object would copy the buffer.
  return std::move(w.bytes);
}

std::optional<size_t> MessageLength(std::span<const uint8_t> start) {
  if (start.size() < kFixedHeaderSize) return std::nullopt;
  if ((start[0] != 'l' && start[0] != 'B') || start[3] != kProtocolVersion) return std::nullopt;
  Reader r(start.first(kFixedHeaderSize), start[0] == 'B', 4);
  // Held in 64 bits, so that a body length near 4 GiB gives a total over the limit instead of a
  // small, wrapped one.
  const uint64_t bodyLength = r.U32();
  r.U32();  // serial
  const uint64_t fieldsLength = r.U32();
  // The padding after the fields is there even when the body is empty. With 109 bytes of fields
  // and 12 of body: 16 + 109 = 125, aligned to 128, total 140.
  const uint64_t total = AlignUp(kFixedHeaderSize + fieldsLength, 8) + bodyLength;
  if (!r.ok() || total > kMaxMessageSize) return std::nullopt;
  return static_cast<size_t>(total);
}

std::optional<ReceivedMessage> ParseMessage(std::span<const uint8_t> message) {
  const auto length = MessageLength(message);
  // The span must end exactly where the message does; a caller holding more bytes cuts it first.
  if (!length || *length != message.size()) return std::nullopt;
  ReceivedMessage out;
  out.bigEndian = message[0] == 'B';
  out.type = static_cast<MessageType>(message[1]);
  // Only type 0 is invalid; unknown higher types pass, so that a caller can skip such messages and
  // keep the connection.
  if (message[1] == 0) return std::nullopt;

  Reader fixed(message, out.bigEndian, 12);
  // MessageLength has already shown that the fields fit in the message, so cutting the span here
  // stays in range.
  const size_t fieldsEnd = kFixedHeaderSize + fixed.U32();
  // The fields are read within their own bytes, never on into the body.
  Reader r(message.first(fieldsEnd), out.bigEndian, kFixedHeaderSize);
  while (r.ok() && r.position() < fieldsEnd) {
    r.Align(8);
    const uint8_t code = r.U8();
    const std::string_view type = r.Signature();
    if (!r.ok() || !IsSingleCompleteType(type)) return std::nullopt;
    if (code == kFieldErrorName && type == "s") {
      out.errorName = r.String();
    } else if (code == kFieldReplySerial && type == "u") {
      out.replySerial = r.U32();
    } else if (code == kFieldSignature && type == "g") {
      out.signature = r.Signature();
    } else {
      // Unknown fields, and known codes with an unexpected type, are passed over. Depth starts at
      // 1 because the value already sits inside a variant.
      size_t i = 0;
      r.SkipValue(type, i, 1);
    }
  }
  if (!r.ok()) return std::nullopt;
  out.bodyOffset = AlignUp(fieldsEnd, 8);
  // This padding lies beyond the field reader's span, so it is checked by hand.
  for (size_t i = fieldsEnd; i < out.bodyOffset; ++i) {
    if (message[i] != 0) return std::nullopt;
  }
  // A reply that names no call could never be matched to one, so it counts as malformed.
  if (out.type == MessageType::MethodReturn && out.replySerial == 0) return std::nullopt;
  if (out.type == MessageType::Error && (out.replySerial == 0 || out.errorName.empty())) {
    return std::nullopt;
  }
  return out;
}

std::optional<Value> ReadFirstArgument(std::span<const uint8_t> message,
                                       const ReceivedMessage& header, char expected) {
  // Only the first type is compared: a body of "so" read as 's' gives its string and leaves the
  // object path unread.
  if (header.signature.empty() || header.signature[0] != expected) return std::nullopt;
  Reader r(message, header.bigEndian, header.bodyOffset);
  Value value;
  value.type = expected;
  if (expected == 'v') {
    // The variant's signature precedes its value. With the body at 128, a string's signature takes
    // 128 to 130, 131 is padding and the length is at 132.
    const std::string_view inner = r.Signature();
    if (!r.ok() || inner.size() != 1) return std::nullopt;
    // The switch then treats the inner value like a plain argument, and a container or nested
    // variant ends in nullopt.
    value.type = inner[0];
  }
  switch (value.type) {
    case 's':
    case 'o':
      // Copied into the value, which therefore stays valid after the message bytes are discarded.
      value.text = r.String();
      break;
    case 'b': {
      const auto boolean = r.Boolean();
      if (!boolean) return std::nullopt;
      value.boolean = *boolean;
      break;
    }
    default:
      return std::nullopt;
  }
  if (!r.ok()) return std::nullopt;
  return value;
}

}  // namespace platform::dbus
