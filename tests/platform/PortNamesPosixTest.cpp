#include <gtest/gtest.h>

#include "platform/PortNames.h"

namespace fennick {
namespace {

TEST(PortNames, DevicePathRules) {
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"ttyACM0", "/dev/ttyACM0"},    {"ttyACM3:", "/dev/ttyACM3"},  // one trailing colon removed
        {"ttyACM3::", "/dev/ttyACM3:"},                                // only one
        {"/dev/pts/7", "/dev/pts/7"},                                  // a path is used as it is
        {"/tmp/link:", "/tmp/link"},    {"", "/dev/"},  // an empty name tries the bare prefix
    };
    for (const Case& c : cases) {
        EXPECT_EQ(devicePathForPort(c.name), c.path) << c.name;
    }
}

TEST(PortNames, ScanProbesAcm0ToAcm99InOrder) {
    auto names = portScanCandidates();
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names.front(), "/dev/ttyACM0");
    EXPECT_EQ(names[7], "/dev/ttyACM7");
    EXPECT_EQ(names.back(), "/dev/ttyACM99");
}

}  // namespace
}  // namespace fennick
