/*
 * Builds a small imitation of the sysfs tree in a scratch folder and checks which terminals are
 * listed as USB adapters, how they are described and when one may be picked automatically. The
 * listing takes the class folder as a parameter, which lets it run against the imitation without
 * hardware. The choice works on plain device records, so its checks fill them in by hand.
 */
#include "platform/UsbSerialDevices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "altera/ScratchFolder.h"

namespace fennick {
namespace {

namespace fs = std::filesystem;

// A folder laid out like /sys: class/tty/<name> entries whose "device" links point to the
// USB interface folder, whose parent is the USB device with its attribute files.
class FakeSysfs {
  public:
    // For "ttyACM10" on "1-2" this makes devices/1-2/1-2:1.0 and links class/tty/ttyACM10/device
    // to it, with the attribute files one level up in devices/1-2. Attributes absent from the map
    // get no file.
    void addUsbTty(const std::string& tty, const std::string& usbDevice,
                   const std::map<std::string, std::string>& attributes) {
        const fs::path device = root_.path() / "devices" / usbDevice;
        const fs::path interface = device / (usbDevice + ":1.0");
        fs::create_directories(interface / "tty" / tty);
        for (const auto& [name, value] : attributes) {
            // The values end in a newline as in real sysfs, so the tests also show that the reader
            // strips it.
            root_.write("devices/" + usbDevice + "/" + name, value + "\n");
        }
        link(tty, interface);
    }
    // The device link resolves here, but no USB attributes lie behind it.
    void addPlatformTty(const std::string& tty) {
        const fs::path device = root_.path() / "devices" / "platform" / "serial8250";
        fs::create_directories(device);
        link(tty, device);
    }
    void addTtyWithoutDevice(const std::string& tty) { fs::create_directories(classTty() / tty); }
    fs::path classTty() const { return root_.path() / "class" / "tty"; }

  private:
    void link(const std::string& tty, const fs::path& target) {
        fs::create_directories(classTty() / tty);
        fs::create_directory_symlink(target, classTty() / tty / "device");
    }
    test::ScratchFolder root_;
};

TEST(UsbSerialDevices, ListsTheCdcAcmDevicesWithTheirUsbTextsInNumberOrder) {
    FakeSysfs sys;
    sys.addUsbTty("ttyACM10", "1-2",
                  {{"idVendor", "1fc9"},
                   {"idProduct", "2002"},
                   {"manufacturer", "NXP"},
                   {"product", "Fennick adapter"},
                   {"serial", "A1B2"}});
    sys.addUsbTty("ttyACM2", "1-1", {{"idVendor", "2341"}, {"idProduct", "0043"}});
    sys.addPlatformTty("ttyS0");
    sys.addTtyWithoutDevice("ttyACM5");  // a name without a device behind it
    // Has a USB device and a vendor id, yet is left out because its name does not end in a number.
    sys.addUsbTty("ttyACMx", "1-3", {{"idVendor", "dead"}});

    const std::vector<UsbSerialDevice> devices =
        listUsbSerialDevices(sys.classTty().string(), "/dev");
    ASSERT_EQ(devices.size(), 2u);
    // Number order puts 2 before 10; sorted as text, ttyACM10 would come first.
    EXPECT_EQ(devices[0].path, "/dev/ttyACM2");
    EXPECT_EQ(devices[0].vendorId, "2341");
    EXPECT_EQ(devices[0].productId, "0043");
    // A missing attribute file yields an empty text and does not drop the device.
    EXPECT_EQ(devices[0].manufacturer, "");
    EXPECT_EQ(devices[1].path, "/dev/ttyACM10");
    EXPECT_EQ(devices[1].serial, "A1B2");
    EXPECT_EQ(describeUsbSerialDevice(devices[1]),
              "/dev/ttyACM10  1fc9:2002  NXP  Fennick adapter  serial A1B2");
    // Empty parts are omitted together with their separators.
    EXPECT_EQ(describeUsbSerialDevice(devices[0]), "/dev/ttyACM2  2341:0043");
}

TEST(UsbSerialDevices, AMissingSysfsFolderListsNothing) {
    EXPECT_TRUE(listUsbSerialDevices("/nonexistent/sys/class/tty").empty());
}

TEST(UsbSerialDevices, AutoPortTakesOnlyASingleAdapter) {
    UsbSerialDevice a;
    a.path = "/dev/ttyACM0";
    a.vendorId = "1fc9";
    a.productId = "2002";
    UsbSerialDevice b = a;
    b.path = "/dev/ttyACM1";

    const AutoPortChoice none = chooseAutoPort({});
    EXPECT_FALSE(none.chosen);
    EXPECT_NE(none.message.find("no CDC-ACM adapter found"), std::string::npos);

    const AutoPortChoice one = chooseAutoPort({a});
    EXPECT_TRUE(one.chosen);
    EXPECT_EQ(one.path, "/dev/ttyACM0");
    EXPECT_EQ(one.message, "using /dev/ttyACM0  1fc9:2002");

    const AutoPortChoice two = chooseAutoPort({a, b});
    EXPECT_FALSE(two.chosen);
    // With several candidates the path stays empty, so no device is favoured, and the message
    // lists the candidates for the user to choose from.
    EXPECT_EQ(two.path, "");
    EXPECT_NE(two.message.find("2 CDC-ACM devices found"), std::string::npos);
    EXPECT_NE(two.message.find("\n  /dev/ttyACM1  1fc9:2002"), std::string::npos);
}

}  // namespace
}  // namespace fennick
