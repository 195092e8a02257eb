#pragma once

#include <string>

#include "jobs/MethodTable.h"

namespace fennick {

// The window's names of a method page's controls (tests and accessibility tools find the
// controls by them). The built-in methods keep the names the window has always had; an
// added method gets names made from its --method name ("ID_FUSEPANEL").
struct MethodPageNames {
    std::string panel;
    std::string caption;
    std::string fileName;
    std::string select;
    std::string info;
    std::string description;
    std::string optionLabel;
    std::string optionChoice;
    std::string erase;
};

MethodPageNames methodPageNames(const MethodRow& row);

// The names of a vendor page's panel and method notebook, and the notebook's tab style.
// A vendor page added with a method gets names made from its title ("ID_ACME").
struct VendorPageNames {
    std::string panel;
    std::string book;
    bool fixedWidthTabs = false;  // the method notebook's tabs all have one width
    bool multiLineTabs = false;   // ... and wrap onto several lines
};

VendorPageNames vendorPageNames(const std::string& vendorTitle);

}  // namespace fennick
