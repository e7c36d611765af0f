// The log file's line handling, the same on every system: UTC time stamps
// and the cutting of a byte stream into whole stamped lines.
#include "platform/log_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LogFile, Iso8601Utc) {
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},         // a leap day of a century leap year
      {1798848005678, "2027-01-02T00:00:05.678Z"},
      {4102444799999, "2099-12-31T23:59:59.999Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(iso8601_utc(c.ms), c.text) << c.ms;
}

TEST(LogFile, WholeStampedLinesFromPieces) {
  LineStamper stamper;
  std::vector<std::string> lines;
  const auto keep = [&lines](const std::string& line) { lines.push_back(line); };
  stamper.feed("con", 1000, keep);
  stamper.feed("nected\r\n[stats] x\n\npart", 2000, keep);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1970-01-01T00:00:01.000Z connected\n") << "stamped when the line began";
  EXPECT_EQ(lines[1], "1970-01-01T00:00:02.000Z [stats] x\n");
  EXPECT_EQ(lines[2], "1970-01-01T00:00:02.000Z \n") << "an empty line is a line";
  EXPECT_EQ(stamper.take_rest(), "1970-01-01T00:00:02.000Z part\n");
  EXPECT_EQ(stamper.take_rest(), "");

  lines.clear();
  stamper.feed(std::string(LineStamper::kMaxLine + 5, 'x') + "\n", 3000, keep);
  ASSERT_EQ(lines.size(), 2u) << "an endless line is written in pieces";
  EXPECT_EQ(lines[0].size(), 25 + LineStamper::kMaxLine + 1);
  EXPECT_EQ(lines[1], "1970-01-01T00:00:03.000Z xxxxx\n");
}

}  // namespace
}  // namespace platform
