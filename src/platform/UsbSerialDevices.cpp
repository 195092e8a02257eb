/*
 * Finds CDC-ACM devices by reading the sysfs tree, describes them in one line each, and picks a
 * port when the choice is unambiguous. The scan filters the tty entries by name, follows each
 * entry's device link to the USB device, and reads its attribute files. The resulting list feeds
 * chooseAutoPort, which builds its messages with describeUsbSerialDevice. Attributes that cannot
 * be read stay empty, and the description leaves them out or marks them.
 */
#include "platform/UsbSerialDevices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fennick {

namespace {

namespace fs = std::filesystem;

constexpr const char* kAcmPrefix = "ttyACM";
// Attribute files of sysfs are a page at most; a longer one is not an attribute.
constexpr std::size_t kMaxAttributeLength = 4096;

// The attribute's first line, without trailing blanks; empty when it cannot be read.
std::string readAttribute(const fs::path& file) {
    std::ifstream in(file);
    if (!in) {
        return {};
    }
    std::string line;
    std::getline(in, line);
    if (line.size() > kMaxAttributeLength) {
        line.resize(kMaxAttributeLength);
    }
    // Trimming after the cut also removes blanks that the cut left at the end.
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
        line.pop_back();
    }
    return line;
}

// The number after "ttyACM", or -1 when the rest is not all digits.
long acmNumber(const std::string& name) {
    // The name must already start with the prefix, as the caller has checked; substr throws on a
    // name shorter than that.
    const std::string digits = name.substr(std::char_traits<char>::length(kAcmPrefix));
    // At most six digits are accepted, so stol below cannot overflow: "ttyACM12" gives 12,
    // "ttyACM1234567" gives -1.
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return -1;
    }
    return std::stol(digits);
}

}  // namespace

std::vector<UsbSerialDevice> listUsbSerialDevices(const std::string& sysClassTty,
                                                  const std::string& devDir) {
    // Each device is kept with its number, which serves only as the sort key.
    std::vector<std::pair<long, UsbSerialDevice>> found;
    std::error_code ec;
    fs::directory_iterator it(sysClassTty, ec);
    // A folder that cannot be opened gives an empty list, not an exception.
    if (ec) {
        return {};
    }
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        // rfind from position 0 can match only at the start, so this is a prefix test.
        if (name.rfind(kAcmPrefix, 0) != 0) {
            continue;
        }
        const long number = acmNumber(name);
        if (number < 0) {
            continue;
        }
        // The interface folder of the tty; its parent is the USB device.
        const fs::path interface = fs::canonical(entry.path() / "device", ec);
        // canonical fails when the link is absent or its target is gone; that entry alone is
        // skipped and the scan goes on.
        if (ec) {
            ec.clear();
            continue;
        }
        UsbSerialDevice device;
        device.name = name;
        device.path = (fs::path(devDir) / name).string();
        const fs::path usb = interface.parent_path();
        device.vendorId = readAttribute(usb / "idVendor");
        device.productId = readAttribute(usb / "idProduct");
        device.manufacturer = readAttribute(usb / "manufacturer");
        device.product = readAttribute(usb / "product");
        device.serial = readAttribute(usb / "serial");
        found.emplace_back(number, std::move(device));
    }
    // Directory order is unspecified, and sorting by text would put ttyACM10 before ttyACM2.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<UsbSerialDevice> devices;
    devices.reserve(found.size());
    for (auto& [number, device] : found) {
        devices.push_back(std::move(device));
    }
    return devices;
}

std::string describeUsbSerialDevice(const UsbSerialDevice& device) {
    std::string line = device.path;
    if (!device.vendorId.empty() || !device.productId.empty()) {
        line += "  " + (device.vendorId.empty() ? "????" : device.vendorId) + ":" +
                (device.productId.empty() ? "????" : device.productId);
    }
    for (const std::string* text : {&device.manufacturer, &device.product}) {
        if (!text->empty()) {
            line += "  " + *text;
        }
    }
    if (!device.serial.empty()) {
        line += "  serial " + device.serial;
    }
    return line;
}

// Chooses only when the list holds exactly one device; otherwise chosen stays false, path stays
// empty and message tells the user why.
AutoPortChoice chooseAutoPort(const std::vector<UsbSerialDevice>& devices) {
    AutoPortChoice choice;
    if (devices.empty()) {
        choice.message = "no CDC-ACM adapter found (is it plugged in? see --list-ports)";
        return choice;
    }
    if (devices.size() > 1) {
        choice.message =
            std::to_string(devices.size()) + " CDC-ACM devices found; choose one with --port:";
        // Lists every candidate on its own line, so the user can copy a path from the message.
        for (const UsbSerialDevice& device : devices) {
            choice.message += "\n  " + describeUsbSerialDevice(device);
        }
        return choice;
    }
    choice.chosen = true;
    choice.path = devices.front().path;
    choice.message = "using " + describeUsbSerialDevice(devices.front());
    return choice;
}

}  // namespace fennick
