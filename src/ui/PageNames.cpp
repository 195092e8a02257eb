/*
 * Finds the control names for a method page or a vendor page. Both lookups work the same way: an
 * exact, case-sensitive search of a constant table and, when no row matches, names put together
 * from the text the caller passed in. Nothing is kept between calls, so they can run in any order.
 */
#include "ui/PageNames.h"

#include <cctype>

namespace fennick {

namespace {

// The fields after cliName stand in the order of MethodPageNames and the rows are filled by
// position, so moving a field here means moving it in the rows and in the return of
// methodPageNames too.
struct KnownMethodPage {
    const char* cliName;
    const char* panel;
    const char* caption;
    const char* fileName;
    const char* select;
    const char* info;
    const char* description;
    const char* optionLabel;
    const char* optionChoice;
    const char* erase;
};

// These names follow no common pattern (the panel of "spi" is ID_SELECTXSPIFILENAME), so the
// fallback in methodPageNames could not make them.
constexpr KnownMethodPage kKnownMethodPages[] = {
    {"xsvf", "ID_PANEL3", "ID_STATICTEXT9", "ID_XSVFFILENAME", "ID_SELECTXSVFFILE",
     "ID_XSVFFILEINFO", "ID_STATICTEXT22", "ID_STATICTEXT10", "ID_XSVFDOWNLOADMODE", ""},
    {"spi", "ID_SELECTXSPIFILENAME", "ID_STATICTEXT7", "ID_XILINXSPIFILENAME",
     "ID_SELECTXSPIRAWFILE", "ID_XSPFILEINFO", "ID_XSPIDESCRIPTION", "ID_STATICTEXT20",
     "ID_XILINXSPITYPE", "ID_XSPIERASE"},
    {"slave-serial", "ID_PANEL4", "ID_STATICTEXT11", "ID_SELECTXPSRAWFILENAME",
     "ID_SELECTXPSRAWFILE", "ID_XPSFILEINFO", "ID_STATICTEXT26", "", "", ""},
    {"jrunner", "ID_PANEL6", "ID_STATICTEXT14", "ID_ALTERAJFILENAME", "ID_SELECTAJFILENAME",
     "ID_ALTERAJFINFO", "ID_STATICTEXT23", "", "", ""},
    {"srunner", "ID_PANEL7", "ID_STATICTEXT15", "ID_ALTERASFILENAME", "ID_SELECTASFILENAME",
     "ID_ALTERASRINFO", "ID_STATICTEXT24", "ID_STATICTEXT21", "ID_ALTERACONFDEVICE",
     "ID_EPCSERASE"},
    {"microblaster", "ID_PANEL8", "ID_STATICTEXT16", "ID_ALTERAMFILENAME", "ID_SELECTAMFILENAME",
     "ID_ALTERAMFINFO", "ID_STATICTEXT25", "", "", ""},
    {"vme", "ID_PANEL1", "ID_STATICTEXT27", "ID_LATTICEVMEFILENAME", "ID_SELECTVMEFILENAME",
     "ID_LATTICEVMEINFO", "ID_STATICTEXT28", "", "", ""},
    {"svf", "ID_SVFPANEL", "ID_SVFCAPTION", "ID_SVFFILENAME", "ID_SELECTSVFFILE", "ID_SVFFILEINFO",
     "ID_SVFDESCRIPTION", "ID_SVFMODELABEL", "ID_SVFDOWNLOADMODE", ""},
};

struct KnownVendor {
    const char* title;
    const char* panel;
    const char* book;
    bool fixedWidthTabs;
    bool multiLineTabs;
};

constexpr KnownVendor kKnownVendors[] = {
    {"XILINX", "ID_XILINX", "ID_XILINXPAGE", true, true},
    {"ALTERA", "ID_ALTERA", "IDALTERAPAGE", true, false},
    {"LATTICE", "ID_LATTICE", "ID_LATTICEPAGE", false, false},
};

// "ID_" and the name in upper case, with what is not a letter or digit left out.
std::string idName(const std::string& name) {
    std::string id = "ID_";
    for (const char c : name) {
        // The cast matters where char is signed: passing a negative value to isalnum or toupper is
        // undefined behaviour.
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            id += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return id;
}

}  // namespace

MethodPageNames methodPageNames(const MethodRow& row) {
    const std::string cliName = row.cliName;
    for (const KnownMethodPage& known : kKnownMethodPages) {
        if (cliName == known.cliName) {
            return {known.panel,       known.caption,      known.fileName,
                    known.select,      known.info,         known.description,
                    known.optionLabel, known.optionChoice, known.erase};
        }
    }
    // For "fuse-2" base is "ID_FUSE2", which gives "ID_FUSE2PANEL" and, with substr(3) taking off
    // the "ID_", "ID_SELECTFUSE2FILE". Names that differ just in case or punctuation end up the
    // same.
    const std::string base = idName(cliName);
    return {base + "PANEL",       base + "CAPTION",
            base + "FILENAME",    "ID_SELECT" + base.substr(3) + "FILE",
            base + "FILEINFO",    base + "DESCRIPTION",
            base + "OPTIONLABEL", base + "OPTION",
            base + "ERASE"};
}

VendorPageNames vendorPageNames(const std::string& vendorTitle) {
    for (const KnownVendor& known : kKnownVendors) {
        if (vendorTitle == known.title) {
            return {known.panel, known.book, known.fixedWidthTabs, known.multiLineTabs};
        }
    }
    // The title goes in as it stands, without idName's upper-casing and filtering; both tab flags
    // keep their default, false.
    return {"ID_" + vendorTitle, "ID_" + vendorTitle + "PAGE"};
}

}  // namespace fennick
