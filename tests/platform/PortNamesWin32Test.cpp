#include <gtest/gtest.h>

#include "platform/PortNames.h"

namespace fennick {
namespace {

TEST(PortNamesWin32, DevicePathRules) {
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"COM5", "\\\\.\\COM5"},
        {"com5", "\\\\.\\com5"},
        {"COM3:", "\\\\.\\COM3"},          // one trailing colon removed
        {"COM3::", "\\\\.\\COM3:"},        // only one
        {"\\\\.\\COM12", "\\\\.\\COM12"},  // a device path is used as it is
        {"", "\\\\.\\"},                   // an empty name tries the bare prefix
    };
    for (const Case& c : cases) {
        EXPECT_EQ(devicePathForPort(c.name), c.path) << c.name;
    }
}

TEST(PortNamesWin32, ScanProbesCom0ToCom99InOrder) {
    const auto names = portScanCandidates();
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names.front(), "COM0");
    EXPECT_EQ(names[7], "COM7");
    EXPECT_EQ(names.back(), "COM99");
}

TEST(PortNamesWin32, OneKeyForEveryNameOfADevice) {
    EXPECT_EQ(portDeviceKey("COM5"), portDeviceKey("com5"));
    EXPECT_EQ(portDeviceKey("COM5"), portDeviceKey("\\\\.\\COM5"));
    EXPECT_EQ(portDeviceKey("COM5"), portDeviceKey("COM5:"));
    EXPECT_NE(portDeviceKey("COM5"), portDeviceKey("COM15"));
}

TEST(PortNamesWin32, ExistenceFollowsTheSystemsDeviceNames) {
    EXPECT_FALSE(portDeviceExists("COM239"));
    EXPECT_FALSE(portDeviceExists(""));
    EXPECT_FALSE(portDeviceExists("\\\\.\\C:\\Windows"));
    // Every system has the NUL device among its MS-DOS device names, though it is no port.
    EXPECT_TRUE(portDeviceExists("NUL"));
    EXPECT_TRUE(portDeviceExists("NUL:"));
}

}  // namespace
}  // namespace fennick
