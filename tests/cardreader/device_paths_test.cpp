// Port numbers map to COM<n> links in a folder the installation chooses.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cardreader/bus/device_paths.h"

namespace kestrum {
namespace {

TEST(PortPaths, NameTheLinkForThePortNumberInTheConfiguredFolder)
{
    // A folder given with or without its trailing slash yields a single separator.
    EXPECT_EQ(bus::portDevicePath(3, "/srv/ports"), "/srv/ports/COM3");
    EXPECT_EQ(bus::portDevicePath(12, "/srv/ports/"), "/srv/ports/COM12");

    ::unsetenv(bus::kPortFolderVariable);
    // The variable must be unset first, since a value inherited from the environment would replace
    // the default folder.
    EXPECT_EQ(bus::portDevicePath(1), std::string(bus::kDefaultPortFolder) + "/COM1");
    ::setenv(bus::kPortFolderVariable, "/tmp/shop-ports", 1);
    EXPECT_EQ(bus::portDevicePath(1), "/tmp/shop-ports/COM1");
    EXPECT_EQ(bus::portFolderOf(bus::DeviceRoots{}), "/tmp/shop-ports");
    // A port folder given in the roots wins even while the variable is set.
    EXPECT_EQ(bus::portFolderOf(bus::DeviceRoots{"/sys", "/dev", "/elsewhere"}), "/elsewhere");
    ::unsetenv(bus::kPortFolderVariable);
}

} // namespace
} // namespace kestrum
