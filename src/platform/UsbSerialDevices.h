#pragma once

#include <string>
#include <vector>

namespace fennick {

// A USB CDC-ACM serial device as the system describes it (sysfs on Linux, SetupAPI on
// Windows). Nothing is opened to find these: the adapter is never reset by a scan.
struct UsbSerialDevice {
    std::string name;          // "ttyACM0" ("COM5" on Windows)
    std::string path;          // "/dev/ttyACM0" ("COM5"): the name to open
    std::string vendorId;      // "1fc9" (empty when the device is not on USB)
    std::string productId;     // "2002"
    std::string manufacturer;  // texts of the USB device; empty when it has none
    std::string product;
    std::string serial;
};

// Where the kernel lists tty devices.
inline constexpr const char* kSysClassTty = "/sys/class/tty";

// The adapters plugged in, in the order of their numbers: on Linux the CDC-ACM devices of
// sysfs (below), on Windows the USB serial ports the system lists (SetupAPI), with their
// COM names ("COM5") as name and path. Nothing is opened.
// UsbSerialDevicesPosix.cpp and UsbSerialDevicesWin32.cpp implement it.
std::vector<UsbSerialDevice> listUsbSerialDevices();

// The CDC-ACM devices listed under `sysClassTty` (entries "ttyACM<n>" whose "device" link
// exists), in the order of their numbers. The USB texts come from the USB device that owns
// the tty's interface (the parent of the folder "device" points to). `devDir` is the folder
// of the device nodes used to form `path`.
std::vector<UsbSerialDevice> listUsbSerialDevices(const std::string& sysClassTty,
                                                  const std::string& devDir = "/dev");

// One line describing a device: "/dev/ttyACM0  1fc9:2002  NXP  LPC1343 adapter  serial 42",
// leaving out what is unknown.
std::string describeUsbSerialDevice(const UsbSerialDevice& device);

// The choice of `--port auto`: the one device there is, or a sentence saying why there is
// no single choice.
struct AutoPortChoice {
    bool chosen = false;
    std::string path;     // when chosen
    std::string message;  // "using /dev/ttyACM0 (...)" or why nothing was chosen
};
AutoPortChoice chooseAutoPort(const std::vector<UsbSerialDevice>& devices);

}  // namespace fennick
