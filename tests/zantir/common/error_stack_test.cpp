#include <gtest/gtest.h>

#include "zancommon/error_stack.h"

namespace zantir::common {
namespace {

TEST(ErrorCatalogue, LinesCarryFiveDigitCodes) {
  EXPECT_EQ(FormatZanLine(202, "control file: 'x'"), "ZAN-00202: control file: 'x'");
  EXPECT_EQ(FormatZanLine(12154, "t"), "ZAN-12154: t");
  EXPECT_EQ(CatalogLine(1034), "ZAN-01034: Zantir not available");
  EXPECT_EQ(CatalogLine(9301), "ZAN-09301: local instance cannot be started");
  EXPECT_EQ(CatalogLine(3113), "ZAN-03113: end-of-file on communication channel");
}

TEST(ErrorCatalogue, EveryCodeTheProgramHandlesHasAText) {
  for (uint16_t c : {1034, 1005, 1031, 9317, 1017, 1403, 1405, 1007, 9301, 265, 283, 279, 205, 214, 1157, 1113,
                     1122, 313, 1219, 1507, 1100, 1531, 1109, 900, 932, 936, 942, 3113, 1589, 1503})
    EXPECT_TRUE(CatalogText(c).has_value()) << c;
  EXPECT_FALSE(CatalogText(4242).has_value());
  EXPECT_EQ(CatalogLine(4242), "ZAN-04242: Message 4242 not found");
}

TEST(ErrorCatalogue, StackTextJoinsLines) {
  ErrorStack e{1157, {"ZAN-01157: a", "ZAN-01110: data file 3: '/d/usr1zntr.zan'"}};
  EXPECT_EQ(e.Text(), "ZAN-01157: a\nZAN-01110: data file 3: '/d/usr1zntr.zan'");
  EXPECT_FALSE(e.ok());
  EXPECT_TRUE(ErrorStack{}.ok());
}

}  // namespace
}  // namespace zantir::common
