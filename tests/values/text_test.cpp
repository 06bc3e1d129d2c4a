// Text holds short texts in place and longer ones elsewhere: every way of
// making, growing, copying and moving one keeps its bytes on either side of
// that line.

#include "values/text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace values {
namespace {

// Distinct bytes, so that a byte copied to the wrong place shows; zero and
// 255 among them.
std::string bytesOf(std::size_t n) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(i * 37 % 256));
  return bytes;
}

const std::vector<std::size_t> kSizes = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 300};

TEST(Text, KeepsItsBytesWhenMadeCopiedAndMoved) {
  for (const std::size_t n : kSizes) {
    SCOPED_TRACE(n);
    const std::string bytes = bytesOf(n);
    const Text made(bytes);
    EXPECT_EQ(made.bytes(), bytes);
    EXPECT_EQ(made.length(), static_cast<int>(n));
    const Text copied(made);
    EXPECT_EQ(copied.bytes(), bytes);
    Text source(bytes);
    const Text moved(std::move(source));
    EXPECT_EQ(moved.bytes(), bytes);
    source = moved;  // a moved-from text can be given bytes again
    EXPECT_EQ(source.bytes(), bytes);
    // Assigned over a text on the other side of the line, either way.
    for (const std::size_t before : {std::size_t{3}, std::size_t{40}}) {
      Text assigned(bytesOf(before));
      assigned = made;
      EXPECT_EQ(assigned.bytes(), bytes);
      Text moveAssigned(bytesOf(before));
      moveAssigned = Text(bytes);
      EXPECT_EQ(moveAssigned.bytes(), bytes);
      EXPECT_EQ(moveAssigned, made);
    }
  }
}

TEST(Text, AppendsAcrossTheLineBetweenShortAndLong) {
  struct AppendCase {
    std::size_t start;
    std::vector<std::size_t> pieces;
  };
  const std::vector<AppendCase> cases = {
      {0, {1, 1, 1}}, {3, {13}}, {3, {14}}, {15, {1, 1}}, {16, {1}},      {0, {17}},
      {10, {10, 10}}, {20, {5}}, {0, {0}},  {16, {0}},    {8, {8, 8, 8}}, {1, {15, 300}},
  };
  for (const AppendCase& t : cases) {
    std::string expected = bytesOf(t.start);
    Text text(expected);
    for (const std::size_t piece : t.pieces) {
      const std::string more = std::string(piece, 'x') + bytesOf(0);
      text.append(more);
      expected += more;
    }
    text.append(Byte{255});
    expected.push_back('\xFF');
    SCOPED_TRACE(testing::PrintToString(expected));
    EXPECT_EQ(text.bytes(), expected);
    EXPECT_EQ(Text(text).bytes(), expected);
  }
}

TEST(Text, EqualityComparesTheBytesOnly) {
  EXPECT_EQ(Text(bytesOf(16)), Text(bytesOf(16)));
  EXPECT_NE(Text(bytesOf(16)), Text(bytesOf(17)));
  // The same bytes reached by growing a short text and made long at once.
  Text grown(bytesOf(10));
  grown.append(bytesOf(30).substr(10));
  EXPECT_EQ(grown, Text(bytesOf(30)));
  // A text emptied by a short one keeps no trace of its long bytes.
  Text reused(bytesOf(40));
  reused = Text("ab");
  EXPECT_EQ(reused, Text("ab"));
  EXPECT_NE(reused, Text(bytesOf(40)));
}

}  // namespace
}  // namespace values
