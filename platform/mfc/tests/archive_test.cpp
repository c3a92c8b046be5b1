#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"

namespace mfc {
namespace {

using Bytes = std::vector<win::BYTE>;

class Point : public CObject {
  DECLARE_SERIAL(Point)
 public:
  void Serialize(CArchive& archive) override {
    if (archive.IsStoring()) {
      archive << x;
    } else {
      schema = archive.GetObjectSchema();
      archive >> x;
    }
  }
  win::LONG x = 0;
  win::UINT schema = 0;
};
IMPLEMENT_SERIAL(Point, CObject, 1)

class Label : public CObject {
  DECLARE_SERIAL(Label)
 public:
  void Serialize(CArchive& archive) override {
    if (archive.IsStoring())
      archive << text << where;
    else
      archive >> text >> where;
  }
  std::string text;
  Point* where = nullptr;
};
IMPLEMENT_SERIAL(Label, CObject, 2)

// Accepts any stored schema.
class Note : public CObject {
  DECLARE_SERIAL(Note)
 public:
  void Serialize(CArchive& archive) override {
    if (archive.IsLoading())
      schema = archive.GetObjectSchema();
  }
  win::UINT schema = 0;
};
IMPLEMENT_SERIAL(Note, CObject, VERSIONABLE_SCHEMA | 3)

// Made by name but never stored: not serialisable.
class Shape : public CObject {
  DECLARE_DYNCREATE(Shape)
};
IMPLEMENT_DYNCREATE(Shape, CObject)

// Serialisable, but with a name of 64 characters, which no archive reads.
class AClassWhoseNameIsSixtyFourCharactersLongAndSoCannotBeReadBackXYZ : public CObject {
  DECLARE_SERIAL(AClassWhoseNameIsSixtyFourCharactersLongAndSoCannotBeReadBackXYZ)
};
IMPLEMENT_SERIAL(AClassWhoseNameIsSixtyFourCharactersLongAndSoCannotBeReadBackXYZ, CObject, 1)

Bytes Store(const std::function<void(CArchive&)>& write, int buffer_size = 4096) {
  CMemFile file;
  {
    CArchive archive(&file, CArchive::store, buffer_size);
    write(archive);
  }
  Bytes bytes(file.GetLength());
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<win::UINT>(bytes.size()));
  return bytes;
}

// Reads from a fixed copy of `bytes`.
void Load(Bytes bytes, const std::function<void(CArchive&)>& read) {
  CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  CArchive archive(&file, CArchive::load);
  read(archive);
}

// Two labels sharing one point, the point once more, then a null reference.
const Bytes kGraph = {
    0xFF, 0xFF, 0x02, 0x00, 0x05, 0x00, 'L', 'a', 'b', 'e', 'l',  // new class Label (1)
    0x01, 'A',                                                    // label 1 (2): text
    0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00, 'P', 'o', 'i', 'n', 't',  // new class Point (3)
    0x07, 0x00, 0x00, 0x00,                                       // point (4): x
    0x01, 0x80,                                                   // class 1 again: label 2 (5)
    0x01, 'B',  0x04, 0x00,                                       // text, point 4 again
    0x04, 0x00,                                                   // point 4 again
    0x00, 0x00,                                                   // null
};

TEST(ArchiveTest, ObjectGraphHasMfcByteLayout) {
  Point point;
  point.x = 7;
  Label first, second;
  first.text = "A";
  second.text = "B";
  first.where = second.where = &point;
  Bytes bytes = Store([&](CArchive& archive) {
    archive << &first << &second << &point << static_cast<const CObject*>(nullptr);
  });
  EXPECT_EQ(bytes, kGraph);

  Load(kGraph, [](CArchive& archive) {
    Label* a = nullptr;
    Label* b = nullptr;
    Point* p = nullptr;
    Point sentinel;
    Point* none = &sentinel;  // Set to null by the null reference.
    archive >> a >> b >> p >> none;
    std::unique_ptr<Label> own_a(a), own_b(b);
    std::unique_ptr<Point> own_p(p);
    ASSERT_TRUE(a && b && p);
    EXPECT_EQ(a->text, "A");
    EXPECT_EQ(b->text, "B");
    EXPECT_EQ(a->where, p);
    EXPECT_EQ(b->where, p);
    EXPECT_EQ(p->x, 7);
    EXPECT_EQ(p->schema, 1u);
    EXPECT_EQ(none, nullptr);
  });
}

// With full class records every object names its class again and repeats are written anew, so
// the second record reads by itself; references to earlier classes or objects are refused.
TEST(ArchiveTest, FullClassRecordsDescribeEveryObjectAndReadAlone) {
  Point point;
  point.x = 7;
  Bytes bytes = Store([&](CArchive& archive) {
    archive.SetFullClassRecords(true);
    archive << &point << &point;
  });
  const Bytes kPointRecord = {0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00, 'P', 'o',
                              'i',  'n',  't',  0x07, 0x00, 0x00, 0x00};
  Bytes twice = kPointRecord;
  twice.insert(twice.end(), kPointRecord.begin(), kPointRecord.end());
  EXPECT_EQ(bytes, twice);

  CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  file.Seek(static_cast<win::LONGLONG>(kPointRecord.size()), CFile::begin);
  {
    CArchive archive(&file, CArchive::load);
    archive.SetFullClassRecords(true);
    Point* second = nullptr;
    archive >> second;
    std::unique_ptr<Point> own(second);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->x, 7);
  }

