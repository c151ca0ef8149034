// Skin archive reading, layout parsing and attribute values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>

#include "LayoutParserWithQt.h"
#include "SkinFixture.h"
#include "platform/toolkit/Attributes.h"
#include "platform/toolkit/LayoutParser.h"
#include "platform/toolkit/PaintManager.h"
#include "platform/toolkit/SkinArchive.h"
#include "platform/toolkit/SkinPixels.h"

namespace toolkit {
namespace {

TEST(SkinArchiveTest, ReadsStoredAndDeflatedEntriesByPlainName) {
  const std::string big(5000, 'x');
  for (bool stored : {false, true}) {
    std::vector<unsigned char> bytes =
        test::MakeZip({{"a.xml", "<Window/>"}, {"b.png", big}}, stored);
    std::unique_ptr<SkinArchive> archive = SkinArchive::Open(bytes);
    ASSERT_TRUE(archive) << "stored=" << stored;
    EXPECT_EQ(archive->EntryNames(), (std::vector<std::string>{"a.xml", "b.png"}));
    std::vector<unsigned char> out;
    ASSERT_TRUE(archive->Read("b.png", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), big);
    // Back to an earlier entry, and the same one again: each read finds its own entry.
    for (int again = 0; again < 2; ++again) {
      ASSERT_TRUE(archive->Read("a.xml", out));
      EXPECT_EQ(std::string(out.begin(), out.end()), "<Window/>");
    }
    EXPECT_FALSE(archive->Read("B.PNG", out));
    EXPECT_FALSE(archive->Read("missing.png", out));
    // A stored entry is also handed out where it lies; a compressed one only by reading.
    const std::span<const unsigned char> inPlace = archive->StoredBytes("b.png");
    if (stored) {
      EXPECT_EQ(std::string(inPlace.begin(), inPlace.end()), big);
      EXPECT_TRUE(inPlace.data() > bytes.data() &&
                  inPlace.data() + inPlace.size() <= bytes.data() + bytes.size());
    } else {
      EXPECT_TRUE(inPlace.empty());
    }
    EXPECT_TRUE(archive->StoredBytes("missing.png").empty());
  }
}

TEST(SkinArchiveTest, RejectsWhatIsNotAnIntactZip) {
  std::vector<unsigned char> good = test::MakeZip({{"a.xml", std::string(300, 'q')}});
  std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<unsigned char> garbage(200, 0x5A);
  EXPECT_FALSE(SkinArchive::Open({}));
  EXPECT_FALSE(SkinArchive::Open(truncated));
  EXPECT_FALSE(SkinArchive::Open(garbage));

  // A flipped byte inside the compressed data is caught by the entry's checksum.
  std::vector<unsigned char> damaged = good;
  damaged[40] ^= 0xFF;
  std::unique_ptr<SkinArchive> archive = SkinArchive::Open(damaged);
  std::vector<unsigned char> out;
  if (archive) {
    EXPECT_FALSE(archive->Read("a.xml", out));
  }
}

// What the central directory says of an entry is checked against the entry: a size
// other than the data's, a size above the limit, or data that does not match the
// checksum (a stored entry, where nothing but the checksum can tell) is refused.
TEST(SkinArchiveTest, RefusesEntriesThatDoNotMatchTheirDirectory) {
  for (bool stored : {false, true}) {
    const std::vector<unsigned char> good =
        test::MakeZip({{"a.xml", std::string(3000, 'q')}}, stored);
    const std::vector<unsigned char> signature = {'P', 'K', 1, 2};
    const auto entry = static_cast<size_t>(
        std::search(good.begin(), good.end(), signature.begin(), signature.end()) - good.begin());
    ASSERT_LT(entry + 28, good.size());
    auto withSize = [&](std::uint32_t size) {
      std::vector<unsigned char> bytes = good;
      for (int i = 0; i < 4; ++i)
        bytes[entry + 24 + i] = static_cast<unsigned char>(size >> (8 * i));
      return bytes;
    };
    for (std::uint32_t size : {std::uint32_t{100}, std::uint32_t{SkinArchive::kMaxEntrySize + 1}}) {
      const std::vector<unsigned char> bytes = withSize(size);
      std::unique_ptr<SkinArchive> archive = SkinArchive::Open(bytes);
      ASSERT_TRUE(archive);
      std::vector<unsigned char> out;
      EXPECT_FALSE(archive->Read("a.xml", out)) << "size " << size << " stored=" << stored;
      EXPECT_TRUE(out.empty());
      EXPECT_TRUE(archive->StoredBytes("a.xml").empty()) << "size " << size;
    }
    if (stored) {
      std::vector<unsigned char> damaged = good;
      damaged[40] ^= 0x01;  // inside the data, after the 30-byte header and the name
      std::unique_ptr<SkinArchive> archive = SkinArchive::Open(damaged);
      ASSERT_TRUE(archive);
      std::vector<unsigned char> out;
      EXPECT_FALSE(archive->Read("a.xml", out));
      EXPECT_TRUE(archive->StoredBytes("a.xml").empty());
    }
  }
}

// Every header the reader relies on is checked: an entry whose local header disagrees
// with the directory, whose data does not fit, or that needs what the reader does not do
// is refused, and a directory that does not add up refuses the whole archive. The
// patches change the local header and the directory alike where both hold a field, so
// that only the check under test can catch them.
TEST(SkinArchiveTest, RefusesHeadersThatDisagreeOrDoNotFit) {
  using Bytes = std::vector<unsigned char>;
  auto put16 = [](Bytes& bytes, size_t at, std::uint16_t value) {
    bytes[at] = static_cast<unsigned char>(value);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
  };
  auto put32 = [&](Bytes& bytes, size_t at, std::uint32_t value) {
    put16(bytes, at, static_cast<std::uint16_t>(value));
    put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
  };
  auto get32 = [](const Bytes& bytes, size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
  };
  // Offsets of the one entry's local header (the archive's start), its directory header
  // and the end record.
  struct Where {
    size_t local = 0, directory = 0, end = 0;
  };
  struct Case {
    const char* what;
    std::function<void(Bytes&, const Where&)> patch;
    bool archiveRefused;
  };
  // Sets a field of both headers; `local` and `directory` are its offsets in each.
  auto both16 = [&](size_t local, size_t directory, std::uint16_t value) {
    return [=](Bytes& b, const Where& w) {
      put16(b, w.local + local, value);
      put16(b, w.directory + directory, value);
    };
  };
  auto both32 = [&](size_t local, size_t directory, auto value) {
    return [=](Bytes& b, const Where& w) {
      put32(b, w.local + local, value(get32(b, w.local + local)));
      put32(b, w.directory + directory, value(get32(b, w.directory + directory)));
    };
  };
  // CRC-32 as the zip format defines it (reflected, polynomial 0xEDB88320).
  auto crcOf = [](const std::string& text) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : text) {
      crc ^= byte;
      for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  auto withSize = [&](std::uint32_t size, std::uint32_t crc, bool compressedToo = false) {
    return [=](Bytes& b, const Where& w) {
      if (compressedToo) {
        put32(b, w.local + 18, size);
        put32(b, w.directory + 20, size);
      }
      put32(b, w.local + 22, size);
      put32(b, w.directory + 24, size);
      put32(b, w.local + 14, crc);
      put32(b, w.directory + 16, crc);
    };
  };
  const std::vector<Case> cases = {
      {"local name differs", [](Bytes& b, const Where& w) { b[w.local + 30] = 'b'; }, false},
      {"local method differs", [&](Bytes& b, const Where& w) { put16(b, w.local + 8, 12); }, false},
      {"data runs past the end", both32(18, 20, [](std::uint32_t) { return 0x10000u; }), false},
      {"local header past the directory",
       [&](Bytes& b, const Where& w) {
         put32(b, w.directory + 42, static_cast<std::uint32_t>(w.directory));
       },
       false},
      {"unsupported method", both16(8, 10, 12), false},
      {"encrypted", both16(6, 8, 1), false},
      {"data descriptor", both16(6, 8, 8), false},
      // With the checksum of what the data would be at the size in the headers, only the
      // size itself can tell.
      {"inflates to more", withSize(2999, crcOf(std::string(2999, 'q'))), false},
      {"inflates to less", withSize(3001, crcOf(std::string(3000, 'q') + '\0')), false},
      // Stored data one byte longer takes in the directory's first byte.
      {"data runs into the directory", withSize(3001, crcOf(std::string(3000, 'q') + 'P'), true),
       false},
      {"checksum differs", both32(14, 16, [](std::uint32_t c) { return c ^ 1u; }), false},
      {"more entries than the directory holds",
       [&](Bytes& b, const Where& w) {
         put16(b, w.end + 8, 2);
         put16(b, w.end + 10, 2);
       },
       true},
      {"fewer entries than the directory holds",
       [&](Bytes& b, const Where& w) {
         put16(b, w.end + 8, 0);
         put16(b, w.end + 10, 0);
       },
       true},
      {"entry counts disagree", [&](Bytes& b, const Where& w) { put16(b, w.end + 8, 2); }, true},
      {"second disk", [&](Bytes& b, const Where& w) { put16(b, w.end + 4, 1); }, true},
      {"directory outside the data",
       [&](Bytes& b, const Where& w) { put32(b, w.end + 16, get32(b, w.end + 16) + 1); }, true},
      {"directory header damaged", [](Bytes& b, const Where& w) { b[w.directory + 2] = 9; }, true},
  };
  auto find = [](const Bytes& bytes, std::vector<unsigned char> signature) {
    return static_cast<size_t>(
        std::search(bytes.begin(), bytes.end(), signature.begin(), signature.end()) -
        bytes.begin());
  };
  for (bool stored : {false, true}) {
    const Bytes good = test::MakeZip({{"a.xml", std::string(3000, 'q')}}, stored);
    const Where where{0, find(good, {'P', 'K', 1, 2}), find(good, {'P', 'K', 5, 6})};
    ASSERT_LT(where.end, good.size());
    // Unpatched, the entry reads: each refusal below comes from its patch.
    std::unique_ptr<SkinArchive> intact = SkinArchive::Open(good);
    std::vector<unsigned char> whole;
    ASSERT_TRUE(intact && intact->Read("a.xml", whole)) << "stored=" << stored;
    for (const Case& c : cases) {
      Bytes bytes = good;
      c.patch(bytes, where);
      std::unique_ptr<SkinArchive> archive = SkinArchive::Open(bytes);
      EXPECT_EQ(!archive, c.archiveRefused) << c.what << " stored=" << stored;
      if (!archive) continue;
      std::vector<unsigned char> out(5, 'x');
      EXPECT_FALSE(archive->Read("a.xml", out)) << c.what << " stored=" << stored;
      EXPECT_TRUE(out.empty()) << c.what;
      EXPECT_TRUE(archive->StoredBytes("a.xml").empty()) << c.what << " stored=" << stored;
    }
  }
}

// Empty entries and names that differ in one byte read as written.
TEST(SkinArchiveTest, ReadsEmptyEntriesAndSimilarNames) {
  for (bool stored : {false, true}) {
    std::vector<unsigned char> bytes =
        test::MakeZip({{"empty.xml", ""}, {"dir/a.xml", "1"}, {"dir/a.xmm", "2"}}, stored);
    std::unique_ptr<SkinArchive> archive = SkinArchive::Open(bytes);
    ASSERT_TRUE(archive) << "stored=" << stored;
    std::vector<unsigned char> out(3, 'x');
    EXPECT_TRUE(archive->Read("empty.xml", out));
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(archive->Read("dir/a.xmm", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "2");
    EXPECT_FALSE(archive->Read("dir/a.xm", out));
    EXPECT_FALSE(archive->Read("a.xml", out));
  }
}

// The writer pads a stored entry's local header so that its data starts at the asked
// multiple, whatever came before it; the padded archive still reads as written.
TEST(SkinArchiveTest, StoredEntriesStartWhereTheWriterAlignedThem) {
  const std::map<std::string, std::string> entries = {
      {"a", "1"}, {"bb", std::string(17, 'b')}, {"ccc", std::string(3, 'c')}, {"d", ""}};
  for (size_t alignment : {size_t{4}, size_t{16}, size_t{64}}) {
    const std::vector<unsigned char> bytes = test::MakeZip(entries, true, alignment);
    std::unique_ptr<SkinArchive> archive = SkinArchive::Open(bytes);
    ASSERT_TRUE(archive) << alignment;
    for (const auto& [name, data] : entries) {
      const std::span<const unsigned char> inPlace = archive->StoredBytes(name);
      EXPECT_EQ(std::string(inPlace.begin(), inPlace.end()), data) << name;
      if (!data.empty()) {
        EXPECT_EQ(static_cast<size_t>(inPlace.data() - bytes.data()) % alignment, 0u)
            << name << " at " << alignment;
      }
    }
  }
}

TEST(SkinPixelsTest, HeaderIsReadOnlyWhenItDescribesTheWholeEntry) {
  auto entry = [](skinpixels::Header header, size_t rowBytes) {
    const auto head = skinpixels::Encode(header);
    std::vector<unsigned char> bytes(head.begin(), head.end());
    bytes.resize(bytes.size() + rowBytes, 0x7F);
    return bytes;
  };
  const skinpixels::Header good{3, 2, skinpixels::Layout::kArgb32Premultiplied};
  const std::optional<skinpixels::Header> read = skinpixels::Decode(entry(good, 3 * 2 * 4));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 3u);
  EXPECT_EQ(read->height, 2u);
  EXPECT_EQ(read->layout, skinpixels::Layout::kArgb32Premultiplied);

  std::vector<unsigned char> badMagic = entry(good, 24);
  badMagic[0] ^= 1;
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
  } refused[] = {
      {"nothing", {}},
      {"a header alone", entry(good, 0)},
      {"one byte short", entry(good, 23)},
      {"one byte over", entry(good, 25)},
      {"another magic", badMagic},
      {"layout 0", entry({3, 2, static_cast<skinpixels::Layout>(0)}, 24)},
      {"layout 4", entry({3, 2, static_cast<skinpixels::Layout>(4)}, 24)},
      {"no width", entry({0, 2, skinpixels::Layout::kRgb32}, 0)},
      {"no height", entry({3, 0, skinpixels::Layout::kRgb32}, 0)},
      {"too wide", entry({skinpixels::kLargestSide + 1, 1, skinpixels::Layout::kRgb32},
                         (skinpixels::kLargestSide + 1) * 4)},
      {"sides far too large", entry({0x80000000u, 0x80000000u, skinpixels::Layout::kRgb32}, 0)},
  };
  for (const auto& c : refused) EXPECT_FALSE(skinpixels::Decode(c.bytes)) << c.what;
}

// A picture with decoded pixels beside it is drawn from them, where they lie in the
// skin; pixels that cannot be used leave the picture to its decoder.
TEST(SkinPixelsTest, PicturesAreDrawnFromUsablePixelsElseDecoded) {
  const QRgb decodedColour = 0xFF102030;
  const QRgb pixelsColour = 0x80405060;
  auto pixels = [&](skinpixels::Header header, size_t extra = 0) {
    const auto head = skinpixels::Encode(header);
    std::string bytes(head.begin(), head.end());
    for (uint32_t i = 0; i < header.width * header.height; ++i)
      bytes.append(reinterpret_cast<const char*>(&pixelsColour), 4);
    return bytes + std::string(extra, '\0');
  };
  const skinpixels::Header header{4, 3, skinpixels::Layout::kArgb32};
  std::string badMagic = pixels(header);
  badMagic[1] ^= 1;
  const struct {
    const char* what;
    std::string pixels;
    bool stored;
    bool fromPixels;
  } cases[] = {
      {"usable", pixels(header), true, true},
      {"compressed", pixels(header), false, false},
      {"a byte too many", pixels(header, 1), true, false},
      {"another magic", badMagic, true, false},
  };
  int id = 9101;
  for (const auto& c : cases) {
    const std::span<const unsigned char> skin = test::RegisterSkin(
        id, {{"p.png", test::MakePng(4, 3, {decodedColour})}, {"p.png.pixels", c.pixels}}, c.stored,
        skinpixels::kAlignment);
    CPaintManagerUI manager;
    ASSERT_TRUE(manager.OpenSkinResource(id++)) << c.what;
    const QImage& image = manager.GetImage(L"p.png");
    ASSERT_EQ(image.size(), QSize(4, 3)) << c.what;
    EXPECT_EQ(image.pixel(2, 1), c.fromPixels ? pixelsColour : decodedColour) << c.what;
    if (c.fromPixels) {
      EXPECT_EQ(image.format(), QImage::Format_ARGB32);
      // Drawn where the pixels lie in the registered skin: nothing was copied.
      const auto* bits = reinterpret_cast<const unsigned char*>(image.constBits());
      EXPECT_TRUE(bits > skin.data() && bits < skin.data() + skin.size()) << c.what;
    }
  }
}

TEST(SkinArchiveTest, ResourceArchiveIsFoundByIdOnly) {
  test::RegisterSkin(9001, {{"x.xml", "1"}});
  EXPECT_TRUE(OpenResourceArchive(9001));
  EXPECT_FALSE(OpenResourceArchive(9002));
}

TEST(LayoutParserTest, SplitsWindowFontsDefaultsAndRoot) {
  auto document = ParseLayout(R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,200" caption="0,0,0,40">
  <Font id="1" name="幼圆" size="18"/>
  <Default name="CheckBox" value="height=&quot;20&quot;"/>
  <VerticalLayout name="root"><Text name="t" text="确定"/><Unknown/></VerticalLayout>
</Window>)");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->windowAttributes.size(), 2u);
  ASSERT_EQ(document->fonts.size(), 1u);
  EXPECT_EQ(document->fonts[0][1].second, L"幼圆");
  ASSERT_EQ(document->defaults.size(), 1u);
  EXPECT_EQ(document->defaults[0].second, L"height=\"20\"");
  EXPECT_EQ(document->root.tag, L"VerticalLayout");
  ASSERT_EQ(document->root.children.size(), 2u);
  EXPECT_EQ(document->root.children[0].attributes[1].second, L"确定");
}

TEST(LayoutParserTest, RefusesBrokenOrHostileLayouts) {
  std::string deep = "<Window>";
  for (int i = 0; i < kMaxLayoutDepth + 5; ++i) deep += "<VerticalLayout>";
  for (int i = 0; i < kMaxLayoutDepth + 5; ++i) deep += "</VerticalLayout>";
  deep += "</Window>";
  const std::string cases[] = {
      "",
      "not xml at all",
      "<VerticalLayout/>",                               // no Window root
      "<Window size=\"1,1\"><Font id=\"0\"/></Window>",  // no control
      "<Window><VerticalLayout></Window>",               // unbalanced
      "<Window><Text/></Window><Extra>",                 // junk after the root
      deep,
  };
  for (const std::string& text : cases) EXPECT_FALSE(ParseLayout(text)) << text;
}

// Each row must come out exactly as the QXmlStreamReader reference parses it; the
// expected verdict keeps a row from passing because both parsers broke the same way.
TEST(LayoutParserTest, AgreesWithReferenceOnTrickyDocuments) {
  using namespace std::literals;
  const std::string body = "<Window><X a='1'/></Window>";
  struct {
    std::string text;
    bool accepted;
  } rows[] = {
      // Declaration, byte order mark and declared encodings.
      {"<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>" + body, true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>" + body, true},
      {"<?xml version=\"1.1\"?>" + body, false},
      {"<?xml version=\"1.0\" standalone=\"no\" encoding=\"utf-8\"?>" + body, false},
      {" <?xml version=\"1.0\"?>" + body, false},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Window><X a=\"\xE9\"/></Window>", true},
      {"<?xml version=\"1.0\" encoding=\"gbk\"?><Window><X a=\"\xC4\xE3\"/></Window>", true},
      {"<?xml version=\"1.0\" encoding=\"utf8\"?><Window><X a=\"\xE9\"/></Window>", false},
      {"<?xml version=\"1.0\" encoding=\"no-such-code\"?>" + body, false},
      {"<?xml version='1.0' encoding='utf-8' encoding='ISO-8859-1'?><Window><X a='\xE9'/></Window>",
       true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"latin1\"?>" + body, false},
      // Comments, processing instructions, CDATA and text.
      {"<!--a--><?pi x?><Window><!----><?pi?><X/><![CDATA[<&]]>]]</Window><!--b--><?c?>", true},
      {"<Window><!-- a -- b --><X/></Window>", false},
      {"<Window><!-- a ---><X/></Window>", false},
      {"<?xml-ish x?><Window><X/><?XmL x?></Window>", false},
      {"<Window>a ]]> b<X/></Window>", false},
      {"<Window>a & b<X/></Window>", false},
      {"<Window>&nbsp;<X/></Window>", false},
      {"<Window>&lt;&#x41;&#65;<X/></Window>", true},
      // Document type declarations without external parts.
      {"<!DOCTYPE Window><!-- c --><!DOCTYPE Window [ <!-- d --> <?e?> ]>" + body, true},
      {"<!DOCTYPE 1>" + body, false},
      {"<Window><X/><!DOCTYPE Y></Window>", true},
      // Attribute values: line ends and tabs become spaces, references do not.
      {"<Window><X a=\"x\ty\r\nz\rw\n\" b='&#10;&#13;&#9;&quot;\"' c=\"&lt;&gt;&amp;&apos;\"/>"
       "</Window>",
       true},
      {"<Window><X a='&#x10FFFF;&#0065;'/></Window>", true},
      {"<Window><X a='&#0;'/></Window>", false},
      {"<Window><X a='&#xD800;'/></Window>", false},
      {"<Window><X a='&#xFFFE;'/></Window>", false},
      {"<Window><X a='&#X41;'/></Window>", false},
      {"<Window><X a='&#x110000;'/></Window>", false},
      {"<Window><X a='<'/></Window>", false},
      {"<Window><X a='1' a='2'/></Window>", false},
      {"<Window><X a='1'b='2'/></Window>", false},
      {"<Window><X a=1/></Window>", false},
      // Names and namespaces: the local name is what counts.
      {"<p:Window xmlns:p='u' xmlns='v'><X p:a='1' a='2' xml:lang='en'/></p:Window>", true},
      {"<Window xmlns:p='u' xmlns:q='u'><X p:a='1' q:a='2'/></Window>", false},
      {"<Window><p:X/></Window>", false},
      {"<Window><X p:a='1'/></Window>", false},
      {"<Window xmlns:p=''><X/></Window>", false},
      {"<Window><X:/></Window>", false},
      // Attribute names are read loosely, element names strictly.
      {"<Window><X $a='1' b~c='2' \xC3\x97='3' xmlns:p='u' p:1='4'/></Window>", true},
      {"<Window><X 1a='1'/></Window>", false},
      {"<Window><X$/></Window>", false},
      {"<Window><X\xEF\xBB\xBFY/></Window>", false},
      {"<Window xmlns:p='u' xmlns:p='v' xmlns='a' xmlns='b'><X/></Window>", true},
      {"<Window><\xC3\x84\xC2\xB7-.0/></Window>", true},
      {"<Window><\xE2\xB0\x80/></Window>", false},
      {"<Window><X\xE2\x80\xBF/></Window>", false},
      {"<Window><X></Y></Window>", false},
      {"<Window><X></X ></Window>", true},
      {"<Window><X></ X></Window>", false},
      // After the root: misc items and text cut short are fine, more content is not.
      {body + "\r\n<!-- unclosed", true},
      {body + "<Extra", true},
      {body + "<Extra a='1'>", false},
      {body + "x", false},
      {body + "<![CDATA[x]]>", false},
      {body + "<?xml version='1.0'?>", false},
      // Encoding errors and characters XML does not allow.
      {"<Window><X a='\xE9'/></Window>", false},
      {"<Window><X a='\xC0\x80'/></Window>", false},
      {"<Window><X a='\xED\xA0\x80'/></Window>", false},
      {"<Window><X a='\xF0\x9F\x98\x80 \xEF\xBF\xBD'/></Window>", true},
      {"<Window><X a='\xEF\xBF\xBE'/></Window>", false},
      {"<Window><X a='\x01'/></Window>", false},
      {body + "\xF0\x9F\x98", true},
      {body + "<!--\xE9-->", false},
      {std::string("<Window><X/>\0</Window>"sv), false},
      // The reference lets one NUL through right after a ']' inside character data.
      {std::string("<Window><X/>x]\0</Window>"sv), true},
      {std::string("<Window><X/>]\0</Window>"sv), false},
  };
  for (const auto& row : rows) {
    const auto reference = ParseLayoutWithQt(row.text);
    EXPECT_EQ(reference.has_value(), row.accepted) << row.text;
    EXPECT_TRUE(ParseLayout(row.text) == reference) << row.text;
  }
}

TEST(LayoutParserTest, CountsDepthAndNodesLikeTheReference) {
  auto nested = [](int depth) {
    std::string text = "<Window>";
    for (int i = 1; i < depth; ++i) text += "<V>";
    for (int i = 1; i < depth; ++i) text += "</V>";
    return text + "</Window>";
  };
  auto wide = [](size_t nodes) {
    std::string text = "<Window><V>";
    for (size_t i = 2; i < nodes; ++i) text += "<X/>";
    return text + "</V></Window>";
  };
  const std::pair<std::string, bool> cases[] = {
      {nested(kMaxLayoutDepth), true},
      {nested(kMaxLayoutDepth + 1), false},
      {wide(kMaxLayoutNodes), true},
      {wide(kMaxLayoutNodes + 1), false},
  };
  for (const auto& [text, accepted] : cases) {
    const auto reference = ParseLayoutWithQt(text);
    EXPECT_EQ(reference.has_value(), accepted) << text.size();
    EXPECT_TRUE(ParseLayout(text) == reference) << text.size();
  }
}

TEST(AttributeTest, ColoursRectanglesAndImages) {
  struct {
    const wchar_t* text;
    DWORD colour;
  } colours[] = {
      {L"#FF3C4652", 0xFF3C4652},
      {L"FF888888", 0xFF888888},
      {L"#C6CFD8", 0xFFC6CFD8},
      {L"#ffffffff", 0xFFFFFFFF},
      {L"#12", 0},
      {L"red", 0},
  };
  for (const auto& c : colours) EXPECT_EQ(ParseColor(c.text), c.colour) << c.text;

  EXPECT_EQ(ParseRect(L"35,0,63,17"), (RECT{35, 0, 63, 17}));
  EXPECT_EQ(ParseRect(L"35,5"), (RECT{35, 5, 0, 0}));
  EXPECT_EQ(ParseRect(L"-5, 2,x"), (RECT{-5, 2, 0, 0}));

  ImageSpec spec = ParseImageSpec(L"file='max_min.png' source='28,0,56,17' mask='#FFFF00FF'");
  EXPECT_EQ(spec.file, L"max_min.png");
  ASSERT_TRUE(spec.hasSource);
  EXPECT_EQ(spec.source, (RECT{28, 0, 56, 17}));
  EXPECT_EQ(spec.mask, 0xFFFF00FFu);
  EXPECT_EQ(ParseImageSpec(L"logo.png").file, L"logo.png");

  EXPECT_EQ(ParseAlign(L"center", DT_SINGLELINE | DT_VCENTER),
            DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  EXPECT_EQ(ParseAlign(L"wrap", DT_SINGLELINE | DT_VCENTER), static_cast<UINT>(DT_WORDBREAK));
  EXPECT_EQ(ParseAlign(L"right bottom", 0), DT_RIGHT | DT_BOTTOM);
}

}  // namespace
}  // namespace toolkit
