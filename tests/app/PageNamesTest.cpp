/*
 * Compares the control names that the lookups return for vendor and method pages with fixed
 * strings, so a changed spelling fails here without a window being opened.
 */
#include "ui/PageNames.h"

#include <gtest/gtest.h>

namespace fennick {
namespace {

TEST(PageNames, VendorPagesKeepTheirNotebooksAndTabStyles) {
    const VendorPageNames xilinx = vendorPageNames("XILINX");
    EXPECT_EQ(xilinx.book, "ID_XILINXPAGE");
    EXPECT_TRUE(xilinx.multiLineTabs);
    const VendorPageNames altera = vendorPageNames("ALTERA");
    // No underscore follows ID here, unlike in the XILINX and JTAG names, so building each book
    // name as "ID_" + vendor + "PAGE" would fail.
    EXPECT_EQ(altera.book, "IDALTERAPAGE");
    EXPECT_TRUE(altera.fixedWidthTabs);
    EXPECT_FALSE(altera.multiLineTabs);
    EXPECT_EQ(vendorPageNames("LATTICE").panel, "ID_LATTICE");
    EXPECT_EQ(vendorPageNames("JTAG").book, "ID_JTAGPAGE");
}

TEST(PageNames, BuiltInMethodPagesKeepTheirControlNames) {
    // The lookup is dereferenced at once, so the method table must hold a row for this id.
    const MethodPageNames spi = methodPageNames(*findMethod(MethodId::SpiFlash));
    EXPECT_EQ(spi.panel, "ID_SELECTXSPIFILENAME");
    EXPECT_EQ(spi.optionChoice, "ID_XILINXSPITYPE");
    EXPECT_EQ(spi.erase, "ID_XSPIERASE");
    const MethodPageNames vme = methodPageNames(*findMethod(MethodId::Vme));
    EXPECT_EQ(vme.fileName, "ID_LATTICEVMEFILENAME");
    EXPECT_EQ(vme.description, "ID_STATICTEXT28");
}

}  // namespace
}  // namespace fennick