  for (const Bytes& reference : {Bytes{0x01, 0x80}, Bytes{0x02, 0x00}}) {
    Load(reference, [](CArchive& archive) {
      archive.SetFullClassRecords(true);
      try {
        Point* p = nullptr;
        archive >> p;
        delete p;
        ADD_FAILURE() << "a reference was read";
      } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
      }
    });
  }
}

TEST(ArchiveTest, TruncatedArchiveThrowsEndOfFile) {
  for (std::size_t cut = 0; cut < kGraph.size(); ++cut) {
    Bytes head(kGraph.begin(), kGraph.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<std::unique_ptr<CObject>> owned;
    try {
      Load(head, [&](CArchive& archive) {
        for (int i = 0; i < 4; ++i)
          owned.emplace_back(archive.ReadObject(nullptr));
      });
      ADD_FAILURE() << "no exception at cut " << cut;
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << cut;
    }
    // A label's point is read with it, and owned here unless it was read again as an object.
    std::set<CObject*> points;
    for (const auto& object : owned) {
      if (const auto* label = dynamic_cast<const Label*>(object.get()))
        points.insert(label->where);
    }
    for (const auto& object : owned)
      points.erase(object.get());
    for (CObject* point : points)
      delete point;
  }
}

TEST(ArchiveTest, MalformedTagsAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
    int cause;
  } cases[] = {
      {"unknown class",
       {0xFF, 0xFF, 0x01, 0x00, 0x03, 0x00, 'Z', 'z', 'z'},
       CArchiveException::badClass},
      {"wrong schema",
       {0xFF, 0xFF, 0x09, 0x00, 0x05, 0x00, 'P', 'o', 'i', 'n', 't'},
       CArchiveException::badSchema},
      {"long class name", {0xFF, 0xFF, 0x01, 0x00, 0x40, 0x00}, CArchiveException::badClass},
      {"object never read", {0x05, 0x00}, CArchiveException::badIndex},
      {"class never read", {0x03, 0x80}, CArchiveException::badIndex},
      {"big object never read", {0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00}, CArchiveException::badIndex},
      // Class 1 read, then its index used as an object, and an object index used as a class.
      {"class as object",
       {0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00, 'P', 'o', 'i', 'n', 't', 1, 0, 0, 0, 0x01, 0x00},
       CArchiveException::badIndex},
      {"object as class",
       {0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00, 'P', 'o', 'i', 'n', 't', 1, 0, 0, 0, 0x02, 0x80},
       CArchiveException::badIndex},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<CObject>> owned;
    try {
      Load(c.bytes, [&](CArchive& archive) {
        for (;;)
          owned.emplace_back(archive.ReadObject(nullptr));
      });
      ADD_FAILURE() << c.what;
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, c.cause) << c.what;
    }
  }
}

