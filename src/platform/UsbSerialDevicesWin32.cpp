// clang-format off
#include <windows.h>
#include <initguid.h>
#include <cfgmgr32.h>
#include <devguid.h>
#include <devpkey.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <cctype>

#include "platform/UsbSerialDevices.h"
#include "platform/Win32Text.h"

namespace fennick {

namespace {

// Texts of the USB device descriptor are at most 126 characters; instance ids at most 200.
constexpr DWORD kTextChars = 512;

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The four hex digits after `key` ("VID_") in an instance id, in lower case as Linux
// shows them; empty when they are not there.
std::string idAfter(const std::string& instanceId, const char* key) {
    const std::size_t at = instanceId.find(key);
    if (at == std::string::npos) {
        return {};
    }
    std::string digits = instanceId.substr(at + std::char_traits<char>::length(key), 4);
    if (digits.size() != 4 || !std::all_of(digits.begin(), digits.end(),
                                           [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        return {};
    }
    std::transform(digits.begin(), digits.end(), digits.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return digits;
}

// The serial number of a USB device from its instance id "USB\VID_1FC9&PID_2002\SERIAL":
// the system uses the device's own serial number as the last part when it has one, and a
// made-up text with '&' in it when it has none.
std::string serialFromInstanceId(const std::string& instanceId) {
    const std::size_t slash = instanceId.rfind('\\');
    if (slash == std::string::npos) {
        return {};
    }
    std::string last = instanceId.substr(slash + 1);
    return last.find('&') == std::string::npos ? last : std::string();
}

std::string instanceIdOf(DEVINST device) {
    wchar_t id[kTextChars] = {};
    if (CM_Get_Device_IDW(device, id, kTextChars, 0) != CR_SUCCESS) {
        return {};
    }
    return utf8FromWide(id);
}

std::string registryText(HDEVINFO set, SP_DEVINFO_DATA& info, DWORD property) {
    wchar_t text[kTextChars] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(
            set, &info, property, &type, reinterpret_cast<BYTE*>(text), sizeof text - 2, nullptr) ||
        type != REG_SZ) {
        return {};
    }
    return utf8FromWide(text);
}

std::string propertyText(HDEVINFO set, SP_DEVINFO_DATA& info, const DEVPROPKEY& key) {
    wchar_t text[kTextChars] = {};
    DEVPROPTYPE type = 0;
    if (!SetupDiGetDevicePropertyW(set, &info, &key, &type, reinterpret_cast<BYTE*>(text),
                                   sizeof text - 2, nullptr, 0) ||
        type != DEVPROP_TYPE_STRING) {
        return {};
    }
    return utf8FromWide(text);
}

// "COM5" from the device's registry key; empty for a port without one (a printer port).
std::string comNameOf(HDEVINFO set, SP_DEVINFO_DATA& info) {
    HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) {
        return {};
    }
    wchar_t name[64] = {};
    DWORD size = sizeof name - 2;
    DWORD type = 0;
    const LONG result =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) {
        return {};
    }
    const std::string text = utf8FromWide(name);
    return upper(text).rfind("COM", 0) == 0 ? text : std::string();
}

// The number of "COM12", for the order of the list.
long comNumber(const std::string& name) {
    long number = 0;
    for (std::size_t i = 3; i < name.size() && i < 9; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            return -1;
        }
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

}  // namespace

std::vector<UsbSerialDevice> listUsbSerialDevices() {
    std::vector<std::pair<long, UsbSerialDevice>> found;
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        return {};
    }
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &info); ++index) {
        const std::string instanceId = upper(instanceIdOf(info.DevInst));
        // USB serial devices only (the adapter is one): no built-in or Bluetooth ports.
        if (instanceId.rfind("USB\\", 0) != 0) {
            continue;
        }
        const std::string port = comNameOf(set, info);
        if (port.empty()) {
            continue;
        }
        UsbSerialDevice device;
        device.name = port;
        device.path = port;
        device.vendorId = idAfter(instanceId, "VID_");
        device.productId = idAfter(instanceId, "PID_");
        device.manufacturer = registryText(set, info, SPDRP_MFG);
        device.product = propertyText(set, info, DEVPKEY_Device_BusReportedDeviceDesc);
        if (device.product.empty()) {
            device.product = registryText(set, info, SPDRP_DEVICEDESC);
        }
        // The serial port of a composite device is one of its interfaces ("&MI_00"); the
        // serial number is on the device, its parent.
        std::string owner = instanceIdOf(info.DevInst);
        if (instanceId.find("&MI_") != std::string::npos) {
            DEVINST parent = 0;
            owner = CM_Get_Parent(&parent, info.DevInst, 0) == CR_SUCCESS ? instanceIdOf(parent)
                                                                          : std::string();
        }
        device.serial = serialFromInstanceId(owner);
        found.emplace_back(comNumber(upper(port)), std::move(device));
    }
    SetupDiDestroyDeviceInfoList(set);
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<UsbSerialDevice> devices;
    devices.reserve(found.size());
    for (auto& entry : found) {
        devices.push_back(std::move(entry.second));
    }
    return devices;
}

}  // namespace fennick
