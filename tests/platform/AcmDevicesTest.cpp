#include "platform/AcmDevices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fennick {
namespace {

// A folder laid out like /sys/class/tty: an entry per tty, whatever its kind.
TEST(AcmDevices, ListsTheAcmEntriesInNumberOrderAndNothingElse) {
    std::string templ = (std::filesystem::temp_directory_path() / "fennick-tty-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    const std::filesystem::path dir = templ;
    for (const char* name :
         {"ttyACM10", "ttyACM2", "ttyS0", "tty", "ttyUSB0", "ttyACM", "ttyACMx", "ttyACM0"}) {
        std::filesystem::create_directory(dir / name);
    }
    std::ofstream(dir / "ttyACM3") << "";  // sysfs entries are links; any kind counts
    EXPECT_EQ(listAcmDevices(dir.string()),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyACM2", "/dev/ttyACM3",
                                        "/dev/ttyACM10"}));
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(listAcmDevices(dir.string()).empty());
}

}  // namespace
}  // namespace fennick