TEST(ArchiveTest, ReadClassRefusesAnObjectOrNullTagAsBadIndex) {
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"null", {0x00, 0x00}},
      {"object",
       {0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00, 'P', 'o', 'i', 'n', 't', 1, 0, 0, 0, 0x02, 0x00}},
  };
  for (const Case& c : cases) {
    try {
      Load(c.bytes, [](CArchive& archive) {
        if (archive.ReadClass() == RUNTIME_CLASS(Point)) {
          Point point;
          point.Serialize(archive);
        }
        archive.ReadClass();
      });
      ADD_FAILURE() << c.what;
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::badIndex) << c.what;
    }
  }
}

// A class that reading would refuse is refused when writing, before any byte of it is written.
TEST(ArchiveTest, WriteClassRefusesWhatCannotBeReadBack) {
  const CRuntimeClass* refused[] = {
      RUNTIME_CLASS(Shape),
      RUNTIME_CLASS(AClassWhoseNameIsSixtyFourCharactersLongAndSoCannotBeReadBackXYZ)};
  for (const CRuntimeClass* runtime_class : refused) {
    int cause = 0;
    const Bytes bytes = Store([&](CArchive& archive) {
      try {
        archive.WriteClass(runtime_class);
      } catch (const CArchiveException& e) {
        cause = e.m_cause;
      }
    });
    EXPECT_EQ(cause, CArchiveException::badClass) << runtime_class->m_lpszClassName;
    EXPECT_TRUE(bytes.empty()) << runtime_class->m_lpszClassName;
  }
  // The fixture's name has the smallest length that reading refuses.
  EXPECT_EQ(std::string_view(
                RUNTIME_CLASS(AClassWhoseNameIsSixtyFourCharactersLongAndSoCannotBeReadBackXYZ)
                    ->m_lpszClassName)
                .size(),
            64u);
}

TEST(ArchiveTest, RequestedClassIsEnforced) {
  Point point;
  Bytes bytes = Store([&](CArchive& archive) { archive << &point; });
  try {
    Load(bytes, [](CArchive& archive) {
      Label* label = nullptr;
      archive >> label;
      delete label;
    });
    ADD_FAILURE();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::badClass);
  }
}

TEST(ArchiveTest, VersionableSchemaReadsAnyStoredSchema) {
  Bytes bytes = {0xFF, 0xFF, 0x05, 0x00, 0x04, 0x00, 'N', 'o', 't', 'e'};
  Load(bytes, [](CArchive& archive) {
    Note* note = nullptr;
    archive >> note;
    std::unique_ptr<Note> owned(note);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->schema, 5u);
  });
  Note note;
  EXPECT_EQ(Store([&](CArchive& archive) { archive << &note; })[2], 0x03);
}

TEST(ArchiveTest, BigIndexFormsBeyond0x7FFE) {
  std::vector<Point> filler(0x7FFE);
  Point point;
  point.x = 1;
  Bytes bytes = Store([&](CArchive& archive) {
    for (const Point& p : filler)
      archive.MapObject(&p);  // Indices 1 to 0x7FFE.
    archive << &point << &point;
    Point other;
    archive << &other;
  });
  const Bytes expected = {
      0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00, 'P', 'o', 'i', 'n', 't',  // class 0x7FFF
      0x01, 0x00, 0x00, 0x00,                                       // object 0x8000
      0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00,                           // object 0x8000 again
      0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80,                           // class 0x7FFF again
      0x00, 0x00, 0x00, 0x00,                                       // object 0x8001
  };
  EXPECT_EQ(bytes, expected);
  Load(bytes, [&](CArchive& archive) {
    for (const Point& p : filler)
      archive.MapObject(&p);
    Point* a = nullptr;
    Point* b = nullptr;
    Point* c = nullptr;
    archive >> a >> b >> c;
    std::unique_ptr<Point> own_a(a), own_c(c);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->x, 1);
    EXPECT_NE(c, a);
  });
}

TEST(ArchiveTest, TextLengthForms) {
  struct Case {
    std::size_t length;
    Bytes prefix;
  } cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    std::string text(c.length, 'x');
    Bytes bytes = Store([&](CArchive& archive) { archive << text; });
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())),
              c.prefix)
        << c.length;
    Load(bytes, [&](CArchive& archive) {
      std::string back;
      archive >> back;
      EXPECT_EQ(back, text);
    });
  }
}

TEST(ArchiveTest, Utf16TextReadsAsAnsi) {
  Load({0xFF, 0xFE, 0xFF, 0x02, 'A', 0x00, 0xAC, 0x20}, [](CArchive& archive) {
    std::string text;
    archive >> text;
    EXPECT_EQ(text, "A\x80");
  });
}

TEST(ArchiveTest, HugeTextLengthInShortArchiveThrows) {
  EXPECT_THROW(Load({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},
                    [](CArchive& archive) {
                      std::string text;
                      archive >> text;
                    }),
               CArchiveException);
}

TEST(ArchiveTest, CountsAndNumbersAreLittleEndian) {
  Bytes bytes = Store([](CArchive& archive) {
    archive.WriteCount(0xFFFE);
    archive.WriteCount(0xFFFF);
    archive << static_cast<win::DWORD>(0x01020304) << static_cast<win::SHORT>(-2)
            << static_cast<std::uint64_t>(0x1122334455667788ull) << 1.0;
  });
  const Bytes expected = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x04, 0x03,
                          0x02, 0x01, 0xFE, 0xFF, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33,
                          0x22, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F};
  EXPECT_EQ(bytes, expected);
  Load(bytes, [](CArchive& archive) {
    EXPECT_EQ(archive.ReadCount(), 0xFFFEu);
    EXPECT_EQ(archive.ReadCount(), 0xFFFFu);
  });
}

TEST(ArchiveTest, SmallBufferCarriesLargeWritesAndReads) {
  std::string big(1000, 'q');
  Bytes bytes = Store(
      [&](CArchive& archive) {
        for (int i = 0; i < 50; ++i)
          archive << static_cast<win::LONG>(i);
        archive << big;
        archive.Flush();
        EXPECT_TRUE(archive.IsStoring());
      },
      16);  // Raised to 128.
  EXPECT_EQ(bytes.size(), 200u + 3 + 1000);
  Load(bytes, [&](CArchive& archive) {
    for (int i = 0; i < 50; ++i) {
      win::LONG value;
      archive >> value;
      ASSERT_EQ(value, i);
    }
    std::string back;
    archive >> back;
    EXPECT_EQ(back, big);
    win::BYTE extra;
    EXPECT_EQ(archive.Read(&extra, 1), 0u);
  });
}

TEST(ArchiveTest, WrongDirectionThrows) {
  CMemFile file;
  CArchive archive(&file, CArchive::store);
  win::LONG value;
  try {
    archive >> value;
    ADD_FAILURE();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
  }
}

TEST(ArchiveTest, TextLinesWithCrLfOrLf) {
  Load(Bytes{'o', 'n', 'e', '\r', '\n', '\n', 't', 'w', 'o'}, [](CArchive& archive) {
    std::string line;
    ASSERT_TRUE(archive.ReadString(line));
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(archive.ReadString(line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(archive.ReadString(line));
    EXPECT_EQ(line, "two");
    EXPECT_FALSE(archive.ReadString(line));
  });
  Bytes bytes = Store([](CArchive& archive) { archive.WriteString("a\r\nb"); });
  EXPECT_EQ(bytes, (Bytes{'a', '\r', '\n', 'b'}));
}

TEST(ArchiveTest, FixedMemoryFileOverflowThrowsMemoryException) {
  Bytes buffer(4);
  CMemFile file(buffer.data(), 4);
  CArchive archive(&file, CArchive::store | CArchive::bNoFlushOnDelete, 128);
  archive << static_cast<win::DWORD>(0xAABBCCDD);
  archive.Flush();
  EXPECT_EQ(buffer, (Bytes{0xDD, 0xCC, 0xBB, 0xAA}));
  archive << static_cast<win::BYTE>(1);
  EXPECT_THROW(archive.Flush(), CMemoryException);
}

}  // namespace
}  // namespace mfc
